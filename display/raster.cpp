#include "display/raster.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "display/errors.h"
#include "display/screen.h"
#include "display/display_state.h"

namespace quafflin {
namespace {

// Wide enough for the products of the clipping sums: a pen far off the page still clips
// exactly.
using Wide = __int128;

Wide FloorDiv(Wide a, Wide b) {  // b > 0
  Wide q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}
Wide CeilDiv(Wide a, Wide b) { return -FloorDiv(-a, b); }

void PlotClipped(Page& page, int64_t x, int64_t y, int colour) {
  if (x >= 0 && y >= 0 && x < page.width && y < page.height) {
    page.At(static_cast<int>(x), static_cast<int>(y)) = static_cast<uint8_t>(colour);
  }
}

// Cuts a line to the steps whose pixels lie on the page: on return `first` and `last` are
// the first and last such step (false when there is none), and `m` and `rem` the minor
// offset and remainder at `first`. Pixel j lies j along the major axis and m(j) =
// floor((4*minor*j + 3*major) / (4*major)) along the minor one; a is the major coordinate,
// b the minor one.
bool ClipSteps(const Page& page, bool x_major, int64_t a1, int64_t b1, int64_t sa, int64_t sb,
               int64_t major, int64_t minor, int64_t& first, int64_t& last, int64_t& m,
               int64_t& rem) {
  const int64_t a_last = (x_major ? page.width : page.height) - 1;
  const int64_t b_last = (x_major ? page.height : page.width) - 1;
  Wide lo = 0;
  Wide hi = major;
  if (sa > 0) {
    lo = std::max<Wide>(lo, -Wide{a1});
    hi = std::min<Wide>(hi, Wide{a_last} - a1);
  } else {
    lo = std::max<Wide>(lo, Wide{a1} - a_last);
    hi = std::min<Wide>(hi, Wide{a1});
  }
  // m(j) never decreases, so the steps keeping b on the page form one range.
  const Wide m_lo = sb > 0 ? -Wide{b1} : Wide{b1} - b_last;
  const Wide m_hi = sb > 0 ? Wide{b_last} - b1 : Wide{b1};
  const Wide den = Wide{4} * major;
  const Wide step = Wide{4} * minor;
  if (minor == 0) {
    if (m_lo > 0 || m_hi < 0) return false;
  } else {
    lo = std::max(lo, CeilDiv(den * m_lo - 3 * Wide{major}, step));
    hi = std::min(hi, CeilDiv(den * (m_hi + 1) - 3 * Wide{major}, step) - 1);
  }
  if (lo > hi) return false;
  const Wide num = step * lo + 3 * Wide{major};
  first = static_cast<int64_t>(lo);
  last = static_cast<int64_t>(hi);
  m = static_cast<int64_t>(num / den);
  rem = static_cast<int64_t>(num % den);
  return true;
}

}  // namespace

void DrawLine(Page& page, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int colour) {
  if (page.width <= 0 || page.height <= 0) return;
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int64_t dx = x2 - x1;
  const int64_t dy = y2 >= y1 ? y2 - y1 : y1 - y2;
  const int64_t sy = y2 >= y1 ? 1 : -1;
  const bool x_major = dy < dx;
  const int64_t major = x_major ? dx : dy;
  const int64_t minor = x_major ? dy : dx;
  if (major == 0) {
    PlotClipped(page, x1, y1, colour);
    return;
  }

  // Pixel j (0..major) lies j along the major axis (a) and m(j) = floor((4*minor*j +
  // 3*major) / (4*major)) along the minor one (b); stepping keeps the remainder.
  const int64_t a1 = x_major ? x1 : y1;
  const int64_t b1 = x_major ? y1 : x1;
  const int64_t sa = x_major ? 1 : sy;
  const int64_t sb = x_major ? sy : 1;
  int64_t first = 0, last = major, m = 0, rem = 3 * major;
  const int64_t step = 4 * minor;
  const int64_t den = 4 * major;
  const bool on_page = x1 >= 0 && x2 < page.width && std::min(y1, y2) >= 0 &&
                       std::max(y1, y2) < page.height;
  if (!on_page && !ClipSteps(page, x_major, a1, b1, sa, sb, major, minor, first, last, m, rem)) {
    return;
  }
  const uint8_t ink = static_cast<uint8_t>(colour);
  for (int64_t j = first; j <= last; ++j) {
    const int a = static_cast<int>(a1 + sa * j);
    const int b = static_cast<int>(b1 + sb * m);
    if (x_major) {
      page.At(a, b) = ink;
    } else {
      page.At(b, a) = ink;
    }
    rem += step;
    if (rem >= den) {  // minor <= major, so at most one minor step per pixel
      rem -= den;
      ++m;
    }
  }
}

void DrawBox(Page& page, int x1, int y1, int x2, int y2, int colour) {
  DrawLine(page, x1, y1, x2, y1, colour);
  DrawLine(page, x2, y1, x2, y2, colour);
  DrawLine(page, x2, y2, x1, y2, colour);
  DrawLine(page, x1, y2, x1, y1, colour);
}

void FillBox(Page& page, int x1, int y1, int x2, int y2, int colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, page.width - 1);
  y2 = std::min(y2, page.height - 1);
  if (x1 > x2 || y1 > y2) return;
  const size_t count = static_cast<size_t>(x2 - x1 + 1);
  for (int y = y1; y <= y2; ++y) std::memset(page.Row(y) + x1, colour, count);
}

