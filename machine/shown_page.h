#pragma once
// The program's last picture as the window and the page keep it until the next refresh:
// copied, since by then the program may have drawn over its pages, and drawn into an output of
// 32-bit pixels, the whole output when the output or the picture's place in it is new and
// otherwise only the output rows that the picture's changed rows reach.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/machine.h"
#include "machine/page_pixels.h"
#include "machine/placement.h"

namespace quafflin {

class ShownPage {
 public:
  // Keeps a copy of `shown`; in text mode there is no picture, nothing but black.
  void Take(const ShownPicture& shown);

  bool Empty() const { return width_ == 0; }
  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  const std::array<uint32_t, 16>& rgb() const { return rgb_; }  // 0xRRGGBB per colour number

  // The output's pixels were lost (cleared, made anew): the next placing draws it whole.
  void Forget() { output_stale_ = true; }
  // The picture goes at `placement` in an output of `out_w` x `out_h`. True when the whole
  // output is to be drawn: cleared around the picture, and every row of the picture.
  bool Place(int out_w, int out_h, const PagePlacement& placement);
  const PagePlacement& placement() const { return placed_; }

  // Draws the picture with `colours` (the palette in the output's format) into the rectangle
  // of the last placing, whose top-left pixel is `out`, rows `pitch_bytes` apart; gives the
  // runs of rows rewritten, none when nothing changed or there is nothing to draw.
  const std::vector<RowSpan>& Draw(const std::array<uint32_t, 16>& colours, uint32_t* out,
                                   size_t pitch_bytes);

 private:
  std::vector<uint8_t> pixels_;
  int width_ = 0, height_ = 0;
  std::array<uint32_t, 16> rgb_{};

  PageScaler scaler_;
  bool output_stale_ = true;
  int out_w_ = -1, out_h_ = -1;
  PagePlacement placed_;
  int placed_w_ = -1, placed_h_ = -1;  // the picture's size when it was placed
  std::vector<RowSpan> none_;
};

}  // namespace quafflin
