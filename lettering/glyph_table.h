#pragma once
// The stroke font's glyphs: for each of the characters "!" (33) to "}" (125), the filled bars,
// lines and single pixels that draw it in an 8 x 14 cell, in drawing order, as offsets from
// the cell's top-left pixel. Capitals and digits stand on row 10; tails reach rows 11 and 12.

#include <array>
#include <cstdint>

namespace quafflin {

enum class GlyphKind : uint8_t {
  kBar,    // a filled rectangle between two corners, both included
  kLine,   // a straight line between two points, both ends included
  kPixel,  // one pixel at the first point
};

struct GlyphPrimitive {
  GlyphKind kind = GlyphKind::kPixel;
  int8_t dx1 = 0, dy1 = 0, dx2 = 0, dy2 = 0;
};

inline constexpr int kGlyphCellWidth = 8;
inline constexpr int kGlyphCellHeight = 14;
inline constexpr int kMaxGlyphPrimitives = 11;  // the "$"

struct StrokeGlyph {
  uint8_t count = 0;  // 0: the character draws nothing
  std::array<GlyphPrimitive, kMaxGlyphPrimitives> primitives{};
};

// The glyph of a character code; an empty one (count 0) for every code without a glyph:
// space, the control characters, "~" and everything above 126.
const StrokeGlyph& StrokeGlyphOf(unsigned char code);

}  // namespace quafflin
