#include "remote/remote_handshake.h"

#include <gtest/gtest.h>

namespace quafflin {
namespace {

const std::vector<std::string> kOwn = {"127.0.0.1", "192.168.1.20"};

TEST(RemoteHandshake, OnlyThisServerByNameAndPort) {
  struct Case {
    const char* host;
    const char* origin;  // null: a plain request
    HandshakeVerdict verdict;
  };
  constexpr Case kCases[] = {
      {"192.168.1.20:8765", "http://192.168.1.20:8765", HandshakeVerdict::kAccept},
      {"127.0.0.1:8765", "http://127.0.0.1:8765", HandshakeVerdict::kAccept},
      {"localhost:8765", "http://localhost:8765", HandshakeVerdict::kAccept},
      {"LocalHost:8765", "http://localhost:8765", HandshakeVerdict::kAccept},
      {"192.168.1.20:8765", nullptr, HandshakeVerdict::kAccept},
      // A name pointed at this machine by a page elsewhere, with its own matching Origin.
      {"evil.example:8765", "http://evil.example:8765", HandshakeVerdict::kForeignHost},
      {"evil.example:8765", nullptr, HandshakeVerdict::kForeignHost},
      {"192.168.1.20:8766", "http://192.168.1.20:8766", HandshakeVerdict::kForeignHost},
      {"192.168.1.20", "http://192.168.1.20", HandshakeVerdict::kForeignHost},
      {"192.168.1.21:8765", "http://192.168.1.21:8765", HandshakeVerdict::kForeignHost},
      {"", "http://127.0.0.1:8765", HandshakeVerdict::kForeignHost},
      {":8765", nullptr, HandshakeVerdict::kForeignHost},
      {"localhost.evil.example:8765", nullptr, HandshakeVerdict::kForeignHost},
      // The right host from another page, or from no page at all.
      {"127.0.0.1:8765", "http://evil.example", HandshakeVerdict::kForeignOrigin},
      {"127.0.0.1:8765", "https://127.0.0.1:8765", HandshakeVerdict::kForeignOrigin},
      {"127.0.0.1:8765", "http://localhost:8765", HandshakeVerdict::kForeignOrigin},
      {"127.0.0.1:8765", "null", HandshakeVerdict::kForeignOrigin},
      {"127.0.0.1:8765", "", HandshakeVerdict::kForeignOrigin},
  };
  for (const Case& c : kCases) {
    const std::string_view origin = c.origin != nullptr ? c.origin : "";
    EXPECT_EQ(CheckHandshake(c.host, c.origin != nullptr ? &origin : nullptr, kOwn, 8765), c.verdict)
        << c.host << " / " << (c.origin != nullptr ? c.origin : "(plain request)");
  }
}

TEST(RemoteHandshake, CloseCodesAPeerMaySend) {
  for (int code : {1000, 1001, 1002, 1003, 1007, 1008, 1009, 1010, 1011, 3000, 4999}) {
    EXPECT_TRUE(IsAllowedCloseCode(code)) << code;
  }
  for (int code : {0, 999, 1004, 1005, 1006, 1015, 1016, 2999, 5000, 65535}) {
    EXPECT_FALSE(IsAllowedCloseCode(code)) << code;
  }
}

}  // namespace
}  // namespace quafflin
