/*
 * Builds complete HTTP replies as strings, with status line, headers and body in one piece. Both
 * public functions choose a status and a body and hand them to Answer, which adds the shared
 * headers, so a change there reaches every reply. Nothing is kept between calls.
 */
#include "remote/remote_http.h"

#include <string_view>

#include "remote/http_request.h"
#include "remote/remote_page.h"

namespace quafflin {
namespace {

// Each header ends with its own line break, because Answer appends the next one directly behind.
constexpr std::string_view kSecurityHeaders =
    "content-security-policy: default-src 'self'; connect-src 'self'; img-src 'self' data:; "
    "media-src 'self' blob:; frame-ancestors 'none'; base-uri 'none'; form-action 'none'\r\n"
    "x-content-type-options: nosniff\r\n"
    "cache-control: no-store\r\n"
    "referrer-policy: no-referrer\r\n";

const char* StatusText(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 421: return "Misdirected Request";
    case 426: return "Upgrade Required";
    case 431: return "Request Header Fields Too Large";
  }
  return "Error";
}

std::string Answer(int status, std::string_view type, std::string_view body, bool keep_alive,
                   std::string_view extra_headers = {}) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + StatusText(status) + "\r\n";
  out += kSecurityHeaders;
  // Must be empty or whole lines, each with its line break, or it would run into the content type.
  out += extra_headers;
  out += "content-type: ";
  out += type;
  // Counts the body's bytes exactly: on a connection kept open, the client finds the end of the
  // reply by it.
  out += "\r\ncontent-length: " + std::to_string(body.size()) + "\r\n";
  // HTTP/1.1 keeps a connection open by default, so only closing has to be announced.
  if (!keep_alive) out += "connection: close\r\n";
  out += "\r\n";
  out += body;
  return out;
}

}  // namespace

std::string RemoteFileAnswer(const HttpRequest& request, bool keep_alive) {
  // Any method but GET gets the same 404 as an unknown path.
  const RemoteFile* file = request.method == "GET" ? FindRemoteFile(request.path) : nullptr;
  if (file == nullptr) return Answer(404, "text/plain", "No such page.\n", keep_alive);
  // Built from pointer and size, so a zero byte inside a file does not cut it short.
  return Answer(200, file->type, std::string_view(reinterpret_cast<const char*>(file->data), file->size), keep_alive);
}

std::string RemoteRefusalAnswer(int status) {
  switch (status) {
    case 421: return Answer(status, "text/plain", "Not this server.\n", false);
    case 426: return Answer(status, "text/plain", "WebSocket version 13 only.\n", false, "sec-websocket-version: 13\r\n");
    case 431: return Answer(status, "text/plain", "Request too large.\n", false);
    case 404: return Answer(status, "text/plain", "No such page.\n", false);
  }
  // A status without a case of its own goes out as 400, whatever number was passed.
  return Answer(400, "text/plain", "Bad request.\n", false);
}

}  // namespace quafflin
