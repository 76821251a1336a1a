// Lines, boxes, filled boxes, pixels and image blocks: the exact pixels, the clipping, and
// where each operation leaves the shared pen and drawing colour.
#include "display/raster.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "display/screen.h"
#include "tests/display/draw_test_support.h"
#include "tests/support/sim_fixture.h"

namespace quafflin {
namespace {

// The line rule in its error-term form, written out independently of the stepping code.
std::vector<std::pair<int, int>> ReferenceLine(int x1, int y1, int x2, int y2) {
  // Working from the smaller x leaves y as the one coordinate that needs a sign, and makes a line
  // give the same pixels from either end. With equal x nothing is swapped, and sy sets the
  // direction along the column.
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int dx = x2 - x1;
  const int dy = std::abs(y2 - y1);
  const int sy = y2 >= y1 ? 1 : -1;
  // Equal lengths count as y-major. On a 45-degree line minor equals major, so the error starts at
  // 3 * major, stays there, and both coordinates advance at every step.
  const bool x_major = dy < dx;
  const int major = x_major ? dx : dy;
  const int minor = x_major ? dy : dx;
  std::vector<std::pair<int, int>> out;
  int x = x1, y = y1;
  // By step j the minor coordinate has moved floor((4 * j * minor + 3 * major) / (4 * major))
  // times. From 0,0 to 10,1 the error runs -6, -2, 2, so pixels 0 to 2 are on row 0 and pixel 3 is
  // on row 1.
  int e = 4 * minor - major;
  // The inclusive bound gives major + 1 pixels with both ends among them, so a line of zero length
  // still yields its one point.
  for (int j = 0; j <= major; ++j) {
    out.emplace_back(x, y);
    const bool minor_step = e >= 0;
    e += minor_step ? 4 * (minor - major) : 4 * minor;
    if (x_major) {
      ++x;
      if (minor_step) y += sy;
    } else {
      y += sy;
      if (minor_step) ++x;
    }
  }
  return out;
}

// Gathers the nonzero pixels as a set, so shapes compare without regard to colour. Colour 0 cannot
// be told from the background here, so tests that use this must draw in another colour.
std::set<std::pair<int, int>> Lit(const Page& page) {
  std::set<std::pair<int, int>> lit;
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      if (page.At(x, y) != 0) lit.emplace(x, y);
    }
  }
  return lit;
}

TEST(RasterLine, MinorStepComesAQuarterPixelEarly) {
  const std::string want = ArtOf({
      "###.........",
      "...########.",
  });
  Page forward(12, 2);
  DrawLine(forward, 0, 0, 10, 1, 15);
  EXPECT_EQ(PageArt(forward), want);
  // Applying the quarter-pixel rule from this end would change rows between x = 8 and x = 7
  // instead of between 2 and 3, so the ends have to be put in order before stepping.
  Page backward(12, 2);
  DrawLine(backward, 10, 1, 0, 0, 15);
  EXPECT_EQ(PageArt(backward), want);
}

TEST(RasterLine, ZeroLengthLineIsOnePixel) {
  Page page(8, 8);
  DrawLine(page, 5, 5, 5, 5, 9);
  EXPECT_EQ(Lit(page), (std::set<std::pair<int, int>>{{5, 5}}));
  EXPECT_EQ(page.At(5, 5), 9);
}

