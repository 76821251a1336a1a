#pragma once
// The shown page as the window's pixels: each colour number through the palette, and the page
// enlarged to the window's size on the processor (whole-number nearest-neighbour enlargement,
// then one linear step down to the destination, never up), redrawing only what changed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/placement.h"

namespace quafflin {

// Writes width x height pixels as 0xAARRGGBB, opaque, rows `out_pitch_bytes` apart.
void PageToArgb(const uint8_t* pixels, int width, int height, const std::array<uint32_t, 16>& rgb,
                uint32_t* out, size_t out_pitch_bytes);

// Writes `count` colour numbers as the 32-bit words `colours` gives for them (any byte order).
void ColourRow(const uint8_t* pixels, int count, const std::array<uint32_t, 16>& colours,
               uint32_t* out);

// One output pixel along an axis: the page pixels it is made of, and how much of the second
// it takes, out of 256 (0 when it is all the first).
struct ScaleTap {
  uint16_t first = 0;
  uint16_t second = 0;
  uint16_t weight = 0;
};

// The taps of `out_size` output pixels showing `page_size` page pixels enlarged by
// `prescale` with nearest-neighbour sampling, then scaled linearly (sampling at pixel
// centres, as a graphics card does) to `out_size`.
std::vector<ScaleTap> ScaleTaps(int page_size, int prescale, int out_size);

// Blends two 32-bit pixels byte by byte: `weight` of 256 parts of `b`, the rest of `a`.
inline uint32_t BlendPixels(uint32_t a, uint32_t b, uint32_t weight) {
  const uint32_t keep = 256 - weight;
  const uint32_t low = (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight + 0x00800080u) >> 8) &
                       0x00FF00FFu;
  const uint32_t high =
      ((((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight + 0x00800080u) >> 8) &
      0x00FF00FFu;
  return low | high << 8;
}

// A run of output rows, relative to the destination rectangle's top.
struct RowSpan {
  int first = 0;
  int count = 0;
};

// Draws the page into a destination rectangle of 32-bit pixels, remembering what it drew so
// that the next picture rewrites only the output rows its changed page rows reach.
class PageScaler {
 public:
  // The page's size and where it goes; a change forgets what was drawn.
  void Place(int page_w, int page_h, const PagePlacement& placement);
  // The next draw rewrites every row (the output's pixels were lost, or are new).
  void Forget() { drawn_ = false; }
  // Draws `page` (page_w x page_h colour numbers) with `colours` in the output's format into
  // the destination rectangle whose top-left pixel is `out`, rows `pitch_bytes` apart. Gives
  // the runs of rows rewritten (none when nothing changed).
  const std::vector<RowSpan>& Draw(const uint8_t* page, const std::array<uint32_t, 16>& colours,
                                   uint32_t* out, size_t pitch_bytes);

  int width() const { return static_cast<int>(columns_.size()); }
  int height() const { return static_cast<int>(rows_.size()); }

 private:
  // Page row `y` enlarged and scaled across into `row`.
  void ScaleAcross(const uint8_t* page_row, uint32_t* row);

  int page_w_ = 0, page_h_ = 0;
  std::vector<ScaleTap> columns_, rows_;
  bool columns_whole_ = false;  // every column is one page pixel, `prescale` wide
  int prescale_x_ = 1;
  int prescale_y_ = 1;
  bool drawn_ = false;
  std::vector<uint8_t> last_page_;
  std::array<uint32_t, 16> last_colours_{};
  std::vector<uint8_t> changed_;  // per page row, this draw
  std::vector<uint32_t> line_, across_a_, across_b_;
  std::vector<RowSpan> spans_;
};

}  // namespace quafflin
