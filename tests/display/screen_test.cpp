// The screen model: printing, modes and pages, palette, colour reduction, rounding, errors.
#include "display/screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "display/errors.h"
#include "display/glyphs.h"
#include "tests/support/sim_fixture.h"

namespace quafflin {
namespace {

class ScreenTest : public SimTest {
 protected:
  void SetUp() override { SetScreenMode(Mode640x350, 0, 0); }

  // Cursors are kept per page, with rows and columns counted from 1.
  const TextCursor& Cursor() { return sys.screen.cursors[sys.screen.active_page]; }
  const Page& Active() { return sys.screen.pages[sys.screen.active_page]; }

  // True when the cell at (row, column) holds exactly the glyph `ch` in `colour`.
  bool CellHolds(int row, int column, unsigned char ch, int colour) {
    // The cell height picks the font: 16 lines give 30 rows on 480 lines, 14 lines give 25 rows on
    // 350.
    const int h = CellHeight(sys.screen.mode);
    const uint8_t* glyph = h == 16 ? kGlyphs8x16[ch] : kGlyphs8x14[ch];
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < 8; ++x) {
        // The top bit of a glyph byte is the leftmost pixel. Clear bits must be colour 0, so
        // leftover background in the cell fails the check as well.
        const int want = (glyph[y] & (0x80 >> x)) ? colour : 0;
        if (Active().At(8 * (column - 1) + x, h * (row - 1) + y) != want) return false;
      }
    }
    return true;
  }
  // With colour 0 both set and clear glyph bits expect 0, so the cell must be entirely black.
  bool CellBlank(int row, int column) { return CellHolds(row, column, ' ', 0); }
};

TEST_F(ScreenTest, TextThatDoesNotFitStartsOnTheNextRow) {
  // Columns 75 to 80 hold six characters and the text has ten, so it moves to row 6 as a whole and
  // the cursor ends at 11.
  LocateCursor(5, 75);
  PrintText("ABCDEFGHIJ", false);
  EXPECT_TRUE(CellHolds(6, 1, 'A', 15));
  EXPECT_TRUE(CellHolds(6, 10, 'J', 15));
  for (int c = 75; c <= 80; ++c) EXPECT_TRUE(CellBlank(5, c)) << "column " << c;
  EXPECT_EQ(Cursor().row, 6);
  EXPECT_EQ(Cursor().column, 11);
}

TEST_F(ScreenTest, TextEndingInColumn80LeavesAPendingWrap) {
  // Ten characters from column 71 end exactly in column 80, so the text fits and the wrap is put
  // off. Column 81 marks that state.
  LocateCursor(5, 71);
  PrintText("ABCDEFGHIJ", false);
  EXPECT_TRUE(CellHolds(5, 71, 'A', 15));
  EXPECT_TRUE(CellHolds(5, 80, 'J', 15));
  EXPECT_EQ(Cursor().row, 5);
  EXPECT_EQ(Cursor().column, 81);
  // More text wraps first; it does not lose a character to column 81.
  PrintText("K", false);
  EXPECT_TRUE(CellHolds(6, 1, 'K', 15));
  EXPECT_EQ(Cursor().column, 2);
}

TEST_F(ScreenTest, LineBreakAfterColumn80LeavesNoEmptyRow) {
  LocateCursor(5, 71);
  PrintText("ABCDEFGHIJ", true);
  // The break uses up the pending wrap. Doing both would put the cursor on row 7 and leave row 6
  // empty.
  EXPECT_EQ(Cursor().row, 6);
  EXPECT_EQ(Cursor().column, 1);
  PrintText("X", true);
  EXPECT_TRUE(CellHolds(6, 1, 'X', 15));
}

TEST_F(ScreenTest, ALongTextWrapsCharacterByCharacter) {
  LocateCursor(3, 1);
  // A text of 85 is longer than a row, so moving it down whole cannot help. It fills row 3 with 80
  // characters and puts the other five on row 4.
  PrintText(std::string(85, 'Z'), false);
  EXPECT_TRUE(CellHolds(3, 80, 'Z', 15));
  EXPECT_TRUE(CellHolds(4, 5, 'Z', 15));
  EXPECT_TRUE(CellBlank(4, 6));
  EXPECT_EQ(Cursor().row, 4);
  EXPECT_EQ(Cursor().column, 6);
}

