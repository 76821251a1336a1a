// The stroke font: where each character's strokes may lie in its cell, the advance and the
// new line at the right edge, rounding, clipping, and what lettering leaves alone. An
// enlarged picture of every glyph is written to quafflin_stroke_font.png (kept with
// QUAFFLIN_KEEP_TEST_FILES) for a look by eye.
#include "lettering/gprint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display/raster.h"
#include "display/screen.h"
#include "display/display_state.h"
#include "lettering/glyph_table.h"
#include "tools/png_writer.h"
#include "tests/display/draw_test_support.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/test_files.h"

namespace quafflin {
namespace {

struct Extent {
  int count = 0;  // pixels drawn
  int left = 99, right = -99, top = 99, bottom = -99;
};

// What differs from colour 0 in the rectangle, relative to its corner.
Extent Drawn(const Page& page, int x0, int y0, int x1, int y1) {
  Extent e;
  for (int y = std::max(y0, 0); y <= std::min(y1, page.height - 1); ++y) {
    for (int x = std::max(x0, 0); x <= std::min(x1, page.width - 1); ++x) {
      if (page.At(x, y) == 0) continue;
      ++e.count;
      e.left = std::min(e.left, x - x0);
      e.right = std::max(e.right, x - x0);
      e.top = std::min(e.top, y - y0);
      e.bottom = std::max(e.bottom, y - y0);
    }
  }
  return e;
}

std::string Text(char c) { return std::string(1, c); }

class GprintTest : public SimTest {
 protected:
  void SetUp() override { SetScreenMode(Mode640x350, 0, 0); }
  Page& Active() { return sys.screen.pages[sys.screen.active_page]; }
  // One character alone on a cleared page, its cell at (100, 100).
  Extent Alone(char c) {
    ClearScreen();
    GPRINT(100, 100, Text(c), 15);
    const Extent cell = Drawn(Active(), 100, 100, 107, 113);
    EXPECT_EQ(Drawn(Active(), 0, 0, 639, 349).count, cell.count)
        << "'" << c << "' draws outside its 8 x 14 cell";
    return cell;
  }
};

// The rows each kind of character keeps to. A mistyped number in a primitive moves a stroke
// out of its rows or columns.
TEST_F(GprintTest, EveryGlyphKeepsToTheRowsAndColumnsOfItsKind) {
  const std::string tails_to_12 = "gjpqy";
  const std::string accents = "\"'`^";
  for (int code = 33; code <= 125; ++code) {
    const char c = static_cast<char>(code);
    const Extent e = Alone(c);
    const std::string where = "'" + Text(c) + "' (" + std::to_string(code) + ")";
    ASSERT_GT(e.count, 0) << where << " draws nothing";
    EXPECT_GE(e.left, 0) << where;
    // Only the asterisk's bar and the underscore reach the cell's last column.
    EXPECT_EQ(e.right, c == '*' || c == '_' ? 7 : std::min(e.right, 6)) << where;
    if (std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c))) {
      EXPECT_EQ(e.top, 2) << where;
      EXPECT_EQ(e.bottom, c == 'Q' ? 11 : 10) << where;
    } else if (std::islower(static_cast<unsigned char>(c))) {
      EXPECT_GE(e.top, 1) << where;
      EXPECT_EQ(e.bottom, tails_to_12.find(c) != std::string::npos ? 12 : 10) << where;
    } else if (accents.find(c) != std::string::npos) {
      EXPECT_GE(e.top, 0) << where;
      EXPECT_LE(e.bottom, 4) << where;
    } else if (c == '_') {
      EXPECT_EQ(e.top, 12) << where;
      EXPECT_EQ(e.bottom, 12) << where;
      EXPECT_EQ(e.left, 0) << where;
    } else if (c == '$') {
      EXPECT_EQ(e.top, 0) << where;
      EXPECT_EQ(e.bottom, 12) << where;
    } else if (c == ',') {
      EXPECT_EQ(e.bottom, 11) << where;
    } else {
      EXPECT_GE(e.top, 2) << where;
      EXPECT_LE(e.bottom, 10) << where;
    }
  }
}

TEST_F(GprintTest, CharactersWithoutAGlyphDrawNothing) {
  for (int code = 0; code < 256; ++code) {
    if (code >= 33 && code <= 125) continue;
    EXPECT_EQ(StrokeGlyphOf(static_cast<unsigned char>(code)).count, 0) << code;
    ClearScreen();
    GPRINT(100, 100, Text(static_cast<char>(code)), 15);
    EXPECT_EQ(Drawn(Active(), 0, 0, 639, 349).count, 0) << code;
  }
}

