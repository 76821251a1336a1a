/*
 * Checks the steps that take a connection from raw bytes to an open WebSocket: reading the request
 * head, comparing Host and Origin with the server's own addresses, and answering the upgrade. The
 * SHA-1 and Base64 functions are tested on their own as well. Most tests walk a table of inputs
 * with the expected verdict or status, and print the failing row's label. The upgrade test builds
 * its requests with the head parser, so a parser fault can show up there too.
 */
#include "remote/remote_handshake.h"

#include <gtest/gtest.h>

#include "remote/http_request.h"
#include "remote/sha1.h"

namespace quafflin {
namespace {

// "localhost" is not listed, yet the table below expects it to be accepted with the right port.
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
    // A string_view must not be built from a null pointer, so "" stands in for it here. The call
    // below still passes a null pointer for a missing Origin, which keeps it apart from an Origin
    // that is present but empty: the first is accepted, the second is foreign.
    const std::string_view origin = c.origin != nullptr ? c.origin : "";
    EXPECT_EQ(CheckHandshake(c.host, c.origin != nullptr ? &origin : nullptr, kOwn, 8765), c.verdict)
        << c.host << " / " << (c.origin != nullptr ? c.origin : "(plain request)");
  }
}

// The WebSocket protocol reserves 1005, 1006 and 1015 for local reporting, so they may not arrive
// in a close frame. 2999, 3000, 4999 and 5000 test both edges of the range left to libraries and
// applications.
TEST(RemoteHandshake, CloseCodesAPeerMaySend) {
  for (int code : {1000, 1001, 1002, 1003, 1007, 1008, 1009, 1010, 1011, 3000, 4999}) {
    EXPECT_TRUE(IsAllowedCloseCode(code)) << code;
  }
  for (int code : {0, 999, 1004, 1005, 1006, 1015, 1016, 2999, 5000, 65535}) {
    EXPECT_FALSE(IsAllowedCloseCode(code)) << code;
  }
}

TEST(RemoteHandshake, ReadsARequestHeadWithinItsLimit) {
  struct Case {
    const char* what;
    std::string bytes;
    HttpHeadStatus status;
  };
  // Cutting the last byte of this head removes the final line feed, so the blank line is
  // unfinished and the parser has to wait for more.
  const std::string good = "GET /remote.js?v=2 HTTP/1.1\r\nHost: 127.0.0.1:8765\r\nConnection: keep-alive, Upgrade\r\n\r\n";
  // The size limit has to hold whether or not the closing blank line has arrived; otherwise a head
  // that never ends would stay kIncomplete while its bytes pile up.
  const Case kCases[] = {
      {"a request", good, HttpHeadStatus::kComplete},
      {"a request and the next", good + "GET / HTTP/1.1\r\n", HttpHeadStatus::kComplete},
      {"not all there", good.substr(0, good.size() - 1), HttpHeadStatus::kIncomplete},
      {"nothing yet", "", HttpHeadStatus::kIncomplete},
      {"HTTP/1.0", "GET / HTTP/1.0\r\n\r\n", HttpHeadStatus::kComplete},
      {"HTTP/2 in plain text", "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", HttpHeadStatus::kBad},
      {"no version", "GET /\r\n\r\n", HttpHeadStatus::kBad},
      {"two spaces", "GET  / HTTP/1.1\r\n\r\n", HttpHeadStatus::kBad},
      {"a space in the path", "GET /a b HTTP/1.1\r\n\r\n", HttpHeadStatus::kBad},
      {"a folded header", "GET / HTTP/1.1\r\nHost: a\r\n b\r\n\r\n", HttpHeadStatus::kBad},
      {"a space before the colon", "GET / HTTP/1.1\r\nHost : a\r\n\r\n", HttpHeadStatus::kBad},
      {"no colon", "GET / HTTP/1.1\r\nHost\r\n\r\n", HttpHeadStatus::kBad},
      {"a control character", "GET / HTTP/1.1\r\nHost: a\x01\r\n\r\n", HttpHeadStatus::kBad},
      {"two hosts", "GET / HTTP/1.1\r\nHost: a\r\nhost: b\r\n\r\n", HttpHeadStatus::kBad},
      {"too large, whole", "GET / HTTP/1.1\r\nX: " + std::string(kMaxRequestHead, 'x') + "\r\n\r\n",
       HttpHeadStatus::kTooLarge},
      {"too large, still coming", "GET / HTTP/1.1\r\nX: " + std::string(kMaxRequestHead, 'x'),
       HttpHeadStatus::kTooLarge},
  };
  for (const Case& c : kCases) EXPECT_EQ(ParseHttpHead(c.bytes).status, c.status) << c.what;

  // The length stops at the blank line, so the four bytes of "rest" are left for whatever is read
  // next. The path comes back without its query: "/remote.js?v=2" gives "/remote.js".
  const HttpHead head = ParseHttpHead(good + "rest");
  EXPECT_EQ(head.length, good.size());
  EXPECT_EQ(head.request.path, "/remote.js");
  ASSERT_NE(head.request.Find("host"), nullptr);
  EXPECT_EQ(*head.request.Find("host"), "127.0.0.1:8765");
  // The header value is "keep-alive, Upgrade", so the token must be found inside a comma-separated
  // list and without regard to case.
  EXPECT_TRUE(head.request.HasToken("connection", "upgrade"));
  EXPECT_TRUE(head.request.KeepAlive());
  EXPECT_FALSE(ParseHttpHead("GET / HTTP/1.1\r\nConnection: close\r\n\r\n").request.KeepAlive());
  // With no Connection header, HTTP/1.0 closes after the answer, whereas HTTP/1.1 stays open by
  // default.
  EXPECT_FALSE(ParseHttpHead("GET / HTTP/1.0\r\n\r\n").request.KeepAlive());
  // The declared length alone counts as a body; none of its three bytes are in the input.
  EXPECT_TRUE(ParseHttpHead("POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\n").request.HasBody());
}