TEST_F(ScreenTest, LineBreakOnTheWindowsBottomRowScrollsTheWindow) {
  struct Case {
    ScreenMode mode;
    int bottom, last;
  };
  // The scrolling window ends one row above the last screen row, which keeps its text as a status
  // line.
  for (Case c : {Case{Mode640x350, 24, 25}, Case{Mode640x480, 29, 30}}) {
    SetScreenMode(c.mode, 0, 0);
    LocateCursor(1, 1);
    PrintText("TOP", false);
    LocateCursor(c.bottom, 1);
    PrintText("BOTTOM", false);
    LocateCursor(c.last, 1);
    PrintText("STATUS", false);
    LocateCursor(c.bottom, 10);
    // An empty text with a line break prints nothing, so whatever moves is due to the break alone.
    PrintText("", true);
    EXPECT_EQ(Cursor().row, c.bottom);
    EXPECT_EQ(Cursor().column, 1);
    EXPECT_TRUE(CellHolds(c.bottom - 1, 1, 'B', 15)) << "the bottom row moved up one row";
    EXPECT_TRUE(CellBlank(c.bottom, 1)) << "the freed row is black";
    EXPECT_TRUE(CellBlank(1, 1)) << "the top row scrolled away";
    EXPECT_TRUE(CellHolds(c.last, 1, 'S', 15)) << "the last screen row is outside the window";
    // A break on the last screen row scrolls the window as well and lands on its bottom row.
    LocateCursor(c.last, 1);
    PrintText("", true);
    EXPECT_EQ(Cursor().row, c.bottom);
    // This is the second scroll, so the text first printed on the bottom row is now two rows up:
    // row 24, then 23, then 22 in the 350-line mode.
    EXPECT_TRUE(CellHolds(c.bottom - 2, 1, 'B', 15));
  }
}

TEST_F(ScreenTest, PrintingOverwritesTheWholeCell) {
  auto& page = sys.screen.pages[0];
  // A page full of colour 4 shows whether the clear pixels of the glyph are written too. They must
  // turn black.
  std::fill(page.pixels.begin(), page.pixels.end(), uint8_t{4});
  SetTextColour(14);
  LocateCursor(2, 3);
  PrintText("I", false);
  EXPECT_TRUE(CellHolds(2, 3, 'I', 14));
  // The cell at row 2, column 3 starts at pixel 16,14, so 15,14 is the pixel just left of it.
  EXPECT_EQ(page.At(15, 14), 4) << "the neighbouring cell is untouched";
}

TEST_F(ScreenTest, SameModeAndPagesChangesNothing) {
  SetScreenMode(Mode640x350, 1, 0);
  sys.screen.pages[1].At(3, 3) = 9;
  SetTextColour(3);
  sys.screen.draw.draw_colour = 5;
  LocateCursor(7, 7);
  // Read after the setup, so that a change in the version can come only from the repeated call
  // below.
  const uint64_t version = sys.screen.shown_version;
  SetScreenMode(Mode640x350, 1, 0);
  EXPECT_EQ(sys.screen.text_colour, 3);
  EXPECT_EQ(sys.screen.draw.draw_colour, 5);
  EXPECT_EQ(sys.screen.pages[1].At(3, 3), 9);
  EXPECT_EQ(Cursor().row, 7);
  EXPECT_EQ(sys.screen.shown_version, version);
}

TEST_F(ScreenTest, PageSwitchKeepsPagesAndPaletteButResetsColours) {
  SetScreenMode(Mode640x350, 1, 0);
  sys.screen.pages[0].At(1, 1) = 7;
  sys.screen.pages[1].At(2, 2) = 8;
  SetPalette(14, 38);
  SetTextColour(3);
  sys.screen.draw.draw_colour = 5;
  SetPenPixel(10, 20);
  // Only the active page differs from the current state. That is enough to set both colours back
  // to 15, while pixels, palette and pen carry over.
  SetScreenMode(Mode640x350, 0, 0);
  EXPECT_EQ(sys.screen.pages[0].At(1, 1), 7);
  EXPECT_EQ(sys.screen.pages[1].At(2, 2), 8);
  EXPECT_EQ(sys.screen.palette[14], 38u);
  EXPECT_EQ(sys.screen.text_colour, 15);
  EXPECT_EQ(sys.screen.draw.draw_colour, 15);
  EXPECT_EQ(PenX(), 10);
  EXPECT_EQ(PenY(), 20);
}

TEST_F(ScreenTest, EachPageKeepsItsOwnCursor) {
  SetScreenMode(Mode640x350, 1, 0);
  LocateCursor(5, 5);
  SetScreenMode(Mode640x350, 0, 0);
  LocateCursor(10, 10);
  SetScreenMode(Mode640x350, 1, 0);
  // No LocateCursor comes before this print, so landing at 5,5 shows that page 1 kept its cursor
  // while page 0 moved its own.
  PrintText("P", false);
  EXPECT_TRUE(CellHolds(5, 5, 'P', 15));
  SetScreenMode(Mode640x350, 0, 0);
  EXPECT_EQ(Cursor().row, 10);
  EXPECT_EQ(Cursor().column, 10);
}

