#include "machine/page_pixels.h"

namespace quafflin {

void PageToArgb(const uint8_t* pixels, int width, int height, const std::array<uint32_t, 16>& rgb,
                uint32_t* out, size_t out_pitch_bytes) {
  uint32_t colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = 0xFF000000u | rgb[i];
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = pixels + static_cast<size_t>(y) * width;
    auto* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) + y * out_pitch_bytes);
    for (int x = 0; x < width; ++x) row[x] = colours[in[x] & 15];
  }
}

}  // namespace quafflin
