// Where the page lands in the window: 4:3 for both modes, fitted, letterboxed, centred, with
// whole-number pre-scales that never leave the intermediate picture smaller than its
// destination (so the final linear step only shrinks).
#include "machine/placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>

namespace quafflin {
namespace {

struct PlacementCase {
  const char* name;
  int window_w, window_h;  // drawable size in real pixels
  int page_w, page_h;
  int max_texture;
  PagePlacement want;
};

std::ostream& operator<<(std::ostream& os, const PlacementCase& c) { return os << c.name; }

class PlacePageTable : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacePageTable, GivesTheExpectedRectangleAndPrescale) {
  const PlacementCase& c = GetParam();
  const PagePlacement got = PlacePage(c.window_w, c.window_h, c.page_w, c.page_h, c.max_texture);
  EXPECT_EQ(got.x, c.want.x);
  EXPECT_EQ(got.y, c.want.y);
  EXPECT_EQ(got.width, c.want.width);
  EXPECT_EQ(got.height, c.want.height);
  EXPECT_EQ(got.prescale_x, c.want.prescale_x);
  EXPECT_EQ(got.prescale_y, c.want.prescale_y);
}

// want = {prescale_x, prescale_y, x, y, width, height}
INSTANTIATE_TEST_SUITE_P(
    WindowsAndModes, PlacePageTable,
    ::testing::Values(
        // The default window: exactly 4:3, the 350-line pixels stretched 48:35 taller.
        PlacementCase{"Default350", 960, 720, 640, 350, 0, {2, 3, 0, 0, 960, 720}},
        PlacementCase{"Default480", 960, 720, 640, 480, 0, {2, 2, 0, 0, 960, 720}},
        // An exact double: nothing left for the linear step to blend.
        PlacementCase{"ExactDouble480", 1280, 960, 640, 480, 0, {2, 2, 0, 0, 1280, 960}},
        PlacementCase{"ExactDouble350", 1280, 960, 640, 350, 0, {2, 3, 0, 0, 1280, 960}},
        // HiDPI: the default window at twice the pixels.
        PlacementCase{"HiDpi350", 1920, 1440, 640, 350, 0, {3, 5, 0, 0, 1920, 1440}},
        PlacementCase{"HiDpi480", 1920, 1440, 640, 480, 0, {3, 3, 0, 0, 1920, 1440}},
        PlacementCase{"HiDpiLaptop350", 2880, 1800, 640, 350, 0, {4, 6, 240, 0, 2400, 1800}},
        PlacementCase{"HiDpiLaptop480", 2880, 1800, 640, 480, 0, {4, 4, 240, 0, 2400, 1800}},
        // Wide screens get bars left and right, tall windows above and below.
        PlacementCase{"FullHd350", 1920, 1080, 640, 350, 0, {3, 4, 240, 0, 1440, 1080}},
        PlacementCase{"FullHd480", 1920, 1080, 640, 480, 0, {3, 3, 240, 0, 1440, 1080}},
        PlacementCase{"Tall350", 600, 1000, 640, 350, 0, {1, 2, 0, 275, 600, 450}},
        PlacementCase{"Tall480", 600, 1000, 640, 480, 0, {1, 1, 0, 275, 600, 450}},
        PlacementCase{"VeryWide", 4000, 100, 640, 350, 0, {1, 1, 1933, 0, 133, 100}},
        PlacementCase{"VeryTall", 100, 4000, 640, 480, 0, {1, 1, 0, 1962, 100, 75}},
        // Rounding to the nearest pixel when 4:3 does not come out whole.
        PlacementCase{"JustTallerThan4By3", 1001, 751, 640, 480, 0, {2, 2, 0, 0, 1001, 751}},
        PlacementCase{"JustWiderThan4By3", 1003, 751, 640, 480, 0, {2, 2, 1, 0, 1001, 751}},
        // Tiny windows still get a picture of at least one pixel.
        PlacementCase{"Tiny", 4, 3, 640, 350, 0, {1, 1, 0, 0, 4, 3}},
        PlacementCase{"OnePixel", 1, 1, 640, 480, 0, {1, 1, 0, 0, 1, 1}},
        // A minimised window has nothing to draw into.
        PlacementCase{"NoDrawable", 0, 0, 640, 350, 0, {1, 1, 0, 0, 0, 0}},
        PlacementCase{"NoHeight", 800, 0, 640, 350, 0, {1, 1, 0, 0, 0, 0}},
        // An 8K screen on a renderer that holds textures of at most 4096 pixels a side.
        PlacementCase{"CappedTexture", 7680, 4320, 640, 350, 4096, {6, 11, 960, 0, 5760, 4320}},
        PlacementCase{"UncappedTexture", 7680, 4320, 640, 350, 0, {9, 13, 960, 0, 5760, 4320}}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

// Over a sweep of window sizes: always inside the window, centred, 4:3 to the pixel, as large
// as fits, and an intermediate picture at least as large as the destination.
TEST(PlacePage, FitsCentresAndNeverStretchesLinearly) {
  for (int page_h : {350, 480}) {
    for (int w = 1; w <= 2000; w += 37) {
      for (int h = 1; h <= 2000; h += 41) {
        SCOPED_TRACE(::testing::Message() << w << "x" << h << " page 640x" << page_h);
        const PagePlacement p = PlacePage(w, h, 640, page_h);
        ASSERT_GE(p.x, 0);
        ASSERT_GE(p.y, 0);
        ASSERT_LE(p.x + p.width, w);
        ASSERT_LE(p.y + p.height, h);
        ASSERT_LE(w - p.width - 2 * p.x, 1);
        ASSERT_LE(h - p.height - 2 * p.y, 1);
        ASSERT_TRUE(p.width == w || p.height == h);
        // 4:3 within the rounding of one side.
        ASSERT_LE(std::abs(p.width * 3 - p.height * 4), 2);
        ASSERT_GE(640 * p.prescale_x, p.width);
        ASSERT_GE(page_h * p.prescale_y, p.height);
        // ... and no larger than it needs to be.
        ASSERT_LT(640 * (p.prescale_x - 1), std::max(p.width, 640));
        ASSERT_LT(page_h * (p.prescale_y - 1), std::max(p.height, page_h));
      }
    }
  }
}

}  // namespace
}  // namespace quafflin
