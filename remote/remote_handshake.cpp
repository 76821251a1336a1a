#include "remote/remote_handshake.h"

#include <algorithm>
#include <cctype>

namespace quafflin {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool IsOwnHost(std::string_view host, const std::vector<std::string>& own_addresses, int port) {
  const std::string h = Lower(host);
  const std::string suffix = ":" + std::to_string(port);
  if (h.size() <= suffix.size() || h.compare(h.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  const std::string name = h.substr(0, h.size() - suffix.size());
  return name == "localhost" || std::find(own_addresses.begin(), own_addresses.end(), name) != own_addresses.end();
}

}  // namespace

HandshakeVerdict CheckHandshake(std::string_view host, const std::string_view* origin,
                                const std::vector<std::string>& own_addresses, int port) {
  if (!IsOwnHost(host, own_addresses, port)) return HandshakeVerdict::kForeignHost;
  if (origin != nullptr && Lower(*origin) != "http://" + Lower(host)) return HandshakeVerdict::kForeignOrigin;
  return HandshakeVerdict::kAccept;
}

bool IsAllowedCloseCode(int code) {
  return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

}  // namespace quafflin