TEST_F(ScreenTest, ANewModeStartsAfresh) {
  SetScreenMode(Mode640x350, 1, 0);
  sys.screen.pages[0].At(1, 1) = 7;
  SetPalette(14, 38);
  LocateCursor(9, 9);
  sys.screen.draw.turn_angle = 90;
  // A change of mode, unlike a page switch, drops everything: pixels, palette, cursor, pen and
  // turn angle. The pen goes to the middle of the new page.
  SetScreenMode(Mode640x480, 0, 0);
  EXPECT_EQ(Active().width, 640);
  EXPECT_EQ(Active().height, 480);
  EXPECT_EQ(Active().At(1, 1), 0);
  // In this mode a palette value is red + 256 * green + 65536 * blue, with levels from 0 to 63.
  EXPECT_EQ(sys.screen.palette[14], 63u + 256u * 63u + 65536u * 21u);
  EXPECT_EQ(Cursor().row, 1);
  EXPECT_EQ(Cursor().column, 1);
  EXPECT_EQ(PenX(), 320);
  EXPECT_EQ(PenY(), 240);
  EXPECT_EQ(sys.screen.draw.turn_angle, 0);
  SetScreenMode(Mode640x350, 1, 0);
  // The default for entry 14 is 62 here and a three-level value in the 480-line mode, but both
  // show the same yellow.
  EXPECT_EQ(sys.screen.palette[14], 62u);
  EXPECT_EQ(PenY(), 175);
}

TEST_F(ScreenTest, ClearScreenClearsTheDrawnPageOnly) {
  SetScreenMode(Mode640x350, 1, 0);
  sys.screen.pages[0].At(5, 5) = 3;
  sys.screen.pages[1].At(5, 5) = 3;
  SetTextColour(9);
  LocateCursor(4, 4);
  // Page 1 is active and page 0 visible, so what is on show stays as it was. The cursor returns to
  // the top and the pen to the middle.
  ClearScreen();
  EXPECT_EQ(sys.screen.pages[0].At(5, 5), 3);
  EXPECT_EQ(sys.screen.pages[1].At(5, 5), 0);
  EXPECT_EQ(sys.screen.draw.draw_colour, 9) << "the drawing colour becomes the text colour";
  EXPECT_EQ(Cursor().row, 1);
  EXPECT_EQ(PenX(), 320);
  EXPECT_EQ(PenY(), 175);
}

TEST_F(ScreenTest, CopyPageCopiesWhateverTheActivePageIs) {
  SetScreenMode(Mode640x350, 0, 0);
  // The last pixel of the page is used, so a copy that stopped short would miss it.
  sys.screen.pages[1].At(639, 349) = 12;
  CopyPage(1, 0);
  EXPECT_EQ(sys.screen.pages[0].At(639, 349), 12);
}

TEST(ColourReduction, LowEightBitsThenAtMost15) {
  struct Case {
    long long in;
    int out;
  };
  // 260 keeps its low byte 4, while 271 keeps 15. Negative values go by their two's complement low
  // byte: -1 gives 255 and then 15, -256 gives 0.
  for (Case c : {Case{0, 0}, {7, 7}, {15, 15}, {16, 15}, {30, 15}, {255, 15}, {256, 0},
                 {271, 15}, {260, 4}, {-1, 15}, {-256, 0}}) {
    EXPECT_EQ(ReduceColour(c.in), c.out) << c.in;
  }
}

TEST(CoordinateRounding, NearestWithHalvesToEven) {
  struct Case {
    double in;
    int out;
  };
  // Rounding comes before the range check. -32768.5 goes to the even -32768 and is accepted, while
  // 32767.5 goes to 32768 and is refused below.
  for (Case c : {Case{100.5, 100}, {101.5, 102}, {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4},
                 {0.49, 0}, {0.51, 1}, {-0.5, 0}, {32767.4, 32767}, {-32768.4, -32768},
                 // The halves at both ends of the range: the range holds for the rounded value.
                 {-32768.5, -32768}, {-32767.5, -32768}, {32766.5, 32766}}) {
    EXPECT_EQ(RoundCoord(c.in), c.out) << c.in;
  }
  // NaN fails as well and must not slip through a comparison with the limits.
  for (double bad : {32767.5, 32768.0, -32769.5, -32768.6, 40000.0, 1e300, -1e300, std::nan("")}) {
    EXPECT_THROW(RoundCoord(bad), ProgramError) << bad;
  }
}