// Random lines, many of them reaching far past the page: the pixels drawn are exactly the
// pixels of the whole line that lie on the page, whichever end comes first.
TEST(RasterLine, ClippedLinesKeepTheirOnPagePixels) {
  // The fixed seed repeats the same 3000 lines on every run, so a failure can be reproduced.
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> coord(-60, 100);
  for (int n = 0; n < 3000; ++n) {
    const int x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
    std::set<std::pair<int, int>> want;
    for (auto [x, y] : ReferenceLine(x1, y1, x2, y2)) {
      // The reference walks the whole line and drops the outside pixels afterwards. A clip that
      // restarted the error term at the page edge would shift the row changes and show up here.
      if (x >= 0 && y >= 0 && x < 40 && y < 30) want.emplace(x, y);
    }
    Page page(40, 30);
    DrawLine(page, x1, y1, x2, y2, 1);
    ASSERT_EQ(Lit(page), want) << "line " << x1 << "," << y1 << " - " << x2 << "," << y2 << "\n"
                               << PageArt(page);
    Page reversed(40, 30);
    DrawLine(reversed, x2, y2, x1, y1, 1);
    ASSERT_EQ(Lit(reversed), want) << "reversed line " << x1 << "," << y1 << " - " << x2 << ","
                                   << y2;
  }
}

TEST(RasterLine, HugeLinesAreCutBeforeStepping) {
  // x-major: the single minor step lies where 4j + 3 * 2e6 reaches 4 * 2e6, at x = -500000.
  Page page(20, 10);
  DrawLine(page, -1000000, 3, 1000000, 4, 1);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(page.At(x, 4), 1) << x;
  // The row change lies far left of the page, so columns 0 to 19 are all on row 4. The count of 20
  // rules out stray pixels on other rows.
  EXPECT_EQ(Lit(page).size(), 20u) << PageArt(page);

  // A 45-degree line is y-major and exact: it crosses the page on its diagonal.
  Page diagonal(20, 10);
  DrawLine(diagonal, -999999999999LL, -999999999999LL, 999999999999LL, 999999999999LL, 1);
  std::set<std::pair<int, int>> want;
  // The page has 20 columns but 10 rows, so the diagonal leaves it after 9,9.
  for (int k = 0; k < 10; ++k) want.emplace(k, k);
  EXPECT_EQ(Lit(diagonal), want) << PageArt(diagonal);

  // Entirely off the page: nothing, however long.
  Page miss(20, 10);
  DrawLine(miss, -5000000000LL, -1, 5000000000LL, -3, 1);
  // The smallest x is 20, one past the last column. The y range covers the whole page, so x alone
  // keeps this line off it.
  DrawLine(miss, 20, -1000000000LL, 25, 1000000000LL, 1);
  EXPECT_TRUE(Lit(miss).empty()) << PageArt(miss);
}

TEST(RasterBox, OutlineAndFill) {
  Page outline(7, 5);
  // The lower right corner is given first, and the outline must still span columns 1 to 5 and rows
  // 1 to 3.
  DrawBox(outline, 5, 3, 1, 1, 15);
  EXPECT_EQ(PageArt(outline), ArtOf({
                                  ".......",
                                  ".#####.",
                                  ".#...#.",
                                  ".#####.",
                                  ".......",
                              }));

  const std::string filled = ArtOf({
      ".......",
      ".33333.",
      ".33333.",
      ".33333.",
      ".......",
  });
  const std::vector<std::vector<int>> corner_orders = {
      {1, 1, 5, 3}, {5, 3, 1, 1}, {1, 3, 5, 1}, {5, 1, 1, 3}};
  for (const auto& c : corner_orders) {
    Page page(7, 5);
    FillBox(page, c[0], c[1], c[2], c[3], 3);
    EXPECT_EQ(PageArt(page), filled) << c[0] << "," << c[1] << " " << c[2] << "," << c[3];
  }

  Page clipped(7, 5);
  // Both corners lie off the page, yet the overlap is filled: columns 0 to 2 on rows 3 and 4.
  FillBox(clipped, -100, 3, 2, 100, 4);
  EXPECT_EQ(PageArt(clipped), ArtOf({
                                  ".......",
                                  ".......",
                                  ".......",
                                  "444....",
                                  "444....",
                              }));
}

