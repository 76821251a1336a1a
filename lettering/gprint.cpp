#include "lettering/gprint.h"

#include <cmath>

#include "display/raster.h"
#include "display/screen.h"
#include "display/display_state.h"
#include "lettering/glyph_table.h"

namespace quafflin {
namespace {

// Beyond this a cell is far off every page; its pixels are not worked out at all.
constexpr float kFarOff = 1.0e6f;

// The page pixel of an offset from a cell corner: the sum is taken in single precision and
// rounded to the nearest pixel, halves to even, so a corner at a half pixel lands its odd and
// even offsets on different sides.
int CellPixel(float corner, int offset) {
  return static_cast<int>(std::nearbyint(corner + static_cast<float>(offset)));
}

template <int kCount>
void CellPixels(float corner, int (&pixels)[kCount]) {
  if (corner == std::trunc(corner)) {  // the usual case: a whole pixel
    const int first = static_cast<int>(corner);
    for (int d = 0; d < kCount; ++d) pixels[d] = first + d;
  } else {
    for (int d = 0; d < kCount; ++d) pixels[d] = CellPixel(corner, d);
  }
}

}  // namespace

void GPRINT(double x, double y, std::string_view text, long long colour) {
  const int ink = ReduceColour(colour);
  Page& page = ActivePage();
  // Working copies: the caller's coordinates stay as they are.
  float cell_x = static_cast<float>(x);
  float cell_y = static_cast<float>(y);
  bool drew = false;
  int last_x = 0, last_y = 0;

  for (const char ch : text) {
    const StrokeGlyph& glyph = StrokeGlyphOf(static_cast<unsigned char>(ch));
    if (glyph.count != 0 && std::fabs(cell_x) < kFarOff && std::fabs(cell_y) < kFarOff) {
      int column[kGlyphCellWidth];
      int row[kGlyphCellHeight];
      CellPixels(cell_x, column);
      CellPixels(cell_y, row);
      for (int i = 0; i < glyph.count; ++i) {
        const GlyphPrimitive& p = glyph.primitives[i];
        const int x1 = column[p.dx1], y1 = row[p.dy1];
        const int x2 = column[p.dx2], y2 = row[p.dy2];
        switch (p.kind) {
          case GlyphKind::kBar: FillBox(page, x1, y1, x2, y2, ink); break;
          case GlyphKind::kLine: DrawLine(page, x1, y1, x2, y2, ink); break;
          case GlyphKind::kPixel: SetPixel(page, x1, y1, ink); break;
        }
        last_x = x2;
        last_y = y2;
      }
      drew = true;
    }
    if (cell_x <= 631.0f) {
      cell_x += 8.0f;
    } else {
      cell_x = 0.0f;
      cell_y += 14.0f;
    }
  }

  if (drew) {
    Display().screen.draw.draw_colour = ink;
    SetPenPixel(last_x, last_y);
    TouchActivePage();
  }
}

}  // namespace quafflin
