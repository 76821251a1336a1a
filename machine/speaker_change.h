#pragma once

#include <cstdint>

namespace quafflin {

// One change of the speaker: from `cycle` on it plays `hz` (0 = silent).
struct SpeakerChange {
  uint64_t cycle = 0;
  uint32_t hz = 0;
};

}  // namespace quafflin
