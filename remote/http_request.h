#pragma once
// A request's head as the remote reads it off its socket: the request line and the headers,
// up to the blank line, within a size limit. Pure, for a table test and a fuzz target; the
// server answers from what it finds here and nothing else.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quafflin {

// Room for what a browser sends the page; a head past it is refused (431).
inline constexpr size_t kMaxRequestHead = 4096;

struct HttpRequest {
  std::string method;
  std::string path;   // the target without its query
  std::string version;  // "HTTP/1.1" or "HTTP/1.0"
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case, values trimmed

  // The header's value, or null when it is not there.
  const std::string* Find(std::string_view name) const;
  // Whether the header's comma-separated list holds `token`, in any case.
  bool HasToken(std::string_view name, std::string_view token) const;
  bool KeepAlive() const;  // the connection stays for the next request
  bool HasBody() const;    // a body follows, which the remote never reads
};

enum class HttpHeadStatus { kIncomplete, kComplete, kBad, kTooLarge };

struct HttpHead {
  HttpHeadStatus status = HttpHeadStatus::kIncomplete;
  size_t length = 0;  // kComplete: the head's bytes, its blank line included
  HttpRequest request;
};

// The head at the start of `bytes`, if it has all come.
HttpHead ParseHttpHead(std::string_view bytes, size_t max_bytes = kMaxRequestHead);

}  // namespace quafflin
