/*
 * Keeps a copy of the program's picture and draws it through a scaler that rewrites only changed
 * rows; after Take brings a new size, Place must run before Draw, since the scaler still has the
 * old geometry.
 */
#include "machine/shown_page.h"

namespace quafflin {

void ShownPage::Take(const ShownPicture& shown) {
  rgb_ = shown.rgb;
  if (shown.pixels != nullptr && shown.width > 0 && shown.height > 0) {
    width_ = shown.width;
    height_ = shown.height;
    pixels_.assign(shown.pixels, shown.pixels + static_cast<size_t>(width_) * height_);
  } else {
    pixels_.clear();
    width_ = height_ = 0;
  }
}

bool ShownPage::Place(int out_w, int out_h, const PagePlacement& placement) {
  const bool whole = output_stale_ || out_w != out_w_ || out_h != out_h_ || !(placement == placed_) ||
                     width_ != placed_w_ || height_ != placed_h_;
  if (whole) {
    output_stale_ = false;
    out_w_ = out_w;
    out_h_ = out_h;
    placed_ = placement;
    placed_w_ = width_;
    placed_h_ = height_;
    scaler_.Place(width_, height_, placement);
    // Place returns true here so that the caller clears the output; the scaler must then draw
    // every row again, even those the picture did not change.
    scaler_.Forget();
  }
  return whole;
}

const std::vector<RowSpan>& ShownPage::Draw(const std::array<uint32_t, 16>& colours, uint32_t* out,
                                            size_t pitch_bytes) {
  if (Empty() || placed_.width <= 0 || placed_.height <= 0) return none_;
  return scaler_.Draw(pixels_.data(), colours, out, pitch_bytes);
}

}  // namespace quafflin
