// Circles, ellipses and arcs: the walked octant and its mirror images, the scale on one
// axis, each mode's default aspect, arcs by position, radius lines of negative angles, and
// the errors.
#include "display/circle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "display/raster.h"
#include "display/screen.h"
#include "display/trace.h"
#include "tests/display/draw_test_support.h"
#include "tests/support/sim_fixture.h"

namespace quafflin {
namespace {

using Offsets = std::set<std::pair<int, int>>;  // (horizontal, vertical) from the centre

// Radians in one degree, so 90 * kDeg is a quarter turn.
constexpr float kDeg = 2.0f * 3.1415927f / 360.0f;
constexpr int kC = 60;  // centre of the test page

// Gives the angle already wrapped as an optional, because the circle calls treat an absent angle,
// written {}, differently from a given angle of 0.
std::optional<double> Deg(double degrees) { return degrees * kDeg; }

// Collects each pixel that is not colour 0, so the page behind the outline has to be colour 0.
// Rows count downwards, which makes a negative vertical offset a pixel above the centre.
Offsets LitAround(const Page& page, int cx, int cy) {
  Offsets lit;
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      if (page.At(x, y) != 0) lit.emplace(x - cx, y - cy);
    }
  }
  return lit;
}

// The outline's offsets, drawn by the core on a page of its own.
Offsets Outline(double radius, std::optional<double> start, std::optional<double> end,
                std::optional<double> aspect, int default_scale = 256) {
  // 121 pixels each way with the centre at 60 leaves room for offsets from -60 to 60; a test with
  // a larger half-width or half-height needs a larger kC.
  Page page(2 * kC + 1, 2 * kC + 1);
  DrawCircle(page, kC, kC, MakeCircleShape(radius, start, end, aspect, default_scale), 15);
  return LitAround(page, kC, kC);
}

// Redraws the offsets as text for failure messages, cropped to the lit pixels plus a margin of one
// on each side.
std::string Show(const Offsets& lit) {
  Page page(2 * kC + 1, 2 * kC + 1);
  for (auto [h, v] : lit) page.At(kC + h, kC + v) = 15;
  int x0 = 2 * kC, x1 = 0, y0 = 2 * kC, y1 = 0;
  for (auto [h, v] : lit) {
    x0 = std::min(x0, kC + h), x1 = std::max(x1, kC + h);
    y0 = std::min(y0, kC + v), y1 = std::max(y1, kC + v);
  }
  return "\n" + PageArt(page, x0 - 1, y0 - 1, x1 + 1, y1 + 1);
}

// Scales v by f/256 and rounds to the nearest whole number. With f = 187, 10 gives (1870 + 128) /
// 256 = 7 and 16 gives 3120 / 256 = 12; with f = 256, v comes back unchanged. Expects v of zero or
// more, since integer division truncates towards zero.
int S(int f, int v) { return (f * v + 128) / 256; }

// The octant of radius 10 worked through by hand: x = 0..7 with y stepping 10, 10, 10, 10,
// 9, 9, 8, 7.
Offsets RadiusTen(int vertical_scale) {
  const std::vector<std::pair<int, int>> octant = {{0, 10}, {1, 10}, {2, 10}, {3, 10},
                                                   {4, 9},  {5, 9},  {6, 8},  {7, 7}};
  Offsets want;
  for (auto [x, y] : octant) {
    // Swapping x and y gives the neighbouring octant, and the four sign pairs carry both into
    // every quadrant. The scale is applied after the swap and only to the vertical offset: at 187,
    // (0, 10) becomes (0, 7) while (10, 0) keeps its width. Points that coincide, such as (7, 7)
    // and its swap, merge in the set.
    for (auto [h, v] : {std::pair{x, y}, {y, x}}) {
      for (int sh : {-1, 1}) {
        for (int sv : {-1, 1}) want.emplace(sh * h, sv * S(vertical_scale, v));
      }
    }
  }
  return want;
}

