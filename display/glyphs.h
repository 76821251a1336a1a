#pragma once
// The PC's code page 437 glyphs as its ROM fonts draw them. The tables are generated at
// build time from the installed outline copies of those fonts (tools/gen_glyphs.cpp).

#include <cstdint>

namespace quafflin {

// One byte per pixel row, bit 7 the leftmost pixel of the 8-pixel-wide cell.
extern const uint8_t kGlyphs8x14[256][14];
extern const uint8_t kGlyphs8x16[256][16];

}  // namespace quafflin
