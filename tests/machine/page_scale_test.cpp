// The page enlarged on the processor: whole-number sizes are plain nearest-neighbour copies, other
// sizes blend each pixel edge into at most one output pixel, a redraw rewrites just the rows a
// changed page row reaches and leaves the same picture as drawing afresh; and the window's
// starting size.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "machine/page_pixels.h"
#include "machine/placement.h"

namespace quafflin {
namespace {

std::array<uint32_t, 16> Colours() {
  std::array<uint32_t, 16> c{};
  for (uint32_t i = 0; i < 16; ++i) c[i] = 0xFF000000u | (i * 17) << 16 | (255 - i * 15) << 8 | (i * 5 + 40);
  return c;
}

// A page with runs of one colour of random lengths, different on every row.
std::vector<uint8_t> RandomPage(int w, int h, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> page(static_cast<size_t>(w) * h);
  uint8_t colour = 0;
  for (auto& p : page) {
    if (random() % 3 == 0) colour = static_cast<uint8_t>(random() % 16);
    p = colour;
  }
  return page;
}

// The enlargement as it is defined, pixel by pixel: nearest-neighbour by whole numbers, then a
// linear sample at each output pixel's centre.
std::vector<uint32_t> Reference(const std::vector<uint8_t>& page, int pw, int ph, int sx, int sy,
                                int ow, int oh, const std::array<uint32_t, 16>& colours) {
  const std::vector<ScaleTap> cols = ScaleTaps(pw, sx, ow);
  const std::vector<ScaleTap> rows = ScaleTaps(ph, sy, oh);
  std::vector<uint32_t> out(static_cast<size_t>(ow) * oh);
  auto at = [&](int x, int y) { return colours[page[static_cast<size_t>(y) * pw + x]]; };
  for (int y = 0; y < oh; ++y) {
    for (int x = 0; x < ow; ++x) {
      const ScaleTap& c = cols[x];
      const ScaleTap& r = rows[y];
      const uint32_t top = BlendPixels(at(c.first, r.first), at(c.second, r.first), c.weight);
      const uint32_t bottom = BlendPixels(at(c.first, r.second), at(c.second, r.second), c.weight);
      out[static_cast<size_t>(y) * ow + x] = BlendPixels(top, bottom, r.weight);
    }
  }
  return out;
}

TEST(ScaleTapsTest, WholeNumberSizesAreNearestNeighbour) {
  for (int page : {350, 480, 640}) {
    for (int factor = 1; factor <= 4; ++factor) {
      const std::vector<ScaleTap> taps = ScaleTaps(page, factor, page * factor);
      ASSERT_EQ(taps.size(), static_cast<size_t>(page * factor));
      for (int x = 0; x < page * factor; ++x) {
        ASSERT_EQ(taps[x].first, x / factor) << page << "x" << factor << " at " << x;
        ASSERT_EQ(taps[x].weight, 0) << page << "x" << factor << " at " << x;
      }
    }
  }
}

// Every size the window can take: from one page pixel to the next the taps step by at most
// one, each edge between two page pixels is blended into at most one output pixel, and that
// output pixel's mix follows where its centre falls.
TEST(ScaleTapsTest, EachEdgeBlendsIntoAtMostOneOutputPixel) {
  for (int page : {350, 480, 640}) {
    for (int out = 1; out <= 2600; out += 7) {
      const int prescale = std::max(1, (out + page - 1) / page);
      SCOPED_TRACE(::testing::Message() << page << " to " << out << " by " << prescale);
      const std::vector<ScaleTap> taps = ScaleTaps(page, prescale, out);
      std::vector<int> blends_at_edge(static_cast<size_t>(page), 0);
      for (int x = 0; x < out; ++x) {
        const ScaleTap& t = taps[x];
        ASSERT_LT(t.second, page);
        ASSERT_GE(t.weight, 0);
        ASSERT_LT(t.weight, 256);
        ASSERT_EQ(t.weight == 0, t.first == t.second);
        if (x > 0) {
          ASSERT_GE(t.first, taps[x - 1].first);
        }
        if (t.weight != 0) {
          ASSERT_EQ(t.second, t.first + 1);
          ++blends_at_edge[t.first];
        }
      }
      if (out >= page) {
        for (int e = 0; e < page; ++e) ASSERT_LE(blends_at_edge[e], 1) << "edge after page pixel " << e;
      }
    }
  }
}

TEST(ScaleTapsTest, TheBlendFollowsThePixelCentre) {
  // 640 columns enlarged twice, 1280, shown in 960: output pixel x has its centre at
  // (x + 0.5) * 4 / 3 - 0.5 of the enlarged picture. Pixel 0 at 0.17 is page pixel 0; pixel 1
  // at 1.5 is half enlarged 1 (page 0), half enlarged 2 (page 1); pixel 2 at 2.83 lies between
  // enlarged 2 and 3, both page 1; pixel 3 at 4.17, page 2; pixel 4 at 5.5, half page 2, half 3.
  struct Want {
    int first, second, weight;
  };
  const Want want[] = {{0, 0, 0}, {0, 1, 128}, {1, 1, 0}, {2, 2, 0}, {2, 3, 128}};
  const std::vector<ScaleTap> taps = ScaleTaps(640, 2, 960);
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(taps[x].first, want[x].first) << x;
    EXPECT_EQ(taps[x].second, want[x].second) << x;
    EXPECT_EQ(taps[x].weight, want[x].weight) << x;
  }
}

// Scaling down, the taps worked out by hand. An output pixel x of a page of `n` pixels
// enlarged by `k` into `out` has its centre at c = (x + 0.5) * n * k / out - 0.5 of the
// enlarged picture: it lies between enlarged pixels floor(c) and floor(c) + 1 (page pixels
// those over k), with the second's share of 256 the fraction of c times 256, to the nearest.
TEST(ScaleTapsTest, ScalingDownWeighsToTheNearest) {
  struct Want {
    int first, second, weight;
  };
  struct Case {
    const char* name;
    int page, prescale, out;
    std::vector<Want> want;  // the first output pixels
  };
  const Case cases[] = {
      // 4 into 3: c = 1/6, 3/2, 17/6; 256/6 = 42.67 gives 43 and 5 * 256/6 = 213.33 gives 213.
      {"four pixels into three", 4, 1, 3, {{0, 1, 43}, {1, 2, 128}, {2, 3, 213}}},
      // 350 lines enlarged three times, 1050, into 720: c = (x + 0.5) * 35/24 - 0.5, that is
      // 0.229, 1.688, 3.146, 4.604, 6.063, 7.521, 8.979; every pair but the last is the same
      // page line (enlarged 0-2 are line 0, 3-5 line 1, 6-8 line 2), and the last takes
      // 0.979 * 256 = 250.67 of line 3, so 251.
      {"350 lines into a 720-line window", 350, 3, 720,
       {{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {2, 2, 0}, {2, 2, 0}, {2, 3, 251}}},
      // 640 columns enlarged twice, 1280, into 1000: c = (x + 0.5) * 1.28 - 0.5, that is 0.14,
      // 1.42, 2.70, 3.98; 1.42 is 0.42 * 256 = 107.52 of enlarged 2 (page 1) over enlarged 1
      // (page 0), so 108; 3.98 is 0.98 * 256 = 250.88 of page 2 over page 1, so 251.
      {"640 columns into 1000", 640, 2, 1000, {{0, 0, 0}, {0, 1, 108}, {1, 1, 0}, {1, 2, 251}}},
  };
  for (const Case& c : cases) {
    const std::vector<ScaleTap> taps = ScaleTaps(c.page, c.prescale, c.out);
    ASSERT_GE(taps.size(), c.want.size()) << c.name;
    for (size_t x = 0; x < c.want.size(); ++x) {
      EXPECT_EQ(taps[x].first, c.want[x].first) << c.name << " at " << x;
      EXPECT_EQ(taps[x].second, c.want[x].second) << c.name << " at " << x;
      EXPECT_EQ(taps[x].weight, c.want[x].weight) << c.name << " at " << x;
    }
  }
}

// The scaler's pixels for a row scaled down, worked out by hand: black, white, black, white
// into three output pixels takes 43/256, 128/256 and 213/256 of the next pixel, each channel
// (a * (256 - w) + b * w + 128) / 256 rounded down: 43 * 255 + 128 = 11093 gives 43 (0x2B),
// 128 * 255 + 128 = 32768 gives 128 (0x80), and 213 * 255 + 128 = 54443 gives 212 (0xD4).
TEST(PageScalerTest, ScalingDownBlendsNeighboursByTheirShare) {
  const std::array<uint32_t, 16> colours = {0xFF000000u, 0xFFFFFFFFu};
  const std::vector<uint8_t> page = {0, 1, 0, 1};  // one row
  PagePlacement p;
  p.width = 3;
  p.height = 1;
  PageScaler scaler;
  scaler.Place(4, 1, p);
  std::vector<uint32_t> out(3, 0);
  scaler.Draw(page.data(), colours, out.data(), out.size() * sizeof(uint32_t));
  EXPECT_EQ(out, (std::vector<uint32_t>{0xFF2B2B2Bu, 0xFF808080u, 0xFFD4D4D4u}));
}

struct ScaleCase {
  const char* name;
  int page_w, page_h, out_w, out_h;
};

class PageScalerTable : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(PageScalerTable, DrawsTheEnlargementAndRedrawsOnlyWhatChanged) {
  const ScaleCase& c = GetParam();
  const PagePlacement p = PlacePage(c.out_w, c.out_h, c.page_w, c.page_h);
  ASSERT_EQ(p.width, c.out_w);
  ASSERT_EQ(p.height, c.out_h);
  const std::array<uint32_t, 16> colours = Colours();
  constexpr int kPad = 3;  // pixels past each row's end that the scaler must leave alone
  const size_t pitch = static_cast<size_t>(c.out_w + kPad);
  constexpr uint32_t kUntouched = 0x01020304;
  std::vector<uint32_t> out(pitch * c.out_h, kUntouched);

  PageScaler scaler;
  scaler.Place(c.page_w, c.page_h, p);
  std::vector<uint8_t> page = RandomPage(c.page_w, c.page_h, 7);
  auto check = [&](const char* when) {
    const std::vector<uint32_t> want =
        Reference(page, c.page_w, c.page_h, p.prescale_x, p.prescale_y, c.out_w, c.out_h, colours);
    for (int y = 0; y < c.out_h; ++y) {
      for (int x = 0; x < c.out_w + kPad; ++x) {
        const uint32_t got = out[y * pitch + x];
        if (x < c.out_w) {
          ASSERT_EQ(got, want[static_cast<size_t>(y) * c.out_w + x]) << when << " at " << x << "," << y;
        } else {
          ASSERT_EQ(got, kUntouched) << when << ": past the row at " << x << "," << y;
        }
      }
    }
  };
  const std::vector<RowSpan>& first = scaler.Draw(page.data(), colours, out.data(), pitch * 4);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].first, 0);
  EXPECT_EQ(first[0].count, c.out_h);
  check("first draw");

