/*
 * Turns a radius, angles and an aspect into a CircleShape, then walks one octant and plots eight
 * mirrored points per step. Angles become integer positions once, before the walk, so choosing the
 * points of an arc needs only comparisons. The arguments are checked before the drawing colour,
 * the page or the pen changes.
 */
#include "display/circle.h"

#include <cmath>

#include "display/errors.h"
#include "display/raster.h"
#include "display/screen.h"
#include "display/display_state.h"

namespace quafflin {
namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kFourOverPi = 1.2732395f;
constexpr float kHalfRootTwo = 0.70710677f;

// L, the length of one octant in positions.
int OctantLength(int radius) {
  return static_cast<int>(std::nearbyint(static_cast<float>(radius) * kHalfRootTwo));
}

// Scales the size and puts the sign back, so opposite offsets stay mirrored. With f = 128, 3 gives
// 2 and -3 gives -2, while shifting -3 directly would give -1.
int ScaleSigned(int f, int v) { return v >= 0 ? ScaleOffset(f, v) : -ScaleOffset(f, -v); }

// Single precision throughout, as the positions are defined.
float SinF(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
float CosF(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }

}  // namespace

// k is the octant and base the nearest even multiple of L, an end of an axis; even octants count
// up from it and odd ones count down to it. At 60 degrees and radius 20, L = 14, k = 1, base = 28
// and the cosine gives 10, so the position is 18.
int ArcPosition(float angle, int radius) {
  const float a = std::fabs(angle);
  const int k = static_cast<int>(std::floor(a * kFourOverPi));
  const int base = OctantLength(radius) * ((k + 1) & ~1);
  // Octants next to the horizontal axis measure the vertical offset, hence the sine; k reaches 8
  // at a full turn.
  const bool by_sine = k == 0 || k == 3 || k == 4 || k == 7 || k == 8;
  const float t = std::fabs(by_sine ? SinF(a) : CosF(a));
  const float along = t * static_cast<float>(radius);
  const float p = k % 2 == 0 ? static_cast<float>(base) + along : static_cast<float>(base) - along;
  return static_cast<int>(std::nearbyint(p));
}

CircleShape MakeCircleShape(double radius, std::optional<double> start_angle,
                            std::optional<double> end_angle, std::optional<double> aspect,
                            int default_scale) {
  // NaN would fail both range comparisons below and reach the cast to int.
  if (std::isnan(radius)) IllegalFunctionCall();
  const double r = std::nearbyint(radius);
  if (r > 32767) RaiseOverflow();
  if (r < 0) IllegalFunctionCall();

  CircleShape shape;
  shape.radius = static_cast<int>(r);
  shape.scale = default_scale;
  if (aspect) {
    const double a = *aspect;
    if (!(a > 0)) IllegalFunctionCall();
    shape.scale_vertical = a <= 1;
    // Dividing for aspects above 1 keeps f within 256: aspect 2 gives 128 on the horizontal axis,
    // and the radius is then the vertical one.
    shape.scale = static_cast<int>(std::nearbyint(a <= 1 ? 256 * a : 256 / a));
  }

  auto position = [&](double angle, bool& line) {
    const float theta = static_cast<float>(angle);
    // Written as a negated test so that NaN is refused too.
    if (!(std::fabs(theta) <= kTwoPi)) IllegalFunctionCall();
    line = theta < 0;
    return ArcPosition(theta, shape.radius);
  };
  if (start_angle || end_angle) {
    shape.arc = true;
    if (start_angle) shape.start_position = position(*start_angle, shape.start_line);
    if (end_angle) shape.end_position = position(*end_angle, shape.end_line);
  }
  return shape;
}

void DrawCircle(Page& page, int cx, int cy, const CircleShape& shape, int colour) {
  const int r = shape.radius;
  const int L = OctantLength(r);
  const int s = shape.start_position;
  const int e = shape.end_position;
  bool start_line = shape.arc && shape.start_line;
  bool end_line = shape.arc && shape.end_line;

  auto plot = [&](int h, int v, int position) {
    if (shape.scale_vertical) {
      v = ScaleSigned(shape.scale, v);
    } else {
      h = ScaleSigned(shape.scale, h);
    }
    if (shape.arc) {
      // When the end lies before the start, the arc runs through the right end of the axis. From
      // 270 to 90 degrees at radius 10 (L = 7), s = 42 and e = 14, which keeps 42..56 and 0..14.
      const bool kept = e >= s ? (s <= position && position <= e) : (position <= e || position >= s);
      if (!kept) return;
      // A negative angle joins its end to the centre, once, in place of the first point there.
      bool line = false;
      if (start_line && position == s) {
        // Cleared because several plotted points can share a position: at x = 0 two of the calls
        // below give 2L.
        start_line = false;
        line = true;
      }
      if (end_line && position == e) {
        end_line = false;
        line = true;
      }
      if (line) {
        DrawLine(page, cx, cy, int64_t{cx} + h, int64_t{cy} + v, colour);
        return;
      }
    }
    SetPixel(page, cx + h, cy + v, colour);
  };

  int x = 0;
  int y = r;
  int d = 1 - r;
  for (;;) {
    // The first four octants run counter-clockwise from an axis and count up, the last four run
    // clockwise and count down. The right end is offered both as 0 and as 8L, so arcs that start
    // at 0 or end at a full turn include it.
    plot(+y, -x, x);
    plot(-x, -y, 2 * L + x);
    plot(-y, +x, 4 * L + x);
    plot(+x, +y, 6 * L + x);
    plot(+x, -y, 2 * L - x);
    plot(-y, -x, 4 * L - x);
    plot(-x, +y, 6 * L - x);
    plot(+y, +x, 8 * L - x);
    // Tested after plotting, so radius 0 still plots its centre.
    if (x >= y) break;
    if (d >= 0) {
      // This term needs y as it was before the step inward.
      d += 2 - 2 * y;
      --y;
    }
    d += 2 * x + 3;
    ++x;
  }
}

void DrawCircle(double x, double y, double radius, long long colour,
                std::optional<double> start_angle, std::optional<double> end_angle,
                std::optional<double> aspect) {
  const int cx = RoundCoord(x), cy = RoundCoord(y);
  auto& d = Display().screen;
  const int default_scale = d.mode == Mode640x350 ? 187 : 256;
  const CircleShape shape = MakeCircleShape(radius, start_angle, end_angle, aspect, default_scale);
  const int c = ReduceColour(colour);
  d.draw.draw_colour = c;
  DrawCircle(ActivePage(), cx, cy, shape, c);
  SetPenPixel(cx, cy);
  TouchActivePage();
}

}  // namespace quafflin
