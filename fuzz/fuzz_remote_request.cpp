// Random bytes as what comes on the remote's socket before any answer: a request's head read
// within its limit, and the WebSocket upgrade checked and answered. Nothing crashes, a head is
// never longer than the bytes or the limit, and an upgrade is answered only with its own
// handshake's head.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "remote/http_request.h"
#include "remote/remote_handshake.h"
#include "remote/remote_http.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quafflin;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const HttpHead head = ParseHttpHead(bytes, 512);
  if (head.status == HttpHeadStatus::kTooLarge && bytes.size() < 512 && bytes.find("\r\n\r\n") == std::string_view::npos) {
    std::abort();
  }
  if (head.status != HttpHeadStatus::kComplete) return 0;
  if (head.length > bytes.size() || head.length > 512 || bytes.substr(head.length - 4, 4) != "\r\n\r\n") std::abort();
  const HttpRequest& r = head.request;
  if (r.path.find('?') != std::string::npos || (r.version != "HTTP/1.1" && r.version != "HTTP/1.0")) std::abort();
  for (const auto& [name, value] : r.headers) {
    for (char c : name) {
      if (c >= 'A' && c <= 'Z') std::abort();
    }
    if (value.find('\r') != std::string::npos || value.find('\n') != std::string::npos) std::abort();
  }
  const WebSocketUpgrade up = CheckWebSocketUpgrade(r, "quafflin-remote");
  if (up.status == 101) {
    if (!AsksForWebSocket(r) || r.method != "GET" || up.answer.find("Sec-WebSocket-Accept: ") == std::string::npos ||
        up.answer.size() < 4 || up.answer.compare(up.answer.size() - 4, 4, "\r\n\r\n") != 0) {
      std::abort();
    }
  } else if (up.status != 400 && up.status != 426) {
    std::abort();
  }
  const std::string answer = RemoteFileAnswer(r, r.KeepAlive());
  if (answer.rfind("HTTP/1.1 200 ", 0) != 0 && answer.rfind("HTTP/1.1 404 ", 0) != 0) std::abort();
  return 0;
}