class RasterTest : public SimTest {
 protected:
  void SetUp() override { SetScreenMode(Mode640x350, 0, 0); }
  // Looks up the page at the time of the call, so it follows a switch of active page within a
  // test.
  const Page& Active() { return sys.screen.pages[sys.screen.active_page]; }
  int DrawColour() { return sys.screen.draw.draw_colour; }
  // The pen's pixel, and whether its fraction is the middle of the pixel.
  std::pair<int, int> Pen() { return {PenX(), PenY()}; }
  // Pen positions are in 256ths of a pixel, so a low byte of 128 is the middle. This holds for
  // negative pixels too: -30 * 256 + 128 still has the low byte 128.
  bool PenCentred() {
    return (sys.screen.draw.pen_x_fix & 255) == 128 && (sys.screen.draw.pen_y_fix & 255) == 128;
  }
};

struct PenCase {
  const char* what;
  std::function<void()> call;
  std::pair<int, int> pen;
  int colour;  // the drawing colour afterwards; the fixture starts at 9
};

// The pen ends on the last point passed in, even when that is off the page. Block operations move
// the pen but leave the colour at 9. In the PutBlock row the inner GetBlock runs first and puts
// the pen at 3,3, so 40,50 must come from PutBlock itself.
TEST_F(RasterTest, EachOperationLeavesPenAndDrawingColour) {
  const std::vector<PenCase> cases = {
      {"DrawLine", [] { DrawLine(10, 20, 30, 40, 4); }, {30, 40}, 4},
      {"DrawLine off the page", [] { DrawLine(-10, -20, -30, -40, 30); }, {-30, -40}, 15},
      {"DrawBox", [] { DrawBox(50, 60, 5, 6, 256); }, {5, 6}, 0},
      {"FillBox", [] { FillBox(100, 100, 90, 80, 2); }, {90, 80}, 2},
      {"SetPixel", [] { SetPixel(7, 8, 3); }, {7, 8}, 3},
      {"SetPixel off the page", [] { SetPixel(700, 8, 5); }, {700, 8}, 5},
      {"GetBlock", [] { GetBlock(20, 30, 10, 5); }, {10, 5}, 9},
      {"PutBlock", [] { PutBlock(40, 50, GetBlock(0, 0, 3, 3), PutReplace); }, {40, 50}, 9},
  };
  for (const auto& c : cases) {
    sys.screen.draw.draw_colour = 9;
    // The starting fractions 17 and 201 are off centre and pixel 300,300 is no row's answer, so an
    // operation that left the pen alone would fail.
    sys.screen.draw.pen_x_fix = 256 * 300 + 17;
    sys.screen.draw.pen_y_fix = 256 * 300 + 201;
    c.call();
    EXPECT_EQ(Pen(), c.pen) << c.what;
    EXPECT_TRUE(PenCentred()) << c.what;
    EXPECT_EQ(DrawColour(), c.colour) << c.what;
  }
}

TEST_F(RasterTest, RealCoordinatesRoundHalfToEvenAndColoursReduce) {
  // Halves go to the even neighbour: 100.5 becomes 100, 101.5 becomes 102 and 11.5 becomes 12.
  // Colour 30 is capped at 15, while 256 has a zero low byte and becomes 0.
  SetPixel(100.5, 10, 30);
  SetPixel(101.5, 10, 256);
  SetPixel(4.4999, 11.5, 7);
  EXPECT_EQ(Active().At(100, 10), 15);
  EXPECT_EQ(Active().At(102, 10), 0);
  EXPECT_EQ(Active().At(101, 10), 0);
  EXPECT_EQ(Active().At(4, 12), 7);
  // 40000 does not fit the signed 16-bit coordinate range, which is an error of its own and not a
  // case for clipping.
  EXPECT_EQ(ErrorOf([] { DrawLine(0, 0, 40000, 0, 1); }), "Overflow");
}

