#pragma once
// Whom the server answers: a request must name the server itself in its `Host` (one of the
// addresses it listens on, or localhost, with its port), so that a page elsewhere whose name
// was pointed at this machine reaches nothing; and a WebSocket must come from the server's own
// page, its `Origin` that same host. Pure, for a table test and a fuzz target.

#include <string>
#include <string_view>
#include <vector>

namespace quafflin {

enum class HandshakeVerdict { kAccept, kForeignHost, kForeignOrigin };

// `origin` is null for a plain request (no WebSocket), where only the host is checked.
HandshakeVerdict CheckHandshake(std::string_view host, const std::string_view* origin,
                                const std::vector<std::string>& own_addresses, int port);

// The close codes a peer may send (RFC 6455, 7.4): the others are answered with 1002.
bool IsAllowedCloseCode(int code);

}  // namespace quafflin
