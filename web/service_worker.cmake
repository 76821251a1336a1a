# Writes the page's service worker from its template: each of the page's files with its
# SHA-256, and the build's version made from them all, so that any changed file makes a new
# worker and a new cache.
#   cmake -DDIR=page_dir -DFILES=a,b,c -DTEMPLATE=service_worker.js.in -P service_worker.cmake
string(REPLACE "," ";" files "${FILES}")
set(PAGE_FILES "")
set(all "")
foreach(file ${files})
  file(SHA256 "${DIR}/${file}" hash)
  string(APPEND PAGE_FILES "  ['${file}', '${hash}'],\n")
  string(APPEND all "${file} ${hash}\n")
endforeach()
# The worker's own code is part of the build too.
file(SHA256 "${TEMPLATE}" hash)
string(APPEND all "worker ${hash}\n")
string(SHA256 version "${all}")
string(SUBSTRING "${version}" 0 16 PAGE_VERSION)
configure_file("${TEMPLATE}" "${DIR}/service_worker.js" @ONLY)
