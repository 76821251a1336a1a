/*
 * Tells local-network addresses from others and finds the ones this machine can listen on. The
 * range check on a binary address is the core: written-out addresses are parsed and then put
 * through it, and the machine's own interfaces are filtered by it. The port check stands apart,
 * trying a real bind on each address. Nothing is kept between calls.
 */
#include "remote/local_network.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quafflin {
namespace {

// Parses an IPv4 or IPv6 address into `out`; false when the text is neither.
bool ParseAddress(std::string_view text, sockaddr_storage* out) {
  // inet_pton needs a terminated string, which a string_view does not promise.
  const std::string s(text);
  *out = {};
  auto* v4 = reinterpret_cast<sockaddr_in*>(out);
  if (inet_pton(AF_INET, s.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    return true;
  }
  auto* v6 = reinterpret_cast<sockaddr_in6*>(out);
  if (inet_pton(AF_INET6, s.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    return true;
  }
  return false;
}

bool InRange(uint32_t a, uint32_t base, int prefix_bits) {
  const uint32_t mask = prefix_bits == 0 ? 0 : ~uint32_t{0} << (32 - prefix_bits);
  return (a & mask) == (base & mask);
}

constexpr uint32_t V4(unsigned a, unsigned b, unsigned c, unsigned d) {
  return (a << 24) | (b << 16) | (c << 8) | d;
}

}  // namespace

bool IsLocalNetworkPeer(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    // The ranges are built in host order, so the address is turned to it first.
    const uint32_t a = ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
    return InRange(a, V4(127, 0, 0, 0), 8) || InRange(a, V4(10, 0, 0, 0), 8) ||
           InRange(a, V4(172, 16, 0, 0), 12) || InRange(a, V4(192, 168, 0, 0), 16) ||
           InRange(a, V4(169, 254, 0, 0), 16);
  }
  if (address->sa_family == AF_INET6) {
    const auto& a6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&a6) || IN6_IS_ADDR_LINKLOCAL(&a6)) return true;
    if ((a6.s6_addr[0] & 0xFE) == 0xFC) return true;  // unique local fc00::/7
    if (IN6_IS_ADDR_V4MAPPED(&a6)) {
      sockaddr_in v4{};
      v4.sin_family = AF_INET;
      // The last four bytes are the IPv4 address, already in network order. The call goes one
      // level deep at most, as the family is now AF_INET.
      std::memcpy(&v4.sin_addr, &a6.s6_addr[12], 4);
      return IsLocalNetworkPeer(reinterpret_cast<const sockaddr*>(&v4));
    }
  }
  return false;
}

bool IsLocalNetworkAddress(std::string_view text) {
  sockaddr_storage address;
  return ParseAddress(text, &address) && IsLocalNetworkPeer(reinterpret_cast<const sockaddr*>(&address));
}

bool IsAnyAddress(std::string_view text) {
  sockaddr_storage address;
  if (!ParseAddress(text, &address)) return false;
  // Zero reads the same in either byte order, so no ntohl.
  if (address.ss_family == AF_INET) return reinterpret_cast<sockaddr_in*>(&address)->sin_addr.s_addr == 0;
  return IN6_IS_ADDR_UNSPECIFIED(&reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr);
}

std::vector<std::string> LocalNetworkAddresses() {
  std::vector<std::string> out{"127.0.0.1"};
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    // An interface without an address has a null ifa_addr.
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    if (!IsLocalNetworkPeer(i->ifa_addr)) continue;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
    // Loopback already heads the list.
    if (std::strncmp(text, "127.", 4) == 0) continue;
    out.emplace_back(text);
  }
  freeifaddrs(list);
  return out;
}

// Binds and closes without listening, stopping at the first failure; text that is not IPv4 gives
// EINVAL, and an empty list 0.
int PortRefusal(const std::vector<std::string>& addresses, int port) {
  for (const std::string& a : addresses) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, a.c_str(), &sa.sin_addr) != 1) return EINVAL;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);  // as the server's own socket
    const int r = bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    // Kept before close, which may overwrite errno.
    const int why = r == 0 ? 0 : errno;
    close(fd);
    if (why != 0) return why;
  }
  return 0;
}

}  // namespace quafflin
