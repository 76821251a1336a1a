/*
 * Judges a request by its host, origin and upgrade headers, and composes the reply that opens a
 * WebSocket. CheckHandshake and CheckWebSocketUpgrade do not call each other, so a caller that
 * wants both judgements must ask for both. Results depend on the arguments alone.
 */
#include "remote/remote_handshake.h"

#include <algorithm>
#include <cctype>

#include "remote/http_request.h"
#include "remote/sha1.h"

namespace quafflin {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  // Takes each byte as unsigned, because tolower is undefined for negative values other than EOF.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool IsOwnHost(std::string_view host, const std::vector<std::string>& own_addresses, int port) {
  const std::string h = Lower(host);
  const std::string suffix = ":" + std::to_string(port);
  // The port is required, and something must stand before it. For port 8080, "LocalHost:8080"
  // leaves the name "localhost", while "localhost" or ":8080" alone is refused.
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

bool AsksForWebSocket(const HttpRequest& request) { return request.HasToken("upgrade", "websocket"); }

WebSocketUpgrade CheckWebSocketUpgrade(const HttpRequest& request, std::string_view protocol) {
  WebSocketUpgrade up;
  const std::string* key = request.Find("sec-websocket-key");
  const std::string* version = request.Find("sec-websocket-version");
  std::string nonce;
  // Any failure here leaves the default status of 400. The key's null test must stay ahead of its
  // decoding, which dereferences it.
  if (request.method != "GET" || request.version != "HTTP/1.1" || !AsksForWebSocket(request) ||
      !request.HasToken("connection", "upgrade") || request.HasBody() || key == nullptr ||
      !DecodeBase64(*key, &nonce) || nonce.size() != 16) {
    return up;
  }
  // Comes after the other checks, so 426 goes only to a handshake that is otherwise in order.
  if (version == nullptr || *version != "13") {
    up.status = 426;
    return up;
  }
  // A browser that offers protocols must be given one of them: the remote has only its own.
  const bool offered = request.Find("sec-websocket-protocol") != nullptr;
  if (offered && !request.HasToken("sec-websocket-protocol", protocol)) return up;
  // The digest covers the key's text as it was sent, not the 16 decoded bytes, joined to the fixed
  // string the protocol prescribes.
  const std::array<uint8_t, 20> digest = Sha1(*key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11");
  up.status = 101;
  up.answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Accept: " +
              Base64(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size())) + "\r\n";
  // Sent only when offered, since a browser fails the connection over a protocol it did not ask
  // for.
  if (offered) up.answer += "Sec-WebSocket-Protocol: " + std::string(protocol) + "\r\n";
  up.answer += "\r\n";
  return up;
}

bool IsAllowedCloseCode(int code) {
  // Leaves out 1004 to 1006 and 1015 to 2999; 1005 and 1006, for example, are kept for local
  // reporting and must not appear in a frame.
  return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

}  // namespace quafflin