TEST_F(RasterTest, OperationsDrawOnTheActivePageOnly) {
  // Page 1 becomes the active page while page 0 stays visible, so drawing must follow the active
  // one.
  SetScreenMode(Mode640x350, 1, 0);
  FillBox(0, 0, 9, 9, 4);
  DrawLine(0, 20, 9, 20, 4);
  EXPECT_EQ(sys.screen.pages[1].At(5, 5), 4);
  EXPECT_EQ(sys.screen.pages[1].At(5, 20), 4);
  EXPECT_EQ(sys.screen.pages[0].At(5, 5), 0);
  EXPECT_EQ(sys.screen.pages[0].At(5, 20), 0);
}

TEST_F(RasterTest, GetBlockTakesEitherCornerOrder) {
  FillBox(10, 10, 12, 11, 5);
  SetPixel(10, 10, 1);
  // Corners are inclusive, so 10 to 13 is four columns. Column 13 was left black and gives the 0
  // that ends each row of the row-by-row pixel list.
  const BlockImage a = GetBlock(10, 10, 13, 11);
  const BlockImage b = GetBlock(13, 11, 10, 10);
  EXPECT_EQ(a.width, 4);
  EXPECT_EQ(a.height, 2);
  EXPECT_EQ(a.pixels, (std::vector<uint8_t>{1, 5, 5, 0, 5, 5, 5, 0}));
  EXPECT_EQ(b.pixels, a.pixels);
}

struct PutCase {
  PutAction action;
  int want;
};

TEST_F(RasterTest, PutBlockCombinesEachPixel) {
  // Page pixel 1010, image pixel 0110.
  const std::vector<PutCase> cases = {
      {PutOr, 0b1110}, {PutAnd, 0b0010}, {PutInverse, 0b1001}, {PutReplace, 0b0110},
      {PutXor, 0b1100}};
  SetPixel(0, 0, 0b0110);
  // Equal corners give a block of one pixel, so the neighbour at 51,50 must keep its value.
  const BlockImage image = GetBlock(0, 0, 0, 0);
  for (const auto& c : cases) {
    // The page pixel is set again for each action because the previous PutBlock changed it.
    SetPixel(50, 50, 0b1010);
    SetPixel(51, 50, 0b1010);
    PutBlock(50, 50, image, c.action);
    EXPECT_EQ(Active().At(50, 50), c.want) << "action " << c.action;
    EXPECT_EQ(Active().At(51, 50), 0b1010) << "action " << c.action << " touched its neighbour";
  }
}

TEST_F(RasterTest, PutBlockMustLieWhollyOnThePage) {
  const BlockImage image = GetBlock(0, 0, 9, 4);  // 10 x 5
  // An empty string from ErrorOf means no error. The block ends at 630 + 9 = 639 and 345 + 4 =
  // 349, the last column and row.
  EXPECT_EQ(ErrorOf([&] { PutBlock(630, 345, image, PutReplace); }), "");  // touches the corner
  // Each position is one pixel too far on one side. Unlike lines and boxes, a block is refused and
  // not clipped.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{631, 0}, {0, 346}, {-1, 0}, {0, -1}}) {
    EXPECT_EQ(ErrorOf([&] { PutBlock(x, y, image, PutReplace); }), "Illegal function call")
        << x << "," << y;
  }
  EXPECT_EQ(ErrorOf([] { PutBlock(0, 0, BlockImage{}, PutReplace); }), "Illegal function call");
  EXPECT_EQ(ErrorOf([] { GetBlock(630, 0, 640, 5); }), "Illegal function call");
}

TEST_F(RasterTest, ARoundTripThroughABlockMovesAPicture) {
  DrawBox(0, 64, 100, 220, 15);
  DrawLine(0, 64, 100, 220, 4);
  const BlockImage sprite = GetBlock(0, 64, 100, 220);
  // The copy covers columns 270 to 370 and the source 0 to 100. They do not overlap, so the source
  // is intact for the comparison.
  PutBlock(270, 64, sprite, PutReplace);
  for (int y = 64; y <= 220; ++y) {
    for (int x = 0; x <= 100; ++x) {
      ASSERT_EQ(Active().At(270 + x, y), Active().At(x, y)) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace quafflin
