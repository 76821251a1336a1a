// Flood fill by horizontal runs: the five rules on small pages, agreement with a literal
// model of the rules on random pages, and whole pages of any shape.
#include "display/paint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "display/raster.h"
#include "display/screen.h"
#include "tests/display/draw_test_support.h"
#include "tests/support/sim_fixture.h"

namespace quafflin {
namespace {

struct PaintCase {
  const char* what;
  std::vector<std::string_view> before;
  int x, y, paint, border;
  std::vector<std::string_view> after;
};

Page FromRows(const std::vector<std::string_view>& rows) {
  Page page(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) page.At(x, y) = static_cast<uint8_t>(ArtColour(rows[y][x]));
  }
  return page;
}

std::string Joined(const std::vector<std::string_view>& rows) {
  std::string out;
  for (auto r : rows) (out += r) += '\n';
  return out;
}

TEST(Paint, RulesOnSmallPages) {
  const std::vector<PaintCase> cases = {
      {"a start on the border paints nothing",
       {"#####", "#...#", "#####"}, 0, 1, 1, 15,
       {"#####", "#...#", "#####"}},
      {"a region already in the paint colour stays as it is",
       {"#####", "#111#", "#111#", "#####"}, 2, 1, 1, 15,
       {"#####", "#111#", "#111#", "#####"}},
      {"the run through the start seeds both rows even when it is all paint colour",
       {"#######", "#.....#", "#11111#", "#.....#", "#######"}, 3, 2, 1, 15,
       {"#######", "#11111#", "#11111#", "#11111#", "#######"}},
      {"a later run all in the paint colour seeds nothing",
       {"#######", "#.....#", "#11111#", "#.....#", "#######"}, 3, 1, 1, 15,
       {"#######", "#11111#", "#11111#", "#.....#", "#######"}},
      {"a run with one pixel not in the paint colour is painted and seeds on",
       {"#######", "#.....#", "#11.11#", "#.....#", "#######"}, 3, 1, 1, 15,
       {"#######", "#11111#", "#11111#", "#11111#", "#######"}},
      {"paint does not pass a diagonal gap",
       {"...#", "..#.", ".#..", "#..."}, 0, 0, 2, 15,
       {"222#", "22#.", "2#..", "#..."}},
      {"runs reach past the run they came from and turn back up",
       {"#######", "#.#.#.#", "#.#.#.#", "#.....#", "#######"}, 1, 1, 3, 15,
       {"#######", "#3#3#3#", "#3#3#3#", "#33333#", "#######"}},
      {"runs stop at the page edge",
       {"..#..", "..#..", "....."}, 0, 0, 5, 15,
       {"55#55", "55#55", "55555"}},
      {"paint equal to border: everything reachable takes the border colour",
       {".........", ".44444...", ".4.3.4...", ".4..14...", ".44444..."}, 2, 2, 4, 4,
       {".........", ".44444...", ".44444...", ".44444...", ".44444..."}},
      {"paint equal to border still holds at a diagonal gap",
       {"..4.", ".4..", "4...", "...."}, 3, 3, 4, 4,
       {"..44", ".444", "4444", "4444"}},
  };
  for (const auto& c : cases) {
    Page page = FromRows(c.before);
    PaintRegion(page, c.x, c.y, c.paint, c.border);
    EXPECT_EQ(PageArt(page), Joined(c.after)) << c.what;
  }
}

// The rules word for word: every non-border pixel next to a painted run seeds, both rows are
// searched across the whole run, and the queue is taken in the opposite order to the fill's.
void ModelPaint(Page& page, int x, int y, int paint, int border) {
  if (!page.Contains(x, y) || page.At(x, y) == border) return;
  struct Item {
    int x, y;
    bool start;
  };
  std::deque<Item> queue{{x, y, true}};
  while (!queue.empty()) {
    const Item it = queue.front();
    queue.pop_front();
    if (page.At(it.x, it.y) == border) continue;
    int l = it.x, r = it.x;
    while (l > 0 && page.At(l - 1, it.y) != border) --l;
    while (r < page.width - 1 && page.At(r + 1, it.y) != border) ++r;
    bool differs = false;
    for (int i = l; i <= r; ++i) differs |= page.At(i, it.y) != paint;
    if (!differs && !it.start) continue;
    for (int i = l; i <= r; ++i) page.At(i, it.y) = static_cast<uint8_t>(paint);
    for (int yy : {it.y - 1, it.y + 1}) {
      if (yy < 0 || yy >= page.height) continue;
      for (int i = l; i <= r; ++i) {
        if (page.At(i, yy) != border) queue.push_back({i, yy, false});
      }
    }
  }
}

TEST(Paint, AgreesWithTheRulesOnRandomPages) {
  std::mt19937 rng(2024);
  for (int n = 0; n < 4000; ++n) {
    const int w = 1 + static_cast<int>(rng() % 16), h = 1 + static_cast<int>(rng() % 12);
    Page page(w, h);
    const bool same = n % 4 == 0;  // paint equal to border
    for (auto& p : page.pixels) {
      const unsigned r = rng() % 10;
      p = static_cast<uint8_t>(r < 4 ? 0 : r < 6 ? 1 : r < 9 ? 2 : 3);
    }
    const int x = static_cast<int>(rng() % w), y = static_cast<int>(rng() % h);
    const int paint = same ? 2 : 1;
    Page want = page;
    ModelPaint(want, x, y, paint, 2);
    const std::string before = PageArt(page);
    PaintRegion(page, x, y, paint, 2);
    ASSERT_EQ(PageArt(page), PageArt(want))
        << "from " << x << "," << y << " paint " << paint << " border 2 on\n" << before;
  }
}

// A whole 640x480 page of random walls: with no pixel in the paint colour beforehand the
// fill is exactly the 4-connected region of the start, and it completes however the region
// winds.
TEST(Paint, FillsAnyShapeOnAWholePage) {
  Page page(640, 480);
  std::mt19937 rng(7);
  for (auto& p : page.pixels) p = rng() % 100 < 38 ? 15 : 0;
  // A comb of long walls, so the region winds up and down across the page.
  for (int x = 20; x < 640; x += 20) {
    for (int y = 0; y < 480; ++y) {
      if ((x / 20) % 2 == 0 ? y < 470 : y > 9) page.At(x, y) = 15;
    }
  }
  page.At(5, 5) = 0;
  Page want = page;
  std::vector<std::pair<int, int>> stack{{5, 5}};
  want.At(5, 5) = 1;
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    stack.pop_back();
    for (auto [nx, ny] : {std::pair{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}}) {
      if (want.Contains(nx, ny) && want.At(nx, ny) == 0) {
        want.At(nx, ny) = 1;
        stack.emplace_back(nx, ny);
      }
    }
  }
  PaintRegion(page, 5, 5, 1, 15);
  EXPECT_TRUE(page.pixels == want.pixels);