TEST(RemoteHandshake, AnswersOnlyTheProtocolsOwnUpgrade) {
  // The key and its answer as the protocol's own example gives them.
  const std::string key = "dGhlIHNhbXBsZSBub25jZQ==";
  // Adds only the blank line that ends the head, so each header in extra must bring its own line
  // ending.
  auto request = [&](const std::string& extra, const char* method = "GET", const char* version = "HTTP/1.1") {
    return ParseHttpHead(std::string(method) + " / " + version + "\r\nHost: 127.0.0.1:8765\r\n" + extra + "\r\n")
        .request;
  };
  // Holds no key, so the cases below can leave it out or put a malformed one in its place.
  const std::string upgrade = "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n";
  const std::string good = upgrade + "Sec-WebSocket-Key: " + key + "\r\nSec-WebSocket-Protocol: quafflin-remote\r\n";
  const WebSocketUpgrade ok = CheckWebSocketUpgrade(request(good), "quafflin-remote");
  EXPECT_EQ(ok.status, 101);
  // The line breaks on both sides make the search match a whole header line, not part of a longer
  // value.
  EXPECT_NE(ok.answer.find("\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"), std::string::npos) << ok.answer;
  EXPECT_NE(ok.answer.find("\r\nSec-WebSocket-Protocol: quafflin-remote\r\n"), std::string::npos) << ok.answer;
  // No protocol offered: none is named in the answer.
  const WebSocketUpgrade bare = CheckWebSocketUpgrade(request(upgrade + "Sec-WebSocket-Key: " + key + "\r\n"), "quafflin-remote");
  EXPECT_EQ(bare.status, 101);
  EXPECT_EQ(bare.answer.find("Sec-WebSocket-Protocol"), std::string::npos);

  struct Case {
    const char* what;
    HttpRequest request;
    int status;
  };
  // A refused version gets 426, which tells the client that another version is needed; the other
  // faults get 400. A key must decode to 16 bytes: the good one has 24 characters, two of them
  // padding, while the short one has 20 and gives 15.
  const Case kCases[] = {
      {"another protocol only", request(upgrade + "Sec-WebSocket-Key: " + key + "\r\nSec-WebSocket-Protocol: chat\r\n"), 400},
      {"version 8", request("Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 8\r\nSec-WebSocket-Key: " + key + "\r\n"), 426},
      {"no key", request(upgrade), 400},
      {"a key of 15 bytes", request(upgrade + "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25j\r\n"), 400},
      {"a key not base 64", request(upgrade + "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ=!\r\n"), 400},
      {"no Connection: Upgrade", request("Upgrade: websocket\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: " + key + "\r\n"), 400},
      {"a POST", request(good, "POST"), 400},
      {"HTTP/1.0", request(good, "GET", "HTTP/1.0"), 400},
  };
  for (const Case& c : kCases) EXPECT_EQ(CheckWebSocketUpgrade(c.request, "quafflin-remote").status, c.status) << c.what;
}

TEST(RemoteHandshake, Sha1AndBase64MatchTheirKnownValues) {
  auto hex = [](const std::array<uint8_t, 20>& d) {
    std::string out;
    for (uint8_t b : d) out += "0123456789abcdef"[b >> 4], out += "0123456789abcdef"[b & 15];
    return out;
  };
  EXPECT_EQ(hex(Sha1("")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(hex(Sha1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // These 56 bytes leave no room in a 64-byte block for the end mark and the 8-byte length, so the
  // padding must spill into a second block.
  EXPECT_EQ(hex(Sha1("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  // A million bytes fill exactly 15625 blocks, so the padding takes a block of its own.
  EXPECT_EQ(hex(Sha1(std::string(1000000, 'a'))), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
  // Lengths 0 to 6 cover each remainder by three, and so no padding, one "=" and two.
  for (const char* text : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
    std::string back;
    ASSERT_TRUE(DecodeBase64(Base64(text), &back)) << text;
    EXPECT_EQ(back, text);
  }
  EXPECT_EQ(Base64("foobar"), "Zm9vYmFy");
  EXPECT_EQ(Base64("fooba"), "Zm9vYmE=");
  std::string out;
  // In turn: a length that is no multiple of four, padding before a letter, a single letter that
  // holds less than one byte, a character outside the alphabet, and padding at the start.
  for (const char* bad : {"Zm9", "Zm=v", "Z===", "Zm9v!A==", "=m9v"}) EXPECT_FALSE(DecodeBase64(bad, &out)) << bad;
}

}  // namespace
}  // namespace quafflin
