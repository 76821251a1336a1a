// Placeholder until the band-limited synthesis lands: writes silence of the right length.
#include "machine/synth.h"

#include <cstdio>

namespace quafflin {

bool WriteWav(const std::string& path, const std::vector<SpeakerChange>&, uint64_t start,
              uint64_t end, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    *error = "cannot write " + path;
    return false;
  }
  const uint32_t frames = static_cast<uint32_t>((end - start) * kSampleRate / kTimerHz);
  auto u32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
  auto u16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
  std::fwrite("RIFF", 1, 4, f); u32(36 + frames * 2); std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16); u16(1); u16(1); u32(kSampleRate); u32(kSampleRate * 2); u16(2); u16(16);
  std::fwrite("data", 1, 4, f); u32(frames * 2);
  for (uint32_t i = 0; i < frames; ++i) u16(0);
  std::fclose(f);
  return true;
}

}  // namespace quafflin
