// Random bytes as a phone's frames, read whole and in pieces of every size the first byte
// picks: the reader never crashes, finds the same events however the bytes are split, holds no
// more than one frame within the message limit, passes no message over it, and reads nothing
// after a fault or a close.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "remote/websocket_frames.h"

namespace {

constexpr size_t kLimit = 256;

std::vector<std::string> Read(std::string_view bytes, size_t piece) {
  quafflin::WsReader reader(kLimit);
  std::vector<quafflin::WsEvent> events;
  for (size_t i = 0; i < bytes.size(); i += piece) {
    reader.Feed(bytes.substr(i, piece), &events);
    if (reader.Held() > 14 + kLimit) std::abort();
  }
  std::vector<std::string> out;
  for (size_t i = 0; i < events.size(); ++i) {
    const quafflin::WsEvent& e = events[i];
    const bool last = e.kind == quafflin::WsEvent::Kind::kFault || e.kind == quafflin::WsEvent::Kind::kClose;
    if (last && i + 1 != events.size()) std::abort();
    if (e.kind == quafflin::WsEvent::Kind::kText && e.payload.size() > kLimit) std::abort();
    if (e.kind != quafflin::WsEvent::Kind::kText && e.payload.size() > quafflin::kWsMaxControlPayload) std::abort();
    if (e.kind == quafflin::WsEvent::Kind::kFault && e.code != 1002 && e.code != 1003 && e.code != 1007 && e.code != 1009) {
      std::abort();
    }
    out.push_back(std::to_string(static_cast<int>(e.kind)) + " " + std::to_string(e.code) + " " + e.payload);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = data[0] % 16 + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (Read(bytes, bytes.size() + 1) != Read(bytes, piece)) std::abort();
  return 0;
}