TEST(Circle, RadiusTenInBothModes) {
  EXPECT_EQ(Outline(10, {}, {}, {}, 256), RadiusTen(256)) << Show(Outline(10, {}, {}, {}, 256));
  EXPECT_EQ(Outline(10, {}, {}, {}, 187), RadiusTen(187)) << Show(Outline(10, {}, {}, {}, 187));
}

// 0.4 rounds to radius 0, and then neither the arc's ends nor the aspect may remove the centre
// pixel.
TEST(Circle, RadiusZeroIsTheCentre) {
  EXPECT_EQ(Outline(0, {}, {}, {}, 187), (Offsets{{0, 0}}));
  EXPECT_EQ(Outline(0.4, Deg(90), Deg(180), 2.0), (Offsets{{0, 0}}));
}

struct ExtentCase {
  double radius;
  std::optional<double> aspect;
  int default_scale;
  int half_width, half_height;
};

// An aspect above 1 keeps the radius as the height and narrows the width, so 30 at 2.0 is 15 by
// 30; a smaller one keeps the width, so 8 at 0.5 is 8 by 4. A given aspect overrides the default
// scale, as 20 at 1.0 shows. Halves round to the even number: 10.5 gives 10 and 11.5 gives 12.
TEST(Circle, RadiiOnEachAxis) {
  const std::vector<ExtentCase> cases = {
      {10, {}, 187, 10, 7},   {16, {}, 187, 16, 12},  {16, {}, 256, 16, 16},
      {30, 2.0, 187, 15, 30}, {8, 0.5, 256, 8, 4},    {10.5, {}, 256, 10, 10},
      {11.5, {}, 256, 12, 12}, {20, 1.0, 187, 20, 20}, {40, 0.25, 187, 40, 10},
  };
  for (const auto& c : cases) {
    const Offsets lit = Outline(c.radius, {}, {}, c.aspect, c.default_scale);
    int w = 0, h = 0;
    for (auto [x, y] : lit) w = std::max(w, std::abs(x)), h = std::max(h, std::abs(y));
    EXPECT_EQ(w, c.half_width) << "radius " << c.radius << Show(lit);
    EXPECT_EQ(h, c.half_height) << "radius " << c.radius << Show(lit);
    // The ends of both axes are on the outline.
    for (auto p : {std::pair{w, 0}, {-w, 0}, {0, h}, {0, -h}}) {
      EXPECT_EQ(lit.count(p), 1u) << "radius " << c.radius << " " << p.first << "," << p.second;
    }
  }
}

// L is the number of steps in one octant, the radius over the square root of two, rounded. Radius
// 10 has L = 7, so 90 degrees is position 14 and 360 is position 56, not wrapped back to 0. The
// sign of an angle does not change its position.
TEST(Circle, PositionsOfTheAxes) {
  for (int r : {1, 5, 8, 10, 16, 30, 100}) {
    const int L = static_cast<int>(std::nearbyint(static_cast<float>(r) * 0.70710677f));
    EXPECT_EQ(ArcPosition(0, r), 0) << r;
    EXPECT_EQ(ArcPosition(90 * kDeg, r), 2 * L) << r;
    EXPECT_EQ(ArcPosition(180 * kDeg, r), 4 * L) << r;
    EXPECT_EQ(ArcPosition(270 * kDeg, r), 6 * L) << r;
    EXPECT_EQ(ArcPosition(360 * kDeg, r), 8 * L) << r;
    EXPECT_EQ(ArcPosition(-90 * kDeg, r), 2 * L) << r;
  }
}

TEST(Circle, TheAspectTwoDome) {
  const Offsets dome = Outline(30, 0.0, Deg(180), 2.0);
  for (auto [h, v] : dome) EXPECT_LE(v, 0) << h << "," << v << Show(dome);
  Offsets on_axis;
  for (auto [h, v] : dome) {
    if (v == 0) on_axis.emplace(h, v);
  }
  // Only the two ends of the arc may touch the centre row; a further pixel there would be an
  // outline row flattened onto the axis.
  EXPECT_EQ(on_axis, (Offsets{{-15, 0}, {15, 0}})) << Show(dome);
  EXPECT_EQ(dome.count({0, -30}), 1u) << Show(dome);
}

