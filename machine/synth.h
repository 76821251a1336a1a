#pragma once
// The speaker's sound: a square wave at 1193180 divided by the whole-number divider of the
// frequency, band-limited, at about a third of full scale, silent for rests and gaps.

#include <cstdint>
#include <string>
#include <vector>

#include "machine/sim_machine.h"

namespace quafflin {

inline constexpr int kSampleRate = 48000;

// Writes the speaker's output from `start` to `end` (cycles) as 16-bit mono WAV.
bool WriteWav(const std::string& path, const std::vector<SpeakerChange>& log, uint64_t start,
              uint64_t end, std::string* error);

}  // namespace quafflin
