/*
 * Parses the head of an HTTP/1.x request from the bytes received so far, and answers questions
 * about its headers. ParseHttpHead finds the blank line first, then checks the request line and
 * each header strictly, giving up at the first fault. Header names are stored in lower case and
 * looked up by exact match, so lookups must pass lower-case names.
 */
#include "remote/http_request.h"

#include <algorithm>
#include <cctype>

namespace quafflin {
namespace {

bool IsTokenChar(char c) {
  // A negative char would be undefined behaviour in isalnum.
  const auto u = static_cast<unsigned char>(c);
  if (std::isalnum(u)) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), IsTokenChar); }

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A fresh head, so nothing parsed before the fault reaches the caller.
HttpHead Bad() {
  HttpHead h;
  h.status = HttpHeadStatus::kBad;
  return h;
}

}  // namespace

// The first of several equal names wins; the pointer is good only while the headers stay
// unchanged.
const std::string* HttpRequest::Find(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (n == name) return &v;
  }
  return nullptr;
}

// Searches each header of that name as a comma-separated list, ignoring case: "Keep-Alive,
// Upgrade" holds "upgrade".
bool HttpRequest::HasToken(std::string_view name, std::string_view token) const {
  const std::string want = Lower(token);
  for (const auto& [n, v] : headers) {
    if (n != name) continue;
    std::string_view rest = v;
    while (!rest.empty()) {
      const size_t comma = rest.find(',');
      if (Lower(Trim(rest.substr(0, comma))) == want) return true;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return false;
}

// "close" beats "keep-alive" when both are present; without either, 1.1 stays open and 1.0 does
// not.
bool HttpRequest::KeepAlive() const {
  if (HasToken("connection", "close")) return false;
  return version == "HTTP/1.1" || HasToken("connection", "keep-alive");
}

bool HttpRequest::HasBody() const {
  if (Find("transfer-encoding") != nullptr) return true;
  const std::string* length = Find("content-length");
  return length != nullptr && *length != "0";
}

HttpHead ParseHttpHead(std::string_view bytes, size_t max_bytes) {
  HttpHead head;
  const size_t end = bytes.find("\r\n\r\n");
  // With a limit of 100, a head ending at byte 100 passes; 100 bytes with no blank line are
  // refused, as the end would come later.
  if (end == std::string_view::npos || end + 4 > max_bytes) {
    // A head can only get longer: past the limit it is refused before it is whole.
    head.status = bytes.size() >= max_bytes ? HttpHeadStatus::kTooLarge : HttpHeadStatus::kIncomplete;
    return head;
  }
  head.length = end + 4;
  std::string_view rest = bytes.substr(0, end + 2);  // every line with its CRLF
  // Needs a non-empty `rest`, which then still ends in CRLF, so the search cannot fail.
  auto next_line = [&rest](std::string_view* line) {
    const size_t eol = rest.find("\r\n");
    *line = rest.substr(0, eol);
    rest.remove_prefix(eol + 2);
  };
  std::string_view line;
  next_line(&line);
  // The request line: METHOD SP TARGET SP VERSION, nothing else.
  const size_t sp1 = line.find(' ');
  // Passing npos on keeps sp1 + 1 from wrapping to 0. "GET /a?b HTTP/1.1" gives 3 and 8, so the
  // target is "/a?b" and the path "/a".
  const size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) return Bad();
  const std::string_view method = line.substr(0, sp1);
  const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const std::string_view version = line.substr(sp2 + 1);
  if (!IsToken(method) || target.empty() || (version != "HTTP/1.1" && version != "HTTP/1.0")) return Bad();
  for (char c : target) {
    // The cast lets bytes from 0x80 up through; as negative chars they would count as control
    // characters.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return Bad();
  }
  head.request.method = method;
  head.request.path = target.substr(0, target.find('?'));
  head.request.version = version;
  while (!rest.empty()) {
    next_line(&line);
    const size_t colon = line.find(':');
    // No folded lines, no space before the colon, no control characters in a value.
    if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) return Bad();
    const std::string_view value = Trim(line.substr(colon + 1));
    for (char c : value) {
      const auto u = static_cast<unsigned char>(c);
      // Lines split only at CRLF, so a lone CR or LF is still in the value and is refused here.
      if ((u < 0x20 && c != '\t') || u == 0x7F) return Bad();
    }
    head.request.headers.emplace_back(Lower(line.substr(0, colon)), std::string(value));
  }
  // One Host only: two would leave in doubt whose request this is.
  const auto& hs = head.request.headers;
  // Names are already in lower case, so "Host" and "HOST" count as two; none at all is accepted.
  if (std::count_if(hs.begin(), hs.end(), [](const auto& h) { return h.first == "host"; }) > 1) return Bad();
  head.status = HttpHeadStatus::kComplete;
  return head;
}

}  // namespace quafflin
