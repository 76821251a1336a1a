#include "display/paint.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "display/screen.h"
#include "display/display_state.h"

namespace quafflin {
namespace {

// A pixel waiting to start a run, with the run it was found from. `dir` is the row step from
// the parent to the seed (0 for the start).
struct Seed {
  int x;
  int y;
  int parent_left;
  int parent_right;
  int dir;
};

bool AnyDiffers(const uint8_t* p, int n, uint8_t colour) {
  for (int i = 0; i < n; ++i) {
    if (p[i] != colour) return true;
  }
  return false;
}

class Filler {
 public:
  Filler(Page& page, uint8_t paint, uint8_t border)
      : page_(page), paint_(paint), border_(border) {}

  void Run(int x, int y) {
    seeds_.reserve(64);
    seeds_.push_back(Seed{x, y, x, x, 0});
    while (!seeds_.empty()) {
      const Seed s = seeds_.back();
      seeds_.pop_back();
      Expand(s);
    }
  }

 private:
  void Expand(const Seed& s) {
    uint8_t* row = page_.Row(s.y);
    // With paint equal to border a seed can have been painted over since it was found; the
    // run that did so has already searched its neighbours.
    if (row[s.x] == border_) return;
    int left = s.x;
    while (left > 0 && row[left - 1] != border_) --left;
    int right = page_.width - 1;
    if (const void* hit = std::memchr(row + s.x + 1, border_, page_.width - 1 - s.x)) {
      right = static_cast<int>(static_cast<const uint8_t*>(hit) - row) - 1;
    }
    const int n = right - left + 1;
    const bool start = s.dir == 0;
    const bool fresh = AnyDiffers(row + left, n, paint_);
    if (!fresh && !start) return;
    if (fresh) std::memset(row + left, paint_, static_cast<size_t>(n));
    if (start) {
      Search(s.y - 1, left, right, left, right, -1);
      Search(s.y + 1, left, right, left, right, +1);
      return;
    }
    // The far side across the whole run; on the parent's row only where the run overhangs
    // the parent, since under the parent lies the parent itself, painted already.
    Search(s.y + s.dir, left, right, left, right, s.dir);
    Search(s.y - s.dir, left, s.parent_left - 1, left, right, -s.dir);
    Search(s.y - s.dir, s.parent_right + 1, right, left, right, -s.dir);
  }

  // Seeds one run for each stretch of non-border pixels of row y between from and to.
  void Search(int y, int from, int to, int left, int right, int dir) {
    if (y < 0 || y >= page_.height || from > to) return;
    const uint8_t* row = page_.Row(y);
    int i = from;
    while (i <= to) {
      while (i <= to && row[i] == border_) ++i;
      if (i > to) return;
      seeds_.push_back(Seed{i, y, left, right, dir});
      const void* hit = std::memchr(row + i, border_, static_cast<size_t>(to - i + 1));
      if (hit == nullptr) return;
      i = static_cast<int>(static_cast<const uint8_t*>(hit) - row);
    }
  }

  Page& page_;
  const uint8_t paint_;
  const uint8_t border_;
  std::vector<Seed> seeds_;
};

}  // namespace

void PaintRegion(Page& page, int x, int y, int paint_colour, int border_colour) {
  if (!page.Contains(x, y)) return;
  const auto border = static_cast<uint8_t>(border_colour);
  if (page.At(x, y) == border) return;
  Filler(page, static_cast<uint8_t>(paint_colour), border).Run(x, y);
}

void PaintRegion(double x, double y, long long paint_colour, long long border_colour) {
  const int ix = RoundCoord(x), iy = RoundCoord(y);
  const int paint = ReduceColour(paint_colour);
  const int border = ReduceColour(border_colour);
  SetPenPixel(ix, iy);
  Page& page = ActivePage();
  if (!page.Contains(ix, iy)) return;
  Display().screen.draw.draw_colour = paint;
  PaintRegion(page, ix, iy, paint, border);
  TouchActivePage();
}

}  // namespace quafflin
