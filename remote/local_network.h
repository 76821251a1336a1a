#pragma once
// Which peers are on the party's own network, and which of this machine's addresses the remote
// listens on. The check is a pure function of the address, so a table can walk every range's
// edges.

#include <string>
#include <string_view>
#include <vector>

struct sockaddr;

namespace quafflin {

// True for loopback (127/8, ::1), private (10/8, 172.16/12, 192.168/16), link-local
// (169.254/16, fe80::/10), unique-local IPv6 (fc00::/7), and IPv4 of those mapped into IPv6.
bool IsLocalNetworkPeer(const ::sockaddr* address);
// The same for an address written out ("192.168.1.5", "fe80::1"); false when it is none.
bool IsLocalNetworkAddress(std::string_view text);
// "0.0.0.0", "::" and their other spellings: every interface, not an address a phone can open.
bool IsAnyAddress(std::string_view text);

// The IPv4 addresses the remote listens on by default: loopback first, then the machine's
// private-range addresses. The first private one (or loopback) is the joining address.
std::vector<std::string> LocalNetworkAddresses();

// Whether `port` can be listened on at each of the IPv4 `addresses`: 0, or the errno of the
// first refusal (EADDRINUSE: another program has it).
int PortRefusal(const std::vector<std::string>& addresses, int port);

}  // namespace quafflin
