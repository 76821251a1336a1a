#include "machine/placement.h"

#include <algorithm>

namespace quafflin {
namespace {

// The smallest whole factor that makes `page` at least `target`, within the cap.
int Prescale(int target, int page, int max_side) {
  int factor = std::max(1, (target + page - 1) / page);
  if (max_side > 0) factor = std::max(1, std::min(factor, max_side / page));
  return factor;
}

}  // namespace

PagePlacement PlacePage(int output_width, int output_height, int page_width, int page_height,
                        int max_texture_side) {
  PagePlacement p;
  if (output_width <= 0 || output_height <= 0 || page_width <= 0 || page_height <= 0) return p;
  // 64-bit products: a 4:3 rectangle, rounded to the nearest pixel, as large as fits.
  const long long w = output_width;
  const long long h = output_height;
  if (w * 3 >= h * 4) {
    p.height = output_height;
    p.width = static_cast<int>((h * 4 + 1) / 3);
  } else {
    p.width = output_width;
    p.height = static_cast<int>((w * 3 + 2) / 4);
  }
  p.x = (output_width - p.width) / 2;
  p.y = (output_height - p.height) / 2;
  p.prescale_x = Prescale(p.width, page_width, max_texture_side);
  p.prescale_y = Prescale(p.height, page_height, max_texture_side);
  return p;
}

WindowSize DefaultWindowSize(int usable_width, int usable_height) {
  constexpr int kBaseW = 640, kBaseH = 480;
  if (usable_width <= 0 || usable_height <= 0) return {kBaseW, kBaseH};
  const int factor = std::min(usable_width / kBaseW, usable_height / kBaseH);
  if (factor >= 1) return {kBaseW * factor, kBaseH * factor};
  // Smaller than the page: as large as fits at 4:3.
  const long long w = usable_width;
  const long long h = usable_height;
  if (w * 3 >= h * 4) return {std::max(1, static_cast<int>(h * 4 / 3)), usable_height};
  return {usable_width, std::max(1, static_cast<int>(w * 3 / 4))};
}

}  // namespace quafflin
