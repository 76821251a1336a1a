#pragma once
// The remote's own page, built into the program: the only files the remote ever serves.

#include <cstddef>
#include <string_view>

namespace quafflin {

struct RemoteFile {
  const char* path;  // "/", "/remote.js", "/remote_alerts.js", "/remote.css"
  const char* type;  // its Content-Type
  const unsigned char* data;
  size_t size;
};

// The file at `path` (the query string ignored), or null.
const RemoteFile* FindRemoteFile(std::string_view path);

}  // namespace quafflin