  EXPECT_TRUE(scaler.Draw(page.data(), colours, out.data(), pitch * 4).empty()) << "nothing changed";

  // One page row changes: the rows reported are exactly the output rows that show it, and the
  // picture is what a fresh draw gives.
  const int changed_row = c.page_h / 3;
  for (int x = 10; x < 30; ++x) page[static_cast<size_t>(changed_row) * c.page_w + x] ^= 5;
  const std::vector<ScaleTap> rows = ScaleTaps(c.page_h, p.prescale_y, c.out_h);
  std::vector<int> reached;
  for (int r = 0; r < c.out_h; ++r) {
    if (rows[r].first == changed_row || (rows[r].weight != 0 && rows[r].second == changed_row)) {
      reached.push_back(r);
    }
  }
  const std::vector<RowSpan> spans = scaler.Draw(page.data(), colours, out.data(), pitch * 4);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].first, reached.front());
  EXPECT_EQ(spans[0].count, static_cast<int>(reached.size()));
  check("after one row changed");

  // A new palette redraws every row.
  std::array<uint32_t, 16> other = colours;
  other[page[0]] ^= 0x00101010;
  const std::vector<RowSpan> all = scaler.Draw(page.data(), other, out.data(), pitch * 4);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].count, c.out_h);

  // After Forget, everything again, with the colours as they were.
  scaler.Draw(page.data(), colours, out.data(), pitch * 4);
  scaler.Forget();
  std::fill(out.begin(), out.end(), kUntouched);
  for (size_t y = 0; y < static_cast<size_t>(c.out_h); ++y) {
    std::fill(out.begin() + y * pitch, out.begin() + y * pitch + c.out_w, 0);
  }
  EXPECT_EQ(scaler.Draw(page.data(), colours, out.data(), pitch * 4).size(), 1u);
  check("after Forget");
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PageScalerTable,
    ::testing::Values(ScaleCase{"Page480AtItsOwnSize", 640, 480, 640, 480},
                      ScaleCase{"Page480Doubled", 640, 480, 1280, 960},
                      ScaleCase{"Page480At960", 640, 480, 960, 720},
                      ScaleCase{"Page350At640", 640, 350, 640, 480},
                      ScaleCase{"Page350At1280", 640, 350, 1280, 960},
                      ScaleCase{"Page350At960", 640, 350, 960, 720},
                      ScaleCase{"Page350Small", 640, 350, 300, 225},
                      ScaleCase{"OddPage", 37, 11, 101, 76}),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

