/*
 * Checks which textual IP addresses count as the local network, which ones mean "listen on every
 * interface", and what address list the machine offers by default. A table drives the first check,
 * and the last test feeds the offered list back through that same check, so the two must agree.
 * The tests share no state and can run in any order.
 */
#include "remote/local_network.h"

#include <gtest/gtest.h>

namespace quafflin {
namespace {

// Text that is no address at all expects false, the same answer as a public address, so a caller
// gets no separate error.
struct Case {
  const char* address;
  bool local;
};

// Each range by its first and last address and the addresses just outside it.
constexpr Case kCases[] = {
    {"127.0.0.0", true},        {"127.255.255.255", true},  {"126.255.255.255", false},
    {"128.0.0.0", false},       {"10.0.0.0", true},         {"10.255.255.255", true},
    {"9.255.255.255", false},   {"11.0.0.0", false},        {"172.16.0.0", true},
    {"172.31.255.255", true},   {"172.20.1.1", true},       {"172.15.255.255", false},
    {"172.32.0.0", false},      {"192.168.0.0", true},      {"192.168.255.255", true},
    {"192.167.255.255", false}, {"192.169.0.0", false},     {"169.254.0.0", true},
    {"169.254.255.255", true},  {"169.253.255.255", false}, {"169.255.0.0", false},
    {"8.8.8.8", false},         {"0.0.0.0", false},         {"255.255.255.255", false},
    {"100.64.0.1", false},      // carrier-grade NAT: another network, not the party's
    {"::1", true},              {"::", false},              {"::2", false},
    {"fe80::", true},           {"febf:ffff::1", true},     {"fe7f::1", false},
    {"fec0::1", false},         {"fc00::", true},           {"fdff:ffff::1", true},
    {"fbff::1", false},         {"fe00::1", false},         {"2001:db8::1", false},
    {"::ffff:192.168.1.5", true}, {"::ffff:172.31.0.1", true}, {"::ffff:172.32.0.1", false},
    {"::ffff:8.8.8.8", false},  {"::ffff:127.0.0.1", true},
    {"not an address", false},  {"", false},                {"192.168.1", false},
};

TEST(LocalNetworkPeer, EveryRangeToItsEdges) {
  for (const Case& c : kCases) EXPECT_EQ(IsLocalNetworkAddress(c.address), c.local) << c.address;
}

// "::", "::0" and "0:0::0" spell one address, so the value has to be compared, not the text.
TEST(LocalNetworkPeer, EveryInterfaceIsNoAddress) {
  for (const char* any : {"0.0.0.0", "::", "0:0::0", "::0"}) EXPECT_TRUE(IsAnyAddress(any)) << any;
  for (const char* one : {"127.0.0.1", "192.168.1.2", "::1", "0.0.0.1", "", "localhost"}) {
    EXPECT_FALSE(IsAnyAddress(one)) << one;
  }
}

TEST(LocalNetworkPeer, TheDefaultAddressesAreLoopbackThenPrivate) {
  const auto addresses = LocalNetworkAddresses();
  // Stops the test here on an empty list, because the next line reads element 0.
  ASSERT_FALSE(addresses.empty());
  EXPECT_EQ(addresses[0], "127.0.0.1");
  for (const std::string& a : addresses) EXPECT_TRUE(IsLocalNetworkAddress(a)) << a;
}

}  // namespace
}  // namespace quafflin
