/*
 * Writes a 44-byte header, then the samples, passed on piece by piece as the synth renders them.
 * The sizes go out first, so the synth must deliver exactly the FramesBetween(start, end) samples
 * they promise.
 */
#include "tools/wav_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "machine/synth.h"

namespace quafflin {

bool WriteWav(const std::string& path, const std::vector<SpeakerChange>& log, uint64_t start,
              uint64_t end, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    *error = std::strerror(errno);
    return false;
  }
  // A WAV file's sizes are 32-bit: anything past about 12 hours is left out.
  constexpr uint64_t kMaxFrames = (0xFFFFFFFFu - 36) / 2;
  // At the cap data_bytes is 2 * 2147483629 = 4294967258, and the RIFF size, 36 more, still fits
  // in 32 bits.
  if (FramesBetween(start, end) > kMaxFrames) end = start + kMaxFrames * kTimerHz / kSampleRate;
  const uint32_t data_bytes = static_cast<uint32_t>(FramesBetween(start, end) * 2);
  bool ok = true;
  auto bytes = [&](const void* p, size_t n) { ok = ok && std::fwrite(p, 1, n, f) == n; };
  auto u32 = [&](uint32_t v) {
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    bytes(b, 4);
  };
  auto u16 = [&](uint16_t v) {
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    bytes(b, 2);
  };
  bytes("RIFF", 4);
  u32(36 + data_bytes);
  bytes("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kSampleRate);
  u32(kSampleRate * 2);
  u16(2);
  u16(16);
  bytes("data", 4);
  u32(data_bytes);
  std::vector<uint8_t> piece;
  SpeakerSynth::RenderLogPieces(log, start, end, [&](const int16_t* p, int n) {
    piece.resize(2 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      // Low byte first on any host: -2 is 0xFFFE, stored as FE FF.
      piece[2 * i] = static_cast<uint8_t>(p[i]);
      piece[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(p[i]) >> 8);
    }
    bytes(piece.data(), piece.size());
  });
  // errno is read before fflush and fclose can change it. The first failure noted is the one
  // reported, and the file is closed either way.
  int saved = ok ? 0 : (errno != 0 ? errno : EIO);
  if (std::fflush(f) != 0 && saved == 0) saved = errno;
  if (std::fclose(f) != 0 && saved == 0) saved = errno;
  if (saved != 0) *error = std::strerror(saved);
  return saved == 0;
}

}  // namespace quafflin
