# Writes the remote's page files into one C++ source as byte arrays, so the program serves
# them from memory and never from the disk:
#   cmake -DDIR=remote/page -DOUT=remote_page_files.cpp -P embed_page.cmake
function(embed name var)
  file(READ "${DIR}/${name}" hex HEX)
  string(LENGTH "${hex}" n)
  math(EXPR size "${n} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  set(${var} "constexpr unsigned char k${var}[${size}] = {${bytes}};\n" PARENT_SCOPE)
  set(${var}_size ${size} PARENT_SCOPE)
endfunction()
embed(remote.html Html)
embed(remote.js Script)
embed(remote_alerts.js Alerts)
embed(remote.css Style)
file(WRITE "${OUT}.tmp" "// Generated from remote/page at build time.
#include \"remote/remote_page.h\"

namespace quafflin {
namespace {
${Html}${Script}${Alerts}${Style}
const RemoteFile kFiles[] = {
    {\"/\", \"text/html; charset=utf-8\", kHtml, ${Html_size}},
    {\"/remote.js\", \"text/javascript; charset=utf-8\", kScript, ${Script_size}},
    {\"/remote_alerts.js\", \"text/javascript; charset=utf-8\", kAlerts, ${Alerts_size}},
    {\"/remote.css\", \"text/css; charset=utf-8\", kStyle, ${Style_size}},
};
}  // namespace

const RemoteFile* FindRemoteFile(std::string_view path) {
  path = path.substr(0, path.find('?'));
  for (const RemoteFile& f : kFiles) {
    if (path == f.path) return &f;
  }
  return nullptr;
}

}  // namespace quafflin
")
file(RENAME "${OUT}.tmp" "${OUT}")