TEST(PaletteColours, BothEncodings) {
  struct Case {
    ScreenMode mode;
    uint32_t value, rgb;
  };
  // In the 350-line mode bits 0 to 2 add 0xAA to blue, green and red, and bits 3 to 5 add 0x55 in
  // the same order. So 38 = 32 + 4 + 2 is red 0xFF and green 0xAA. In the other mode 13621 = 53 +
  // 256 * 53, and level 53 scales to 0xD7.
  for (Case c : {Case{Mode640x350, 38, 0xFFAA00}, {Mode640x350, 20, 0xAA5500},
                 {Mode640x350, 56, 0x555555}, {Mode640x350, 63, 0xFFFFFF},
                 {Mode640x350, 0, 0x000000}, {Mode640x480, 13621, 0xD7D700},
                 {Mode640x480, 42 + 256 * 21, 0xAA5500}, {Mode640x480, 63 + 256 * 63 + 65536 * 21, 0xFFFF55}}) {
    EXPECT_EQ(PaletteRgb(c.mode, c.value), c.rgb) << c.value;
  }
}

TEST_F(ScreenTest, DefaultPalettesShowTheSameSixteenColours) {
  const uint32_t expected[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                 0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (ScreenMode mode : {Mode640x350, Mode640x480}) {
    SetScreenMode(mode, 0, 0);
    // The comparison is made on the final RGB values because the stored palette numbers differ by
    // mode: 0xAA5500 is 20 in one and 42 + 256 * 21 in the other.
    const ShownPicture pic = VisiblePicture();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(pic.rgb[i], expected[i]) << ModeAspect(mode) << " " << i;
  }
}

TEST_F(ScreenTest, InvalidArgumentsAreIllegalFunctionCalls) {
  struct Case {
    const char* what;
    ScreenMode mode;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"page 2", Mode640x350, [] { SetScreenMode(Mode640x350, 2, 0); }},
      {"visible page 2", Mode640x350, [] { SetScreenMode(Mode640x350, 0, 2); }},
      {"page 1 of the 480-line mode", Mode640x350, [] { SetScreenMode(Mode640x480, 1, 0); }},
      {"negative page", Mode640x350, [] { SetScreenMode(Mode640x350, -1, 0); }},
      {"row 26", Mode640x350, [] { LocateCursor(26, 1); }},
      {"row 31", Mode640x480, [] { LocateCursor(31, 1); }},
      {"row 0", Mode640x350, [] { LocateCursor(0, 1); }},
      {"column 81", Mode640x350, [] { LocateCursor(1, 81); }},
      {"column 0", Mode640x480, [] { LocateCursor(1, 0); }},
      {"text colour 16", Mode640x350, [] { SetTextColour(16); }},
      {"text colour -1", Mode640x350, [] { SetTextColour(-1); }},
      {"palette entry 16", Mode640x350, [] { SetPalette(16, 1); }},
      {"palette value 64", Mode640x350, [] { SetPalette(1, 64); }},
      {"palette level 64", Mode640x480, [] { SetPalette(1, 64); }},
      {"palette blue 64", Mode640x480, [] { SetPalette(1, 64LL * 65536); }},
      {"negative palette value", Mode640x480, [] { SetPalette(1, -1); }},
      {"copy from page 2", Mode640x350, [] { CopyPage(2, 0); }},
      {"copy to page 1 of the 480-line mode", Mode640x480, [] { CopyPage(0, 1); }},
  };
  for (const Case& c : cases) {
    // Limits depend on the mode, so each case names its own. Row 26 is refused on 350 lines, where
    // there are 25 rows, but would be valid among the 30 rows of the 480-line mode.
    SetScreenMode(c.mode, 0, 0);
    try {
      c.call();
      // Reached when the call returns normally. It records the failure without leaving the loop,
      // so the remaining cases still run.
      ADD_FAILURE() << c.what << ": no error";
    } catch (const ProgramError& e) {
      EXPECT_STREQ(e.what(), "Illegal function call") << c.what;
    }
  }
  // The edges of the ranges are fine.
  SetScreenMode(Mode640x480, 0, 0);
  LocateCursor(30, 80);
  SetPalette(14, 13621);
  SetPalette(15, 63 + 256 * 63 + 65536 * 63);
  // The 350-line mode has two pages, so page 1 is valid here both for drawing and for showing.
  SetScreenMode(Mode640x350, 1, 1);
  LocateCursor(25, 80);
  SetPalette(15, 63);
  SetTextColour(15);
}

}  // namespace
}  // namespace quafflin