  Page empty(640, 480);
  PaintRegion(empty, 320, 240, 14, 15);
  EXPECT_EQ(std::count(empty.pixels.begin(), empty.pixels.end(), 14), 640 * 480);
}

class PaintTest : public SimTest {
 protected:
  void SetUp() override { SetScreenMode(Mode640x480, 0, 0); }
  const Page& Active() { return sys.screen.pages[0]; }
};

TEST_F(PaintTest, StartOffThePageMovesOnlyThePen) {
  sys.screen.draw.draw_colour = 9;
  PaintRegion(-1, 20, 4, 15);
  EXPECT_EQ(PenX(), -1);
  EXPECT_EQ(PenY(), 20);
  EXPECT_EQ(sys.screen.draw.draw_colour, 9);
  EXPECT_EQ(std::count(Active().pixels.begin(), Active().pixels.end(), 0), 640 * 480);
}

TEST_F(PaintTest, OnThePageTheDrawingColourBecomesThePaintColour) {
  DrawBox(10, 10, 20, 20, 15);
  sys.screen.draw.pen_x_fix += 77;  // a fraction the fill must not keep
  PaintRegion(15.5, 14.5, 30, 15);  // (16, 14), colour 30 is 15: equal to the border
  EXPECT_EQ(sys.screen.draw.draw_colour, 15);
  EXPECT_EQ(PenX(), 16);
  EXPECT_EQ(PenY(), 14);
  EXPECT_EQ((sys.screen.draw.pen_x_fix & 255), 128);
  EXPECT_EQ(Active().At(11, 11), 15);
  EXPECT_EQ(Active().At(9, 9), 0);

  // On the border itself: nothing painted, but the colour is still taken.
  PaintRegion(10, 10, 4, 15);
  EXPECT_EQ(sys.screen.draw.draw_colour, 4);
  EXPECT_EQ(std::count(Active().pixels.begin(), Active().pixels.end(), 4), 0);
}

}  // namespace
}  // namespace quafflin