// Worked out by hand from the primitives of "1" and "0": the "1"'s cell at x = 2, the "0"'s
// at x = 10.
TEST_F(GprintTest, TenDrawsTheOneAndTheZeroInNeighbouringCells) {
  GPRINT(2, 0, "10", 15);
  EXPECT_EQ(PageArt(Active(), 0, 0, 18, 13), ArtOf({"...................",
                                                    "...................",
                                                    ".....##....#####...",
                                                    "....###...##...##..",
                                                    "...####...##..###..",
                                                    ".....##...##.####..",
                                                    ".....##...####.##..",
                                                    ".....##...###..##..",
                                                    ".....##...##...##..",
                                                    ".....##...##...##..",
                                                    "...######..#####...",
                                                    "...................",
                                                    "...................",
                                                    "..................."}));
}

// The spaces of the race's call to bet leave whatever was under their cells.
TEST_F(GprintTest, SpacesLeaveTheirCellsUntouched) {
  const std::string text = "PLACE YOUR BETS NOW!";
  Page& page = Active();
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) page.At(x, y) = static_cast<uint8_t>(1 + (x * 7 + y * 3) % 13);
  }
  const Page before = page;
  GPRINT(160, 200, text, 15);
  for (int i = 0; i < static_cast<int>(text.size()); ++i) {
    int changed = 0;
    for (int y = 200; y < 214; ++y) {
      for (int x = 160 + 8 * i; x < 168 + 8 * i; ++x) changed += page.At(x, y) != before.At(x, y);
    }
    if (text[i] == ' ') {
      EXPECT_EQ(changed, 0) << "the space at " << i;
    } else {
      EXPECT_GT(changed, 0) << "'" << text[i] << "' at " << i;
    }
  }
  // Nothing outside the 160 x 14 pixels of the 20 cells.
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (x >= 160 && x < 320 && y >= 200 && y < 214) continue;
      ASSERT_EQ(page.At(x, y), before.At(x, y)) << x << "," << y;
    }
  }
}

// Where each character of a text lands: drawn one by one at the expected cells, the page must
// come out the same.
struct AdvanceCase {
  const char* name;
  double x, y;
  std::string text;
  std::vector<std::pair<int, int>> cells;  // expected cell of the characters listed
  std::vector<int> which;                  // their indices in the text
};

TEST_F(GprintTest, EachCharacterAdvancesEightAndANewLineStartsAtTheLeftEdge) {
  const std::string eighty_one = std::string(80, 'H') + "E";
  const std::vector<AdvanceCase> cases = {
      {"begun at 620", 620, 100, "ABCD", {{620, 100}, {628, 100}, {636, 100}, {0, 114}}, {0, 1, 2, 3}},
      {"begun at 631", 631, 100, "ABC", {{631, 100}, {639, 100}, {0, 114}}, {0, 1, 2}},
      {"begun at 632", 632, 100, "AB", {{632, 100}, {0, 114}}, {0, 1}},
      {"a space takes its cell", 616, 50, "A B C", {{616, 50}, {632, 50}, {8, 64}}, {0, 2, 4}},
      {"eighty to a line", 0, 10, eighty_one, {{0, 10}, {632, 10}, {0, 24}}, {0, 79, 80}},
      {"two new lines", 630, 10, std::string(83, 'M'), {{638, 10}, {632, 24}, {0, 38}}, {1, 81, 82}},
  };
  for (const auto& c : cases) {
    ClearScreen();
    GPRINT(c.x, c.y, c.text, 15);
    const Page got = Active();
    ClearScreen();
    // The whole text once more, each character alone at its expected cell.
    std::vector<std::pair<int, int>> cells;
    double x = c.x, y = c.y;
    for (size_t i = 0; i < c.text.size(); ++i) {
      cells.emplace_back(static_cast<int>(x), static_cast<int>(y));
      if (x <= 631) {
        x += 8;
      } else {
        x = 0;
        y += 14;
      }
    }
    for (size_t k = 0; k < c.which.size(); ++k) {
      EXPECT_EQ(cells[c.which[k]], c.cells[k]) << c.name << ": character " << c.which[k];
    }
    for (size_t i = 0; i < c.text.size(); ++i) {
      GPRINT(cells[i].first, cells[i].second, c.text.substr(i, 1), 15);
    }
    EXPECT_EQ(got.pixels, Active().pixels) << c.name;
  }
}