TEST(ColourRowTest, EveryLengthAndColourNumberMatchesThePalette) {
  const std::array<uint32_t, 16> colours = Colours();
  std::vector<uint8_t> pixels(80);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + i / 16);
  for (int count = 0; count <= 80; ++count) {
    std::vector<uint32_t> out(static_cast<size_t>(count) + 1, 0xDEADBEEF);
    ColourRow(pixels.data(), count, colours, out.data());
    for (int x = 0; x < count; ++x) ASSERT_EQ(out[x], colours[pixels[x] & 15]) << count << " at " << x;
    ASSERT_EQ(out[count], 0xDEADBEEFu) << "written past " << count;
  }
}

struct WindowCase {
  const char* name;
  int usable_w, usable_h;
  WindowSize want;
};

class DefaultWindowTable : public ::testing::TestWithParam<WindowCase> {};

TEST_P(DefaultWindowTable, IsTheLargestWholeMultipleThatFits) {
  const WindowCase& c = GetParam();
  const WindowSize got = DefaultWindowSize(c.usable_w, c.usable_h);
  EXPECT_EQ(got.width, c.want.width);
  EXPECT_EQ(got.height, c.want.height);
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, DefaultWindowTable,
    ::testing::Values(WindowCase{"Unknown", 0, 0, {640, 480}},
                      WindowCase{"UnknownHeight", 1920, 0, {640, 480}},
                      WindowCase{"FullHdUnderAPanel", 1920, 1053, {1280, 960}},
                      WindowCase{"ScreenOf1280x1024", 1280, 1024, {1280, 960}},
                      WindowCase{"JustShortOfDouble", 1280, 959, {640, 480}},
                      WindowCase{"Laptop", 1366, 740, {640, 480}},
                      WindowCase{"FourK", 3840, 2100, {2560, 1920}},
                      WindowCase{"QuadHd", 2560, 1400, {1280, 960}},
                      WindowCase{"Exactly", 640, 480, {640, 480}},
                      WindowCase{"SmallerThanThePageWide", 600, 400, {533, 400}},
                      WindowCase{"SmallerThanThePageTall", 400, 600, {400, 300}}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quafflin
