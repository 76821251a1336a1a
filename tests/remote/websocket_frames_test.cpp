/*
 * Checks both directions of the WebSocket framing: what WsReader makes of a phone's bytes, and the
 * bytes the server's own frames are written as. For reading, small helpers build frames by hand,
 * valid or broken, and Read turns the resulting events into short lines that a table can compare.
 * The same bytes are fed whole and in small pieces, since a socket may split them anywhere. The
 * remaining tests check how much the reader holds back and the exact headers of written frames.
 */
#include "remote/websocket_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quafflin {
namespace {

// Large enough that a payload at the limit needs the 16-bit length form, which starts at 126
// bytes.
constexpr size_t kLimit = 256;

// A phone's frame: `first` is the FIN, reserved bits and opcode byte; the length is written in
// the form `length_form` asks (0: shortest, 16 or 64: that many bits whatever the length).
std::string ClientFrame(uint8_t first, std::string_view payload, bool masked = true, int length_form = 0,
                        uint64_t declared = UINT64_MAX) {
  // UINT64_MAX stands for the payload's real size; another value lets the header claim a length
  // that does not follow, such as 2^40 with no payload.
  const uint64_t n = declared == UINT64_MAX ? payload.size() : declared;
  std::string f(1, static_cast<char>(first));
  const char mask_bit = masked ? static_cast<char>(0x80) : 0;
  // Seven bits hold the length itself up to 125; 126 and 127 there announce a 16-bit or 64-bit
  // length after it.
  if (length_form == 0 && n < 126) {
    f += static_cast<char>(mask_bit | static_cast<char>(n));
  } else if (length_form == 16 || (length_form == 0 && n <= 0xFFFF)) {
    f += static_cast<char>(mask_bit | 126);
    // High byte first, as the protocol asks: 200 is written as 0x00 0xC8.
    f += static_cast<char>(n >> 8);
    f += static_cast<char>(n & 0xFF);
  } else {
    f += static_cast<char>(mask_bit | 127);
    for (int shift = 56; shift >= 0; shift -= 8) f += static_cast<char>((n >> shift) & 0xFF);
  }
  // The key goes out in clear ahead of the payload, and byte i is XORed with key byte i % 4; the
  // same XOR restores it. An unmasked frame has neither the key nor the XOR.
  const char mask[4] = {0x12, 0x34, 0x56, 0x78};
  if (masked) f.append(mask, 4);
  for (size_t i = 0; i < payload.size(); ++i) f += masked ? static_cast<char>(payload[i] ^ mask[i % 4]) : payload[i];
  return f;
}

// A close payload is the code in two bytes, high byte first, then the reason: 1000 is 0x03 0xE8.
// The code is not checked here, so forbidden ones can be sent too.
std::string Close(int code, std::string_view why = "") {
  std::string p;
  p += static_cast<char>(code >> 8);
  p += static_cast<char>(code & 0xFF);
  p += why;
  return ClientFrame(0x88, p);
}

// What the reader makes of `bytes`, one line per event: "text key up", "ping x", "close 1000",
// "fault 1002 unmasked".
std::vector<std::string> Read(const std::string& bytes, size_t piece = SIZE_MAX) {
  // A new reader for each call, because a close or a fault ends the reading and would silence the
  // next case.
  WsReader reader(kLimit);
  std::vector<WsEvent> events;
  // With the default piece, the first substr takes everything and i then jumps to SIZE_MAX, which
  // ends the loop. A piece of 0 would never end.
  for (size_t i = 0; i < bytes.size(); i += piece) reader.Feed(std::string_view(bytes).substr(i, piece), &events);
  std::vector<std::string> out;
  for (const WsEvent& e : events) {
    switch (e.kind) {
      case WsEvent::Kind::kText: out.push_back("text " + e.payload); break;
      case WsEvent::Kind::kPing: out.push_back("ping " + e.payload); break;
      case WsEvent::Kind::kPong: out.push_back("pong " + e.payload); break;
      // The space is added only with a reason, so a bare close reads "close 1005"; an empty text
      // still reads "text " with its space.
      case WsEvent::Kind::kClose: out.push_back("close " + std::to_string(e.code) + (e.payload.empty() ? "" : " " + e.payload)); break;
      case WsEvent::Kind::kFault:
        out.push_back("fault " + std::to_string(e.code) + " " + WsFaultName(e.fault));
        break;
    }
  }
  return out;
}

using Events = std::vector<std::string>;

TEST(WebSocketFrames, ReadsAPhonesFramesAndRefusesWhatTheProtocolForbids) {
  const std::string big(kLimit, 'k');
  struct Case {
    const char* what;
    std::string bytes;
    // The complete list in order, so an extra event fails the case as surely as a missing one.
    Events events;
  };
  // In the first byte 0x80 is FIN and the low four bits are the opcode: 0x81 is a whole text, 0x01
  // a text to be continued, 0x80 the last continuation. 0xC1 and 0x91 add a reserved bit. The
  // limit covers the joined message, so 256 bytes and 1 more in a second fragment are too long.
  // Code 1005 is what the reader reports for a close without a code, yet it is refused when a
  // phone sends it.
  const Case kCases[] = {
      {"a masked text frame", ClientFrame(0x81, "key up"), {"text key up"}},
      {"an empty text frame", ClientFrame(0x81, ""), {"text "}},
      {"two frames in one read", ClientFrame(0x81, "a") + ClientFrame(0x81, "b"), {"text a", "text b"}},
      {"a 16-bit length", ClientFrame(0x81, std::string(200, 'x')), {"text " + std::string(200, 'x')}},
      {"a 16-bit length for a short payload", ClientFrame(0x81, "key up", true, 16), {"text key up"}},
      {"a 64-bit length", ClientFrame(0x81, "key up", true, 64), {"text key up"}},
      {"the limit exactly", ClientFrame(0x81, big), {"text " + big}},
      {"fragments", ClientFrame(0x01, "key ") + ClientFrame(0x80, "up"), {"text key up"}},
      {"a ping between fragments", ClientFrame(0x01, "key ") + ClientFrame(0x89, "p") + ClientFrame(0x80, "up"),
       {"ping p", "text key up"}},
      {"a pong", ClientFrame(0x8A, "x"), {"pong x"}},
      {"a close with a code and reason", Close(1000, "bye"), {"close 1000 bye"}},
      {"a close with no code", ClientFrame(0x88, ""), {"close 1005"}},
      {"a close ends the reading", Close(4000) + ClientFrame(0x81, "key up"), {"close 4000"}},
      // An unmasked frame is refused at its second byte, whatever follows.
      {"an unmasked text frame", ClientFrame(0x81, "key up", false), {"fault 1002 unmasked"}},
      {"an unmasked frame after a good one", ClientFrame(0x81, "a") + ClientFrame(0x81, "b", false),
       {"text a", "fault 1002 unmasked"}},
      {"an unmasked ping", ClientFrame(0x89, "", false), {"fault 1002 unmasked"}},
      {"an unmasked close", ClientFrame(0x88, "", false), {"fault 1002 unmasked"}},
      {"an unmasked continuation", ClientFrame(0x01, "key ") + ClientFrame(0x80, "up", false),
       {"fault 1002 unmasked"}},
      {"RSV1", ClientFrame(0xC1, "key up"), {"fault 1002 reserved bits"}},
      {"RSV3", ClientFrame(0x91, "key up"), {"fault 1002 reserved bits"}},
      {"opcode 3", ClientFrame(0x83, "x"), {"fault 1002 bad opcode"}},
      {"opcode 0xB", ClientFrame(0x8B, "x"), {"fault 1002 bad opcode"}},
      {"a binary frame", ClientFrame(0x82, "key up"), {"fault 1003 text only"}},
      {"a ping of 126 bytes", ClientFrame(0x89, std::string(126, 'p')), {"fault 1002 control too long"}},
      {"a ping of 125 bytes", ClientFrame(0x89, std::string(125, 'p')), {"ping " + std::string(125, 'p')}},
      {"a fragmented ping", ClientFrame(0x09, "p"), {"fault 1002 control fragmented"}},
      {"a continuation first", ClientFrame(0x80, "up"), {"fault 1002 nothing to continue"}},
      {"a new message before the last ended", ClientFrame(0x01, "key ") + ClientFrame(0x81, "up"),
       {"fault 1002 message not finished"}},
      {"one over the limit", ClientFrame(0x81, big + "k"), {"fault 1009 too long"}},
      {"over the limit in fragments", ClientFrame(0x01, big) + ClientFrame(0x80, "k"), {"fault 1009 too long"}},
      // Refused from the header alone: the payload it claims is never waited for.
      {"a length of 2^40 declared", ClientFrame(0x81, "", true, 64, uint64_t{1} << 40), {"fault 1009 too long"}},
      {"a 64-bit length with its top bit", ClientFrame(0x81, "", true, 64, uint64_t{1} << 63),
       {"fault 1002 bad length"}},
      {"a close of one byte", ClientFrame(0x88, "x"), {"fault 1002 close code"}},
      {"close 1005 sent", Close(1005), {"fault 1002 close code"}},
      {"close 999", Close(999), {"fault 1002 close code"}},
      {"close 2999", Close(2999), {"fault 1002 close code"}},
      {"close 5000", Close(5000), {"fault 1002 close code"}},
      {"close 3000", Close(3000), {"close 3000"}},
      {"a close reason not UTF-8", Close(1000, "\xc0\xaf"), {"fault 1007 not UTF-8"}},
      {"nothing after a fault", ClientFrame(0x83, "x") + ClientFrame(0x81, "key up"), {"fault 1002 bad opcode"}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Read(c.bytes), c.events) << c.what;
    // However the bytes are split, the events are the same.
    EXPECT_EQ(Read(c.bytes, 1), c.events) << c.what << ", a byte at a time";
    // A short masked frame has a 6-byte header, so the first cut falls inside the mask key.
    EXPECT_EQ(Read(c.bytes, 3), c.events) << c.what << ", three at a time";
  }
}

TEST(WebSocketFrames, HoldsNoMoreThanAFrameWithinTheLimit) {
  WsReader reader(kLimit);
  std::vector<WsEvent> events;
  const std::string frame = ClientFrame(0x81, std::string(kLimit, 'x'));
  // The frame is 264 bytes: 2 of header, 2 of length, 4 of key and 256 of payload. All but the
  // last are fed, so 263 must be held and no event given.
  reader.Feed(std::string_view(frame).substr(0, frame.size() - 1), &events);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(reader.Held(), frame.size() - 1);
  reader.Feed(std::string_view(frame).substr(frame.size() - 1), &events);
  ASSERT_EQ(events.size(), 1u);
  // Once the event is out nothing of the frame stays behind, so held bytes do not add up over a
  // connection.
  EXPECT_EQ(reader.Held(), 0u);
}

TEST(WebSocketFrames, WritesTheServersFramesInTheShortestForm) {
  // The server's frames are unmasked: the second byte is the bare length, without 0x80.
  EXPECT_EQ(WsFrame(WsOpcode::kText, "ok"), std::string("\x81\x02ok", 4));
  const std::string mid = WsFrame(WsOpcode::kText, std::string(300, 'x'));
  // 300 is 0x012C, so 0x7E is followed by 01 2C; with the 4-byte header the frame is 304 bytes.
  EXPECT_EQ(mid.substr(0, 4), std::string("\x81\x7e\x01\x2c", 4));
  EXPECT_EQ(mid.size(), 304u);
  const std::string big = WsFrame(WsOpcode::kText, std::string(70000, 'x'));
  // 70000 is 0x011170, padded with zeros to eight bytes. The explicit 10 keeps those zeros in the
  // expected string.
  EXPECT_EQ(big.substr(0, 10), std::string("\x81\x7f\0\0\0\0\0\x01\x11\x70", 10));
  // The length 0x0A is 10: two bytes for the code, 1002 or 0x03EA, and eight for the reason.
  EXPECT_EQ(WsCloseFrame(1002, "unmasked"), std::string("\x88\x0a\x03\xea", 4) + "unmasked");
  // Without a status there is no payload at all, and the reason is dropped, since it could only
  // follow a code.
  EXPECT_EQ(WsCloseFrame(kWsNoStatus, "ignored"), std::string("\x88\x00", 2));
  // A reason is cut to fit a control frame.
  EXPECT_EQ(WsCloseFrame(1000, std::string(200, 'r')).size(), 2u + 125u);
}

}  // namespace
}  // namespace quafflin