// The begun-at-620 text by its pixels: the third character is cut at the right edge, the
// fourth is whole at the left edge one line lower.
TEST_F(GprintTest, TheThirdCharacterAt636IsClippedAndTheFourthStartsTheNextLine) {
  GPRINT(620, 100, "HHHH", 15);
  const Page& page = Active();
  EXPECT_EQ(PageArt(page, 636, 100, 639, 113), PageArt(page, 620, 100, 623, 113));
  EXPECT_EQ(PageArt(page, 0, 114, 7, 127), PageArt(page, 620, 100, 627, 113));
  EXPECT_EQ(Drawn(page, 0, 0, 639, 99).count, 0);
  EXPECT_EQ(Drawn(page, 8, 100, 619, 349).count, 0);
}

// Each point is rounded on its own, an exact half to the even neighbour: a full stop (two
// columns wide, rows 9 and 10) at a half pixel gets narrower or wider by the parity.
struct RoundingCase {
  double x, y;
  int left, right, top, bottom;  // the full stop's pixels on the page
};

TEST_F(GprintTest, EveryPointIsRoundedToTheNearestPixel) {
  const std::vector<RoundingCase> cases = {
      {10, 20, 13, 14, 29, 30},     {10.4, 20.4, 13, 14, 29, 30}, {10.6, 19.6, 14, 15, 29, 30},
      {10.5, 20, 14, 14, 29, 30},   {11.5, 20, 14, 16, 29, 30},   {10, 20.5, 13, 14, 30, 30},
      {10, 19.5, 13, 14, 28, 30},   {-0.5, 20, 2, 4, 29, 30},
  };
  for (const auto& c : cases) {
    ClearScreen();
    GPRINT(c.x, c.y, ".", 15);
    const Extent e = Drawn(Active(), 0, 0, 639, 349);
    const std::string where = "at " + std::to_string(c.x) + ", " + std::to_string(c.y);
    EXPECT_EQ(e.left, c.left) << where;
    EXPECT_EQ(e.right, c.right) << where;
    EXPECT_EQ(e.top, c.top) << where;
    EXPECT_EQ(e.bottom, c.bottom) << where;
    EXPECT_EQ(e.count, (c.right - c.left + 1) * (c.bottom - c.top + 1)) << where;
  }
}

// Off the page in every direction, near or far: the part on the page is drawn, the rest is
// dropped and nothing fails.
TEST_F(GprintTest, DrawingOffThePageIsClipped) {
  GPRINT(100, 100, "8", 15);
  const Page whole = Active();
  struct Case {
    double x, y;
    int dx0, dy0, dx1, dy1;  // the part of the cell that lies on the page; none when dx1 < 0
  };
  const std::vector<Case> cases = {
      {-3, -5, 3, 5, 7, 13},       {636, 340, 0, 0, 3, 9},       {-7, 100, 7, 0, 7, 13},
      {100, -13, 0, 13, 7, 13},    {-1.0e9, 10, 0, 0, -1, -1},   {10, 5.0e9, 0, 0, -1, -1},
      {-40000, -40000, 0, 0, -1, -1}, {640, 100, 0, 0, -1, -1},  {100, 350, 0, 0, -1, -1},
  };
  for (const Case& c : cases) {
    ClearScreen();
    GPRINT(c.x, c.y, "8", 15);
    const std::string where = std::to_string(c.x) + ", " + std::to_string(c.y);
    const Extent all = Drawn(Active(), 0, 0, 639, 349);
    if (c.dx1 < 0) {
      EXPECT_EQ(all.count, 0) << where;
      continue;
    }
    const int x = static_cast<int>(c.x), y = static_cast<int>(c.y);
    EXPECT_EQ(PageArt(Active(), x + c.dx0, y + c.dy0, x + c.dx1, y + c.dy1),
              PageArt(whole, 100 + c.dx0, 100 + c.dy0, 100 + c.dx1, 100 + c.dy1))
        << where;
    EXPECT_EQ(all.count, Drawn(whole, 100 + c.dx0, 100 + c.dy0, 100 + c.dx1, 100 + c.dy1).count)
        << where;
  }
}

