// The fitted side of the 4:3 picture is the nearest whole pixel to the exact 4:3 length, on both
// branches: a wide window fits the height and rounds 4h/3, a tall one fits the width and rounds
// 3w/4. Rounding down instead differs only when the exact length's fraction is a half or more
// (h = 2 mod 3 on the wide branch, w = 1 or 2 mod 4 on the tall one), so every residue has a
// case of its own.
#include "machine/placement.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace quafflin {
namespace {

struct RoundingCase {
  const char* name;
  int window_w, window_h;
  int want_x, want_y, want_w, want_h;
};

class PlacementRounding : public ::testing::TestWithParam<RoundingCase> {};

TEST_P(PlacementRounding, FitsTheNearestWholePixel) {
  const RoundingCase& c = GetParam();
  for (int page_h : {350, 480}) {
    SCOPED_TRACE("page 640x" + std::to_string(page_h));
    const PagePlacement p = PlacePage(c.window_w, c.window_h, 640, page_h);
    EXPECT_EQ(p.x, c.want_x);
    EXPECT_EQ(p.y, c.want_y);
    EXPECT_EQ(p.width, c.want_w);
    EXPECT_EQ(p.height, c.want_h);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Residues, PlacementRounding,
    ::testing::Values(
        // Wide: 4h/3 for each h mod 3 (x.0, x.33 and x.67).
        RoundingCase{"WideHeightZeroMod3", 1100, 750, 50, 0, 1000, 750},
        RoundingCase{"WideHeightOneMod3", 1100, 751, 49, 0, 1001, 751},     // 1001.33
        RoundingCase{"WideHeightTwoMod3", 1100, 752, 48, 0, 1003, 752},     // 1002.67
        RoundingCase{"WideHeightTwoMod3Small", 100, 5, 46, 0, 7, 5},        // 6.67
        RoundingCase{"WideHeightTwoMod3Screen", 1920, 1082, 238, 0, 1443, 1082},  // 1442.67
        // Tall: 3w/4 for each w mod 4 (x.0, x.75, x.5 and x.25); a half rounds up.
        RoundingCase{"TallWidthZeroMod4", 1000, 1000, 0, 125, 1000, 750},
        RoundingCase{"TallWidthOneMod4", 1001, 1000, 0, 124, 1001, 751},    // 750.75
        RoundingCase{"TallWidthTwoMod4", 1002, 1000, 0, 124, 1002, 752},    // 751.5
        RoundingCase{"TallWidthThreeMod4", 1003, 1000, 0, 124, 1003, 752}), // 752.25
    [](const ::testing::TestParamInfo<RoundingCase>& info) { return std::string(info.param.name); });

// Over a sweep of every height and width residue: the fitted side is within half a pixel of
// the exact 4:3 length (a tie, possible only on the tall branch, may go either way).
TEST(PlacementRoundingSweep, TheFittedSideIsWithinHalfAPixel) {
  for (int w = 1; w <= 1500; w += 7) {
    for (int h = 1; h <= 1500; h += 5) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
      const PagePlacement p = PlacePage(w, h, 640, 480);
      if (3 * w >= 4 * h) {
        ASSERT_EQ(p.height, h);
        // |width - 4h/3| <= 1/2, in whole numbers.
        ASSERT_LE(std::abs(6 * p.width - 8 * h), 3);
      } else {
        ASSERT_EQ(p.width, w);
        ASSERT_LE(std::abs(8 * p.height - 6 * w), 4);
      }
    }
  }
}

}  // namespace
}  // namespace quafflin
