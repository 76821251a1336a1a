#pragma once
// The runner's recording of the speaker as a WAV file.

#include <cstdint>
#include <string>
#include <vector>

#include "machine/speaker_change.h"

namespace quafflin {

// Writes the speaker's output from `start` to `end` (cycles) as 16-bit mono WAV; on a failure
// returns false with the reason in `error`.
bool WriteWav(const std::string& path, const std::vector<SpeakerChange>& log, uint64_t start,
              uint64_t end, std::string* error);

}  // namespace quafflin