// The lettering draws on the page being drawn on and nowhere else, in the colour reduced as
// every colour is, in both graphics modes.
TEST_F(GprintTest, DrawsOnTheActivePageInTheReducedColour) {
  struct Case {
    ScreenMode mode;
    int active, visible;
    long long colour;
    int ink;
  };
  for (const Case& c : std::vector<Case>{{Mode640x350, 1, 0, 4, 4},
                                          {Mode640x350, 0, 1, 30, 15},
                                          {Mode640x480, 0, 0, 260, 4},
                                          {Mode640x480, 0, 0, -1, 15}}) {
    SetScreenMode(c.mode, c.active, c.visible);
    const int height = c.mode == Mode640x350 ? 350 : 480;
    sys.screen.pages[c.active].pixels.assign(sys.screen.pages[c.active].pixels.size(), 0);
    const Page shown = sys.screen.pages[c.visible];
    GPRINT(300, height - 10, "W", c.colour);
    const Page& page = sys.screen.pages[c.active];
    const Extent e = Drawn(page, 300, height - 10, 307, height - 1);
    EXPECT_EQ(e.top, 2);
    EXPECT_EQ(e.bottom, 9) << "clipped at the last row";
    EXPECT_EQ(Drawn(page, 0, 0, 639, height - 1).count, e.count);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < 640; ++x) {
        if (page.At(x, y) != 0) {
          ASSERT_EQ(page.At(x, y), c.ink) << c.colour;
        }
      }
    }
    if (c.active != c.visible) {
      EXPECT_EQ(sys.screen.pages[c.visible].pixels, shown.pixels) << "the shown page changed";
    }
  }
}

// Lettering is not printing: the text cursor, the text colour and the caller's coordinates
// stay as they were. The strokes leave the drawing colour and the pen as the raster
// operations do; a text with nothing to draw leaves them too.
TEST_F(GprintTest, LeavesTheCursorTheTextColourAndTheCallersCoordinates) {
  SetScreenMode(Mode640x350, 1, 0);
  SetTextColour(3);
  LocateCursor(7, 12);
  const auto cursors = sys.screen.cursors;
  double x = 200.25, y = 100.75;
  GPRINT(x, y, "Ab9", 6);
  EXPECT_EQ(x, 200.25);
  EXPECT_EQ(y, 100.75);
  EXPECT_EQ(sys.screen.text_colour, 3);
  for (int page = 0; page < 2; ++page) {
    EXPECT_EQ(sys.screen.cursors[page].row, cursors[page].row);
    EXPECT_EQ(sys.screen.cursors[page].column, cursors[page].column);
  }
  // The last stroke of "9" is the line (1,10)-(4,10), its cell at x = 216.
  EXPECT_EQ(sys.screen.draw.draw_colour, 6);
  EXPECT_EQ(PenX(), 216 + 4);
  EXPECT_EQ(PenY(), 101 + 10);

  SetPenPixel(5, 6);
  sys.screen.draw.draw_colour = 2;
  GPRINT(10, 10, "  ~", 9);
  GPRINT(10, 10, "", 9);
  EXPECT_EQ(sys.screen.draw.draw_colour, 2);
  EXPECT_EQ(PenX(), 5);
  EXPECT_EQ(PenY(), 6);
}

// Every glyph enlarged six times, sixteen to a row, each on a dark grey cell so that its
// place in the cell shows. Looked at by eye: each must read as its character.
TEST_F(GprintTest, PictureOfEveryGlyph) {
  FillBox(0, 0, 639, 349, 1);
  for (int code = 33; code <= 125; ++code) {
    const int i = code - 33;
    const int x = 2 + 10 * (i % 16), y = 2 + 16 * (i / 16);
    FillBox(x, y, x + 7, y + 13, 8);
    GPRINT(x, y, Text(static_cast<char>(code)), 15);
  }
  constexpr int kScale = 6, kWidth = 162, kHeight = 98;
  std::vector<uint8_t> big(static_cast<size_t>(kWidth * kScale) * kHeight * kScale);
  for (int y = 0; y < kHeight * kScale; ++y) {
    for (int x = 0; x < kWidth * kScale; ++x) {
      big[static_cast<size_t>(y) * kWidth * kScale + x] = Active().At(x / kScale, y / kScale);
    }
  }
  ShownPicture picture = VisiblePicture();
  picture.pixels = big.data();
  picture.width = kWidth * kScale;
  picture.height = kHeight * kScale;
  std::string error;
  EXPECT_TRUE(WritePng(TestFilePath("quafflin_stroke_font.png"), picture, &error)) << error;
}

}  // namespace
}  // namespace quafflin