void SetPixel(Page& page, int x, int y, int colour) { PlotClipped(page, x, y, colour); }

BlockImage GetBlock(const Page& page, int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (!page.Contains(x1, y1) || !page.Contains(x2, y2)) IllegalFunctionCall();
  BlockImage image;
  image.width = x2 - x1 + 1;
  image.height = y2 - y1 + 1;
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    std::memcpy(image.pixels.data() + static_cast<size_t>(y) * image.width,
                page.Row(y1 + y) + x1, static_cast<size_t>(image.width));
  }
  return image;
}

void PutBlock(Page& page, int x, int y, const BlockImage& image, PutAction action) {
  const int64_t w = image.width;
  const int64_t h = image.height;
  // An image that was never captured has nothing to put.
  if (w <= 0 || h <= 0 || image.pixels.size() != static_cast<size_t>(w * h)) {
    IllegalFunctionCall();
  }
  if (x < 0 || y < 0 || x + w > page.width || y + h > page.height) IllegalFunctionCall();
  for (int64_t row = 0; row < h; ++row) {
    uint8_t* out = page.Row(static_cast<int>(y + row)) + x;
    const uint8_t* in = image.pixels.data() + row * w;
    switch (action) {
      case PutOr:
        for (int64_t i = 0; i < w; ++i) out[i] = static_cast<uint8_t>(out[i] | in[i]);
        break;
      case PutAnd:
        for (int64_t i = 0; i < w; ++i) out[i] = static_cast<uint8_t>(out[i] & in[i]);
        break;
      case PutInverse:
        for (int64_t i = 0; i < w; ++i) out[i] = static_cast<uint8_t>(~in[i] & 15);
        break;
      case PutReplace:
        std::memcpy(out, in, static_cast<size_t>(w));
        break;
      case PutXor:
        for (int64_t i = 0; i < w; ++i) out[i] = static_cast<uint8_t>(out[i] ^ in[i]);
        break;
      default:
        IllegalFunctionCall();
    }
  }
}

// --- the program's operations --------------------------------------------------------------

namespace {

// Lines and boxes on the active page: the coordinates rounded, the colour reduced and made
// the drawing colour, and the pen left on the second point.
template <typename Core>
void TwoPointOperation(Core core, double x1, double y1, double x2, double y2, long long colour) {
  const int ix1 = RoundCoord(x1), iy1 = RoundCoord(y1);
  const int ix2 = RoundCoord(x2), iy2 = RoundCoord(y2);
  const int c = ReduceColour(colour);
  Display().screen.draw.draw_colour = c;
  core(ActivePage(), ix1, iy1, ix2, iy2, c);
  SetPenPixel(ix2, iy2);
  TouchActivePage();
}

}  // namespace

void DrawLine(double x1, double y1, double x2, double y2, long long colour) {
  TwoPointOperation([](Page& p, int a, int b, int c, int d, int k) { DrawLine(p, a, b, c, d, k); },
                    x1, y1, x2, y2, colour);
}

void DrawBox(double x1, double y1, double x2, double y2, long long colour) {
  TwoPointOperation([](Page& p, int a, int b, int c, int d, int k) { DrawBox(p, a, b, c, d, k); },
                    x1, y1, x2, y2, colour);
}

void FillBox(double x1, double y1, double x2, double y2, long long colour) {
  TwoPointOperation([](Page& p, int a, int b, int c, int d, int k) { FillBox(p, a, b, c, d, k); },
                    x1, y1, x2, y2, colour);
}

void SetPixel(double x, double y, long long colour) {
  const int ix = RoundCoord(x), iy = RoundCoord(y);
  const int c = ReduceColour(colour);
  Display().screen.draw.draw_colour = c;
  SetPixel(ActivePage(), ix, iy, c);
  SetPenPixel(ix, iy);
  TouchActivePage();
}

BlockImage GetBlock(double x1, double y1, double x2, double y2) {
  const int ix1 = RoundCoord(x1), iy1 = RoundCoord(y1);
  const int ix2 = RoundCoord(x2), iy2 = RoundCoord(y2);
  BlockImage image = GetBlock(ActivePage(), ix1, iy1, ix2, iy2);
  SetPenPixel(ix2, iy2);
  return image;
}

void PutBlock(double x, double y, const BlockImage& image, PutAction action) {
  const int ix = RoundCoord(x), iy = RoundCoord(y);
  PutBlock(ActivePage(), ix, iy, image, action);
  SetPenPixel(ix, iy);
  TouchActivePage();
}

}  // namespace quafflin
