#pragma once
// The shown page as the window's pixels: each colour number through the palette.

#include <array>
#include <cstddef>
#include <cstdint>

namespace quafflin {

// Writes width x height pixels as 0xAARRGGBB, opaque, rows `out_pitch_bytes` apart.
void PageToArgb(const uint8_t* pixels, int width, int height, const std::array<uint32_t, 16>& rgb,
                uint32_t* out, size_t out_pitch_bytes);

}  // namespace quafflin
