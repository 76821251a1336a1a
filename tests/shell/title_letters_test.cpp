// The eight title letters: each outline holds its fill inside its cell, the whole inside of
// the outline is filled, and the holes stay black.
#include "shell/title_letters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/shell/shell_test_support.h"

namespace quafflin {
namespace {

struct Region {
  int colour = 0;  // of its first pixel
  int pixels = 0;
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
};

// The 4-connected regions of pixels that are not colour 15, as a label per pixel; region 0
// is the one holding the page's corner, the outside of every outline.
std::vector<int> LabelRegions(const Page& page, std::vector<Region>* regions) {
  std::vector<int> label(page.pixels.size(), -1);
  std::vector<int> stack;
  for (int start = 0; start < static_cast<int>(page.pixels.size()); ++start) {
    if (label[start] != -1 || page.pixels[start] == 15) continue;
    const int id = static_cast<int>(regions->size());
    regions->push_back({});
    Region& r = regions->back();
    r.colour = page.pixels[start];
    label[start] = id;
    stack.push_back(start);
    while (!stack.empty()) {
      const int i = stack.back();
      stack.pop_back();
      const int x = i % page.width, y = i / page.width;
      ++r.pixels;
      r.x0 = std::min(r.x0, x), r.x1 = std::max(r.x1, x);
      r.y0 = std::min(r.y0, y), r.y1 = std::max(r.y1, y);
      const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const auto& n : next) {
        if (!page.Contains(n[0], n[1])) continue;
        const int j = n[1] * page.width + n[0];
        if (label[j] == -1 && page.pixels[j] != 15) {
          label[j] = id;
          stack.push_back(j);
        }
      }
    }
  }
  return label;
}

class TitleLetterTest : public ShellTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override { SetScreenMode(Mode640x350, 0, 0); }
};

TEST_P(TitleLetterTest, OutlineHoldsItsFillInsideItsCell) {
  const TitleLetter& letter = TitleLetters()[GetParam()];
  const Box cell{letter.x_from, kTitleLetterTop, letter.x_to, kTitleLetterBottom};
  DrawTitleLetter(letter);
  const Page& page = VisiblePage();

  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      const int c = page.At(x, y);
      if (!cell.Holds(x, y)) {
        ASSERT_EQ(c, 0) << letter.letter << " drew outside its cell at " << x << "," << y;
      } else {
        ASSERT_TRUE(c == 0 || c == 15 || c == letter.fill_colour)
            << letter.letter << " has colour " << c << " at " << x << "," << y;
      }
    }
  }

  // Inside the outline: one filled region, and the holes, which are black and small.
  std::vector<Region> regions;
  const std::vector<int> label = LabelRegions(page, &regions);
  int filled_regions = 0, holes = 0;
  for (size_t id = 1; id < regions.size(); ++id) {
    const Region& r = regions[id];
    // Every pixel of a region has the same colour: the fill reached all of it or none.
    const int colour = r.colour;
    for (size_t p = 0; p < label.size(); ++p) {
      if (label[p] != static_cast<int>(id)) continue;
      ASSERT_EQ(page.pixels[p], colour) << letter.letter << ": a region is partly filled near "
                                        << p % page.width << "," << p / page.width;
    }
    if (colour == letter.fill_colour) {
      ++filled_regions;
    } else {
      ASSERT_EQ(colour, 0);
      ++holes;
      // A hole is the inside of a circle of radius 8 at most.
      EXPECT_LE(r.x1 - r.x0 + 1, 15) << letter.letter;
      EXPECT_LE(r.y1 - r.y0 + 1, 15) << letter.letter;
    }
  }
  ASSERT_EQ(filled_regions, 1) << letter.letter << " is not one filled shape";
  const int expected_holes = (letter.letter == 'Q' || letter.letter == 'A') ? 1 : 0;
  EXPECT_EQ(holes, expected_holes) << letter.letter;

  // The letter fills its cell: from top to bottom, and across most of its width.
  const Region& fill = *std::find_if(regions.begin() + 1, regions.end(), [&](const Region& r) {
    return r.colour == letter.fill_colour;
  });
  EXPECT_EQ(fill.y0, kTitleLetterTop + 1) << letter.letter;
  EXPECT_EQ(fill.y1, kTitleLetterBottom - 1) << letter.letter;
  EXPECT_GE(fill.x1 - fill.x0 + 3, 44) << letter.letter;
}

INSTANTIATE_TEST_SUITE_P(EachLetter, TitleLetterTest, ::testing::Range(0, 8),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(1, TitleLetters()[info.param].letter) +
                                  std::to_string(info.param + 1);
                         });

TEST(TitleLetters, SpellTheNameInTheirCellsAndColours) {
  struct Cell {
    char letter;
    int x_from, x_to, fill_colour;
  };
  const Cell cells[] = {{'Q', 80, 130, 1},  {'U', 140, 185, 2}, {'A', 200, 245, 1},
                        {'F', 260, 310, 2}, {'F', 320, 365, 1}, {'L', 380, 425, 2},
                        {'I', 435, 485, 1}, {'N', 500, 545, 2}};
  ASSERT_EQ(TitleLetters().size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    const TitleLetter& got = TitleLetters()[i];
    EXPECT_EQ(got.letter, cells[i].letter) << i;
    EXPECT_EQ(got.x_from, cells[i].x_from) << i;
    EXPECT_EQ(got.x_to, cells[i].x_to) << i;
    EXPECT_EQ(got.fill_colour, cells[i].fill_colour) << i;
  }
}

}  // namespace
}  // namespace quafflin
