/*
 * Turns a phone's byte stream into events and builds the frames sent back. Feed gathers one frame
 * at a time in held_, checks its header, unmasks the payload and either appends an event or adds a
 * fragment to message_. Bytes may arrive cut anywhere, since held_, message_ and in_message_ carry
 * the state from call to call. A fault or a close sets ended_, which nothing here clears, so a
 * reader serves one connection.
 */
#include "remote/websocket_frames.h"

#include <algorithm>

#include "remote/remote_handshake.h"
#include "remote/remote_protocol.h"

namespace quafflin {
namespace {

bool IsControl(uint8_t opcode) { return (opcode & 0x8) != 0; }
bool IsKnown(uint8_t opcode) {
  return opcode <= 2 || opcode == 8 || opcode == 9 || opcode == 10;
}

}  // namespace

int WsFaultCloseCode(WsFault fault) {
  switch (fault) {
    case WsFault::kBinary: return 1003;
    case WsFault::kTooLong: return 1009;
    case WsFault::kCloseReasonNotUtf8: return 1007;
    default: return 1002;
  }
}

const char* WsFaultName(WsFault fault) {
  switch (fault) {
    case WsFault::kUnmasked: return "unmasked";
    case WsFault::kReservedBits: return "reserved bits";
    case WsFault::kBadOpcode: return "bad opcode";
    case WsFault::kControlTooLong: return "control too long";
    case WsFault::kControlFragmented: return "control fragmented";
    case WsFault::kNoMessageToContinue: return "nothing to continue";
    case WsFault::kMessageNotFinished: return "message not finished";
    case WsFault::kBadLength: return "bad length";
    case WsFault::kBadClose: return "close code";
    case WsFault::kBinary: return "text only";
    case WsFault::kTooLong: return "too long";
    case WsFault::kCloseReasonNotUtf8: return "not UTF-8";
  }
  return "";
}

// The fault goes out as the last event, after those of the whole frames before it, and both
// buffers are dropped. Feed returns straight after calling this.
void WsReader::Fault(WsFault fault, std::vector<WsEvent>* events) {
  WsEvent e;
  e.kind = WsEvent::Kind::kFault;
  e.fault = fault;
  e.code = WsFaultCloseCode(fault);
  events->push_back(std::move(e));
  ended_ = true;
  held_.clear();
  message_.clear();
}

void WsReader::Feed(std::string_view bytes, std::vector<WsEvent>* events) {
  while (!ended_ && !bytes.empty()) {
    // Only what the frame being read still lacks is taken in, so that a fault is found at the
    // header that shows it and what follows is never held.
    if (held_.size() < 2) {
      const size_t take = std::min(bytes.size(), 2 - held_.size());
      held_.append(bytes.substr(0, take));
      bytes.remove_prefix(take);
      if (held_.size() < 2) return;
    }
    // The header is worked out afresh from held_ on each pass, so a frame resumed in a later call
    // needs no other saved state. These checks need just the first two bytes, and run even when no
    // more have come.
    const auto b0 = static_cast<uint8_t>(held_[0]);
    const auto b1 = static_cast<uint8_t>(held_[1]);
    const bool fin = (b0 & 0x80) != 0;
    const uint8_t opcode = b0 & 0x0F;
    if ((b1 & 0x80) == 0) return Fault(WsFault::kUnmasked, events);
    if ((b0 & 0x70) != 0) return Fault(WsFault::kReservedBits, events);
    if (!IsKnown(opcode)) return Fault(WsFault::kBadOpcode, events);
    const uint8_t len7 = b1 & 0x7F;
    if (IsControl(opcode)) {
      if (!fin) return Fault(WsFault::kControlFragmented, events);
      if (len7 > kWsMaxControlPayload) return Fault(WsFault::kControlTooLong, events);
    } else if (opcode == static_cast<uint8_t>(WsOpcode::kContinuation)) {
      if (!in_message_) return Fault(WsFault::kNoMessageToContinue, events);
    } else {
      if (in_message_) return Fault(WsFault::kMessageNotFinished, events);
      if (opcode == static_cast<uint8_t>(WsOpcode::kBinary)) return Fault(WsFault::kBinary, events);
    }
    // A 7-bit length of 126 means two length bytes follow and 127 means eight; smaller values are
    // the length itself. The 4 added below is the mask key.
    const size_t length_bytes = len7 == 126 ? 2 : len7 == 127 ? 8 : 0;
    const size_t header = 2 + length_bytes + 4;
    if (held_.size() < 2 + length_bytes) {
      const size_t take = std::min(bytes.size(), 2 + length_bytes - held_.size());
      held_.append(bytes.substr(0, take));
      bytes.remove_prefix(take);
      if (held_.size() < 2 + length_bytes) return;
    }
    uint64_t length = len7;
    if (length_bytes != 0) {
      length = 0;
      for (size_t i = 0; i < length_bytes; ++i) length = length << 8 | static_cast<uint8_t>(held_[2 + i]);
      if (length_bytes == 8 && (length >> 63) != 0) return Fault(WsFault::kBadLength, events);
    }
    // Each fragment passes this check before it is added, so message_ never exceeds max_message_
    // and the subtraction cannot wrap. Adding the two sizes instead could overflow on a huge
    // declared length. It also bounds `length` before it is narrowed to size_t.
    if (!IsControl(opcode) && length > max_message_ - message_.size()) return Fault(WsFault::kTooLong, events);
    const size_t whole = header + static_cast<size_t>(length);
    const size_t take = std::min(bytes.size(), whole - held_.size());
    held_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    // A frame with an empty payload is whole as soon as its mask key is in, at six bytes.
    if (held_.size() < whole) return;

    std::string payload = held_.substr(header);
    const char* mask = held_.data() + 2 + length_bytes;
    // `mask` points into held_, so held_ may be cleared only after this loop.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(payload[i] ^ mask[i % 4]);
    held_.clear();

    WsEvent e;
    switch (static_cast<WsOpcode>(opcode)) {
      case WsOpcode::kText:
      case WsOpcode::kContinuation:
        message_ += payload;
        in_message_ = !fin;
        // An unfinished message gives no event. Pings, pongs and closes arriving between fragments
        // leave message_ and in_message_ alone, so the message goes on afterwards.
        if (!fin) continue;
        e.kind = WsEvent::Kind::kText;
        // The swap also leaves message_ empty for the next message.
        e.payload.swap(message_);
        break;
      case WsOpcode::kPing:
        e.kind = WsEvent::Kind::kPing;
        e.payload = std::move(payload);
        break;
      case WsOpcode::kPong:
        e.kind = WsEvent::Kind::kPong;
        e.payload = std::move(payload);
        break;
      case WsOpcode::kClose:
        e.kind = WsEvent::Kind::kClose;
        e.code = kWsNoStatus;
        if (payload.size() == 1) return Fault(WsFault::kBadClose, events);
        if (payload.size() >= 2) {
          // The code is two bytes, high one first: 0x03 0xE8 is 1000. Whatever follows it is the
          // reason.
          e.code = static_cast<uint8_t>(payload[0]) << 8 | static_cast<uint8_t>(payload[1]);
          if (!IsAllowedCloseCode(e.code)) return Fault(WsFault::kBadClose, events);
          e.payload = payload.substr(2);
          if (!IsValidUtf8(e.payload)) return Fault(WsFault::kCloseReasonNotUtf8, events);
        }
        ended_ = true;
        break;
      case WsOpcode::kBinary:
        break;  // refused at its header
    }
    events->push_back(std::move(e));
  }
}

std::string WsFrame(WsOpcode opcode, std::string_view payload) {
  std::string frame;
  // Ten is the longest header written here: two bytes and a 64-bit length.
  frame.reserve(payload.size() + 10);
  frame += static_cast<char>(0x80 | static_cast<uint8_t>(opcode));
  const uint64_t n = payload.size();
  if (n < 126) {
    frame += static_cast<char>(n);
  } else if (n <= 0xFFFF) {
    frame += static_cast<char>(126);
    // A payload of 300 bytes is written as 126, 1, 44.
    frame += static_cast<char>(n >> 8);
    frame += static_cast<char>(n & 0xFF);
  } else {
    frame += static_cast<char>(127);
    for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>((n >> shift) & 0xFF);
  }
  frame.append(payload);
  return frame;
}

std::string WsCloseFrame(int code, std::string_view why) {
  // 1005 only stands for a missing code and must not go on the wire, so the close is sent empty.
  if (code == kWsNoStatus) return WsFrame(WsOpcode::kClose, "");
  std::string payload;
  payload += static_cast<char>((code >> 8) & 0xFF);
  payload += static_cast<char>(code & 0xFF);
  // The code takes two of the 125 bytes, so the reason is cut to 123 to keep the control frame
  // within its limit.
  payload.append(why.substr(0, kWsMaxControlPayload - 2));
  return WsFrame(WsOpcode::kClose, payload);
}

}  // namespace quafflin