TEST(Circle, AnArcWhoseEndComesBeforeItsStartRunsThroughAngleZero) {
  // Start 130, end 50 degrees: through the bottom, open at the top.
  const Offsets bottom = Outline(8, Deg(130), Deg(50), 0.5);
  EXPECT_EQ(bottom.count({0, 4}), 1u) << Show(bottom);
  EXPECT_EQ(bottom.count({8, 0}), 1u) << Show(bottom);
  EXPECT_EQ(bottom.count({-8, 0}), 1u) << Show(bottom);
  for (auto [h, v] : bottom) {
    // The open part spans 50 to 130 degrees, whose ends lie about 8 * cos 50 = 5 pixels to either
    // side, so nothing above the centre may be lit within 4.
    EXPECT_FALSE(v < 0 && std::abs(h) <= 4) << h << "," << v << Show(bottom);
  }
  // With the other arc it makes the whole ellipse.
  Offsets both = Outline(8, Deg(50), Deg(130), 0.5);
  both.insert(bottom.begin(), bottom.end());
  EXPECT_EQ(both, Outline(8, {}, {}, 0.5));

  // Start 270, end 90: the right half; start 90, end 270: the left half.
  for (auto [h, v] : Outline(16, Deg(270), Deg(90), {}, 187)) EXPECT_GE(h, 0) << h << "," << v;
  for (auto [h, v] : Outline(16, Deg(90), Deg(270), {}, 187)) EXPECT_LE(h, 0) << h << "," << v;
}

// Equal ends mean a single point, not a full turn; the whole circle comes from leaving both ends
// out.
TEST(Circle, StartEqualToEndKeepsOnlyThatPosition) {
  EXPECT_EQ(Outline(10, Deg(90), Deg(90), {}), (Offsets{{0, -10}}));
  EXPECT_EQ(Outline(10, 0.0, 0.0, {}), (Offsets{{10, 0}}));
  EXPECT_EQ(Outline(10, Deg(180), Deg(180), {}, 187), (Offsets{{-10, 0}}));
}

TEST(Circle, QuartersMakeTheWhole) {
  for (int scale : {187, 256}) {
    for (int r : {5, 10, 12, 15, 16, 30}) {
      Offsets quarters;
      for (int q = 0; q < 4; ++q) {
        // Both end positions belong to an arc, so neighbouring quarters share a pixel and the
        // union has no gaps. The last quarter ends at 360 degrees, which has to stay the position
        // after 270 instead of becoming 0.
        const Offsets part = Outline(r, Deg(90 * q), Deg(90 * q + 90), {}, scale);
        quarters.insert(part.begin(), part.end());
      }
      EXPECT_EQ(quarters, Outline(r, {}, {}, {}, scale)) << "radius " << r << " f " << scale;
    }
  }
}

// A minus sign asks for a line from the centre to that end of the arc; the arc itself runs as if
// the angle were positive. The lines count from k = 0, so the centre is lit too.
TEST(Circle, NegativeAnglesDrawRadiusLines) {
  Offsets want = Outline(10, Deg(90), Deg(180), {});
  for (int k = 0; k <= 10; ++k) {
    want.emplace(0, -k);  // centre to the top
    want.emplace(-k, 0);  // centre to the left end
  }
  const Offsets got = Outline(10, Deg(-90), Deg(-180), {});
  EXPECT_EQ(got, want) << Show(got);
  // One negative end only.
  Offsets one = Outline(10, Deg(90), Deg(180), {});
  for (int k = 0; k <= 10; ++k) one.emplace(-k, 0);
  EXPECT_EQ(Outline(10, Deg(90), Deg(-180), {}), one);
}

class CircleTest : public SimTest {};

