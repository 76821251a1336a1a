#pragma once
// Whom the server answers: a request must name the server itself in its `Host` (one of the
// addresses it listens on, or localhost, with its port), so that a page elsewhere whose name
// was pointed at this machine reaches nothing; and a WebSocket must come from the server's own
// page, its `Origin` that same host; and its upgrade must be the protocol's own handshake.
// Pure, for a table test and a fuzz target.

#include <string>
#include <string_view>
#include <vector>

namespace quafflin {

enum class HandshakeVerdict { kAccept, kForeignHost, kForeignOrigin };

// `origin` is null for a plain request (no WebSocket), where only the host is checked.
HandshakeVerdict CheckHandshake(std::string_view host, const std::string_view* origin,
                                const std::vector<std::string>& own_addresses, int port);

struct HttpRequest;

// A request that asks for the WebSocket (its Upgrade header names it).
bool AsksForWebSocket(const HttpRequest& request);

// The answer to a WebSocket request: 101 with its accept key and, when the browser offered it,
// the remote's protocol; 400 for a request the handshake does not allow, 426 for another
// version of the protocol.
struct WebSocketUpgrade {
  int status = 400;
  std::string answer;  // the whole head of the answer for 101
};
WebSocketUpgrade CheckWebSocketUpgrade(const HttpRequest& request, std::string_view protocol);

// The close codes a peer may send (RFC 6455, 7.4): the others are answered with 1002.
bool IsAllowedCloseCode(int code);

}  // namespace quafflin
