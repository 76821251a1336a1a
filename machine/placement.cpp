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

int OverscanMargin(int side) { return side <= 0 ? 0 : (side * 5 + 99) / 100; }

ScreenLayout PlaceWithCard(int output_width, int output_height, int page_width, int page_height,
                           const CardShapes& card, bool shown, int max_texture_side) {
  ScreenLayout best;
  best.page = PlacePage(output_width, output_height, page_width, page_height, max_texture_side);
  if (!shown) return best;
  const PagePlacement alone = best.page;
  const int mx = OverscanMargin(output_width);
  const int my = OverscanMargin(output_height);
  const int gap = std::max(4, std::min(mx, my) / 2);
  const ScreenRect full{alone.x, alone.y, alone.width, alone.height};
  bool found = false;
  bool found_full = false;
  long long best_area = -1;
  for (const bool lying : {false, true}) {
    const WindowSize size = lying ? card.lying : card.standing;
    if (size.width <= 0 || size.height <= 0) continue;
    if (size.width > output_width - 2 * mx || size.height > output_height - 2 * my) continue;
    ScreenLayout c;
    c.lying = lying;
    // Standing at the right, its middle at the screen's; lying at the bottom, in the middle.
    if (lying) {
      c.card = {(output_width - size.width) / 2, output_height - my - size.height, size.width, size.height};
    } else {
      c.card = {output_width - mx - size.width, (output_height - size.height) / 2, size.width, size.height};
    }
    const bool keeps_full = !c.card.Overlaps(full);
    if (keeps_full) {
      c.page = alone;
    } else {
      // The picture in what the card leaves, as large as fits there and centred in it.
      const int room_w = lying ? output_width : c.card.x - gap;
      const int room_h = lying ? c.card.y - gap : output_height;
      if (room_w <= 0 || room_h <= 0) continue;
      c.page = PlacePage(room_w, room_h, page_width, page_height, max_texture_side);
    }
    const long long area = static_cast<long long>(c.page.width) * c.page.height;
    // A card beside the untouched picture is best; then the largest picture.
    if (!found || (keeps_full && !found_full) || (keeps_full == found_full && area > best_area)) {
      best = c;
      best_area = area;
      found = true;
      found_full = keeps_full;
    }
  }
  return best;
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