TEST_F(CircleTest, EachModesDefaultAspect) {
  for (auto [mode, aspect] : {std::pair{Mode640x350, 187.0 / 256.0}, {Mode640x480, 1.0}}) {
    SetScreenMode(mode, 0, 0);
    DrawCircle(100, 100, 16, 15);
    DrawCircle(300, 100, 16, 15, {}, {}, aspect);
    const Page& page = sys.screen.pages[0];
    // The top of radius 16 is at 16 * 187 / 256, rounded to 12, in the 350-line mode and at 16 in
    // the 480-line mode.
    EXPECT_EQ(LitAround(page, 100, 100).count({0, mode == Mode640x350 ? -12 : -16}), 1u);
    Offsets left, right;
    // The second circle's centre is 200 to the right, so its offsets run from 184 to 216 and the
    // first's from -16 to 16; 100 separates them cleanly.
    for (auto [h, v] : LitAround(page, 100, 100)) (h < 100 ? left : right).emplace(h, v);
    Offsets shifted;
    for (auto [h, v] : right) shifted.emplace(h - 200, v);
    EXPECT_EQ(left, shifted) << ModeName(mode);
  }
}

TEST_F(CircleTest, LeavesThePenOnTheCentreAndTakesTheColour) {
  SetScreenMode(Mode640x350, 0, 0);
  // Disturbs the fraction of the pen's position, so that the check for 128 below proves the circle
  // sets it again.
  sys.screen.draw.pen_x_fix += 99;
  DrawCircle(700.5, 20, 5, 30);  // off the page: nothing drawn, the state still moves
  EXPECT_EQ(PenX(), 700);
  EXPECT_EQ(PenY(), 20);
  EXPECT_EQ(sys.screen.draw.pen_x_fix & 255, 128);
  // Colour 30 ends up as 15, the highest one; keeping just its low four bits would have given 14.
  EXPECT_EQ(sys.screen.draw.draw_colour, 15);
  DrawCircle(60, 160, 16, 4, 0.0, Deg(180));
  EXPECT_EQ(sys.screen.draw.draw_colour, 4);
  EXPECT_EQ(sys.screen.pages[0].At(76, 160), 4);
}

// An empty error marks a call that has to succeed.
struct ErrorCase {
  const char* what;
  double radius;
  std::optional<double> start, end, aspect;
  const char* error;
};

TEST_F(CircleTest, BadArgumentsStopTheProgram) {
  SetScreenMode(Mode640x480, 0, 0);
  // Range checks follow rounding: 32767.4 becomes 32767 and passes, and -0.4 becomes 0 and is not
  // negative. 6.2832 lies just past 2 pi, while a full turn of either sign is still accepted.
  const std::vector<ErrorCase> cases = {
      {"negative radius", -1, {}, {}, {}, "Illegal function call"},
      {"radius above 32767", 32768, {}, {}, {}, "Overflow"},
      {"start beyond 2 pi", 10, 6.2832, {}, {}, "Illegal function call"},
      {"end beyond -2 pi", 10, {}, -6.2832, {}, "Illegal function call"},
      {"aspect zero", 10, {}, {}, 0.0, "Illegal function call"},
      {"aspect negative", 10, {}, {}, -2.0, "Illegal function call"},
      {"full turn", 10, 0.0, Deg(360), {}, ""},
      {"minus a full turn", 10, Deg(-360), {}, {}, ""},
      {"the largest radius", 32767.4, {}, {}, {}, ""},
      {"a radius rounding to zero", -0.4, {}, {}, {}, ""},
  };
  for (const auto& c : cases) {
    // Set afresh for each case, because a call that succeeds moves the pen and changes the colour.
    // The values differ from the circle's own colour 5 and centre (320, 240), so finding them
    // intact after an error shows that the arguments were checked before any state changed.
    sys.screen.draw.draw_colour = 9;
    SetPenPixel(1, 2);
    EXPECT_EQ(ErrorOf([&] { DrawCircle(320, 240, c.radius, 5, c.start, c.end, c.aspect); }),
              c.error)
        << c.what;
    if (*c.error != '\0') {
      EXPECT_EQ(sys.screen.draw.draw_colour, 9) << c.what;
      EXPECT_EQ(PenX(), 1) << c.what;
    }
  }
}

}  // namespace
}  // namespace quafflin
