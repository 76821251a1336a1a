#pragma once
// The WebSocket's framing, both ways: a phone's frames as the server reads them, checked one
// header at a time before any of their payload is taken, and the server's own frames. Pure
// bytes in, events out, so that a table test and a fuzz target reach every case without a
// socket. A phone's frames must be masked, carry no reserved bits (no extension is agreed),
// and use only the known opcodes; control frames are short and whole; a message is text and
// at most the message limit long, however it is split.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quafflin {

enum class WsOpcode : uint8_t { kContinuation = 0, kText = 1, kBinary = 2, kClose = 8, kPing = 9, kPong = 10 };

// Why a phone's frames were refused, each with the close code the server answers it with.
enum class WsFault {
  kUnmasked,              // 1002
  kReservedBits,          // 1002
  kBadOpcode,             // 1002
  kControlTooLong,        // 1002: a control frame's payload over 125 bytes
  kControlFragmented,     // 1002
  kNoMessageToContinue,   // 1002: a continuation with no message begun
  kMessageNotFinished,    // 1002: a new message before the last one's final fragment
  kBadLength,             // 1002: a 64-bit length with its top bit set
  kBadClose,              // 1002: a close with a one-byte payload, or a code a peer may not send
  kBinary,                // 1003: the remote speaks text only
  kTooLong,               // 1009: a message over the limit
  kCloseReasonNotUtf8,    // 1007
};
int WsFaultCloseCode(WsFault fault);
const char* WsFaultName(WsFault fault);

inline constexpr int kWsNoStatus = 1005;  // a close that gave no code
inline constexpr size_t kWsMaxControlPayload = 125;

struct WsEvent {
  enum class Kind { kText, kPing, kPong, kClose, kFault };
  Kind kind = Kind::kText;
  std::string payload;  // the message, the ping's or pong's data, or the close's reason
  int code = 0;         // kClose: the peer's code, kWsNoStatus when it gave none
  WsFault fault = WsFault::kUnmasked;  // kFault
};

class WsReader {
 public:
  // `max_message`: the most bytes a text message may have, its fragments together.
  explicit WsReader(size_t max_message) : max_message_(max_message) {}

  // Reads the bytes that came, appending an event for each whole message or control frame.
  // After a fault or a close nothing more is read: the connection is ending.
  void Feed(std::string_view bytes, std::vector<WsEvent>* events);
  bool Ended() const { return ended_; }
  // Bytes held for a frame not yet whole (never more than a header and the message limit).
  size_t Held() const { return held_.size(); }

 private:
  void Fault(WsFault fault, std::vector<WsEvent>* events);
  size_t max_message_;
  std::string held_;     // the frame being read, from its first byte
  std::string message_;  // the fragments of the text message so far
  bool in_message_ = false;
  bool ended_ = false;
};

// A frame of the server's (unmasked, final), the length in its shortest form.
std::string WsFrame(WsOpcode opcode, std::string_view payload);
// A close frame with `code` and `why` (no payload for kWsNoStatus).
std::string WsCloseFrame(int code, std::string_view why);

}  // namespace quafflin
