// The card table pieces in virtual time: the marker choices with their beeps and wraps, the
// player-count box, the slide-in frame by frame, the rank stacks and the continue prompt.
#include "games/card_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cards/deck.h"
#include "display/draw_commands.h"
#include "display/keyboard.h"
#include "display/raster.h"
#include "display/screen.h"
#include "display/trace.h"
#include "tools/png_writer.h"
#include "tests/display/draw_test_support.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/test_files.h"

namespace quafflin {
namespace {

// Arrow keys arrive as extended keys, two characters each: a zero byte and then the scan code.
// They are built once here so the scripts below can compare and replay them as plain strings.
const std::string kLeft = ExtendedKey(kScanLeft);
const std::string kRight = ExtendedKey(kScanRight);
const std::string kUp = ExtendedKey(kScanUp);
const std::string kDown = ExtendedKey(kScanDown);
const std::string kF1 = ExtendedKey(59);
// The marker as the trace writes it, already quoted and escaped: six characters, from the opening
// quote through the backslash, x, 1 and 0 to the closing quote. It is compared with trace text, so
// it must not go through QuoteText again.
const std::string kMarkerText = "\"\\x10\"";

// Builds the trace line for a print. The text must come in already quoted, so PrintEvent(24, 30,
// kMarkerText) gives print 24 30 "\x10", while a raw string would never match.
std::string PrintEvent(int row, int column, const std::string& quoted) {
  return "print " + std::to_string(row) + " " + std::to_string(column) + " " + quoted;
}

class CardTableTest : public ShellTest {
 protected:
  // Keys 0.3 s apart from `from_s` on; returns the cycle of the last.
  uint64_t PressKeys(double from_s, const std::vector<std::string>& keys) {
    uint64_t at = CyclesAt(from_s);
    for (const auto& key : keys) {
      machine.PressKeyAt(at, key);
      at += static_cast<uint64_t>(0.3 * kTimerHz);
    }
    // The loop has stepped once past the last key, so one step is taken back. The step is
    // truncated in the same way as in the loop, which makes the result exact to the cycle. The
    // list must not be empty, or the result lies before from_s.
    return at - static_cast<uint64_t>(0.3 * kTimerHz);
  }
  void ShotAt(double at_s, const std::string& name) {
    // The name is captured by value because the callback runs later, inside the call under test,
    // when the caller's string may be gone.
    machine.At(CyclesAt(at_s), [name] { Shot(name); });
  }
  static void Shot(const std::string& name) {
    std::string error;
    // A picture that can't be written fails the test with the writer's error, but the test goes
    // on.
    EXPECT_TRUE(WritePng(TestFilePath("quafflin_" + name + ".png"), VisiblePicture(), &error)) << error;
  }
  // The print and tone events, in order, from `from` on.
  std::vector<std::string> PrintsAndTones(size_t from = 0) const {
    std::vector<std::string> out;
    // The start is an index into the events, not a time. Key and mode events are dropped, so the
    // expected traces need not mention them.
    for (size_t i = from; i < events.size(); ++i) {
      const std::string& t = events[i].text;
      if (t.starts_with("print ") || t.starts_with("tone ")) out.push_back(t);
    }
    return out;
  }
  // Whether the text cell shows anything but black.
  static bool CellInked(const Page& page, int row, int column) {
    // A 480-line page has text rows 16 pixels high. The 350-line page has rows of 14.
    const int h = page.height == 480 ? 16 : 14;
    // Rows and columns count from 1 and the bounds are inclusive: row 24, column 30 on the
    // 480-line page covers x 232 to 239 and y 368 to 383.
    const auto census = ColourCensus(page, (column - 1) * 8, (row - 1) * h, column * 8 - 1, row * h - 1);
    // A second colour means something is drawn on the cell. A single colour counts as ink too
    // unless it is black, so a cell lying on a coloured background is reported as inked.
    return census.size() > 1 || census.begin()->first != 0;
  }
};

// --- choices on a row ------------------------------------------------------------------------

struct RowUse {
  const char* name;
  ScreenMode mode;
  int row;
  const char* list;
  // A value v has its marker in column step * v + base. In these rows the first value comes out at
  // column 30: 5 * 2 + 20, 7 * 2 + 16 and 3 * 0 + 30. The list itself is printed from column 31.
  int first, last, step, base;
};
// In each list the labels begin exactly step characters apart. That is why the two-digit 10 in the
// rank list is followed by one space instead of two: J then starts at offset 27, column 58, right
// after its marker column 3 * 9 + 30 = 57.
const RowUse kRowUses[] = {
    {"ThirteenBeersPlayers", Mode640x480, 24, "2    3    4    5    6", 2, 6, 5, 20},
    {"ScrewTheDealerPlayers", Mode640x480, 24, "2      3      4", 2, 4, 7, 16},
    {"RankGuess", Mode640x480, 24, "2  3  4  5  6  7  8  9  10 J  Q  K  A", 0, 12, 3, 30},
    {"DrinkingSevenPlayers", Mode640x350, 16, "2    3    4    5    6", 2, 6, 5, 20},
};

struct KeyScript {
  const char* name;
  std::vector<std::string> keys;  // the last is Enter or Escape
};
// Found by the test framework when it prints a parameter, so a failure names the script instead of
// dumping its contents.
void PrintTo(const KeyScript& s, std::ostream* os) { *os << s.name; }

// What the row shows and returns after `keys`, worked out from the rules of the choice: the
// prints and beeps in order, the value (none for Escape) and the marker's last column.
struct RowModel {
  std::vector<std::string> trace;
  std::optional<int> result;
  int marker_column = 30;
};
RowModel ModelRow(const RowUse& use, const std::vector<std::string>& keys) {
  RowModel m;
  // The marker is printed before the list, and neither print makes a sound.
  m.trace = {PrintEvent(use.row, 30, kMarkerText), PrintEvent(use.row, 31, QuoteText(use.list))};
  int v = use.first;
  for (const std::string& key : keys) {
    int moved = v;
    // Both ends wrap. With the values 2 to 6, left from 2 gives 6, so the marker is blanked in
    // column 30 and drawn again in column 50.
    if (key == kLeft) moved = v == use.first ? use.last : v - 1;
    if (key == kRight) moved = v == use.last ? use.first : v + 1;
    // A move traces three events in a fixed order: the old marker blanked, the new one drawn, then
    // the beep. The blank uses v, so v may change only after it has been recorded.
    if (key == kLeft || key == kRight) {
      m.trace.push_back(PrintEvent(use.row, use.step * v + use.base, "\" \""));
      m.trace.push_back(PrintEvent(use.row, use.step * moved + use.base, kMarkerText));
      m.trace.push_back("tone 500 3");
      v = moved;
    }
    // Enter ends the script with the value the marker stands on. Keys after it would have no
    // effect on the model.
    if (key == "\r") {
      m.result = v;
      break;
    }
    // Escape leaves the result empty, but the marker stays where it was, so its column is still
    // worked out below.
    if (key == "\x1b") break;
  }
  m.marker_column = use.step * v + use.base;
  return m;
}

class SelectOnRowTest : public CardTableTest, public ::testing::WithParamInterface<KeyScript> {};

// One script is run against all four rows in turn, so its outcome has to be modelled for ranges of
// three, five and thirteen values.
TEST_P(SelectOnRowTest, MovesWrapsBeepsAndReturnsAsTheKeysSay) {
  const KeyScript& script = GetParam();
  for (const RowUse& use : kRowUses) {
    SCOPED_TRACE(use.name);
    SetScreenMode(use.mode, 0, 0);
    events.clear();
    // The virtual clock runs on from one row to the next, so key times are taken from the current
    // moment and not from zero.
    const double start = ElapsedSeconds();
    // SelectOnRow blocks until a key ends it, so the whole script is scheduled before the call.
    const uint64_t last_key = PressKeys(start + 0.2, script.keys);
    const std::optional<int> got = SelectOnRow(use.row, use.list, use.first, use.last, use.step, use.base);

    const RowModel want = ModelRow(use, script.keys);
    EXPECT_EQ(got, want.result);
    EXPECT_EQ(PrintsAndTones(), want.trace);
    EXPECT_EQ(machine.NowCycles(), last_key) << "returns on the key that ends it";
    // On the screen only the marker's own column of all the values' columns is inked.
    const Page& page = VisiblePage();
    for (int v = use.first; v <= use.last; ++v) {
      // Looking at the columns of all the values catches a marker left behind at an old place as
      // well as one missing at the new place.
      const int column = use.step * v + use.base;
      EXPECT_EQ(CellInked(page, use.row, column), column == want.marker_column) << "value " << v;
    }
    // Each choice's text begins right after its marker's column.
    EXPECT_NE(use.list[use.step * use.last + use.base - 30], ' ');
  }
}

// The fourteen rights go past a full circle on every row. Five values end four places on, at 6;
// three values end two places on, at 4; thirteen values end one place on, at value 1.
INSTANTIATE_TEST_SUITE_P(
    Keys, SelectOnRowTest,
    ::testing::Values(KeyScript{"EnterAtOnceGivesTheFirst", {"\r"}},
                      KeyScript{"EscapeAtOnce", {"\x1b"}},
                      KeyScript{"RightTwice", {kRight, kRight, "\r"}},
                      KeyScript{"LeftFromTheFirstWrapsToTheLast", {kLeft, "\r"}},
                      KeyScript{"RightFromTheLastWrapsToTheFirst", {kLeft, kRight, "\r"}},
                      KeyScript{"AllTheWayRoundToTheRight",
                                {kRight, kRight, kRight, kRight, kRight, kRight, kRight, kRight, kRight, kRight,
                                 kRight, kRight, kRight, kRight, "\r"}},
                      KeyScript{"LeftTwiceBackwards", {kLeft, kLeft, "\r"}},
                      KeyScript{"OtherKeysDoNothing", {"a", "7", " ", kUp, kDown, kF1, "\t", "\r"}},
                      KeyScript{"OtherKeysBetweenMoves", {kRight, "x", kUp, kRight, kDown, kLeft, "\r"}},
                      KeyScript{"EscapeAfterMoves", {kRight, kRight, kLeft, "\x1b"}}),
    [](const ::testing::TestParamInfo<KeyScript>& info) { return std::string(info.param.name); });

TEST_F(CardTableTest, EachMoveBeepsFiveHundredHertzForThreeTicks) {
  SetScreenMode(Mode640x480, 0, 0);
  PressAt(0.2, kRight);
  PressAt(1.0, "\r");
  ASSERT_EQ(SelectOnRow(24, "2    3    4    5    6", 2, 6, 5, 20), 3);
  const auto& log = machine.SpeakerLog();
  // One move gives two changes of the speaker, the tone on and the tone off. Neither drawing the
  // row nor Enter adds a sound.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].hz, 500u);
  // The speaker follows at the note player's next step.
  EXPECT_GE(log[0].cycle, CyclesAt(0.2));
  // The tone starts with the player's next step, so it may lag behind the key by up to one player
  // tick.
  EXPECT_LE(log[0].cycle, CyclesAt(0.2) + kCyclesPerPlayerTick);
  EXPECT_EQ(log[1].hz, 0u);
  // The same length as the menu's beep: 99 player ticks.
  EXPECT_EQ(log[1].cycle - log[0].cycle, 99 * kCyclesPerPlayerTick);
}

// --- the player-count box ------------------------------------------------------------------------

struct PlayerBox {
  const char* name;
  ScreenMode mode;
  // The box edges are pixels and the heading is a text row. The choices go on the row below it: on
  // the 480-line page rows 23 and 24 cover y 352 to 383, inside the box from 345 to 390.
  int y1, y2, heading_row;
  const char* list;
  // There is no first value because the count starts at 2. Left from there wraps to last.
  int last, step, base;
};
const PlayerBox kPlayerBoxes[] = {
    {"ThirteenBeers", Mode640x480, 345, 390, 23, "2    3    4    5    6", 6, 5, 20},
    {"ScrewTheDealer", Mode640x480, 345, 390, 23, "2      3      4", 4, 7, 16},
    {"DrinkingSeven", Mode640x350, 195, 230, 15, "2    3    4    5    6", 6, 5, 20},
};

TEST_F(CardTableTest, ThePlayerBoxIsErasedOnEnterAndStaysOnEscape) {
  struct Case {
    std::vector<std::string> keys;
    // The expected value is a function of the box because the wrap to the left gives 6 in two of
    // the boxes and 4 in the other.
    std::optional<int> (*want)(const PlayerBox&);
  };
  const Case cases[] = {
      {{"\r"}, [](const PlayerBox&) -> std::optional<int> { return 2; }},
      {{kRight, "\r"}, [](const PlayerBox&) -> std::optional<int> { return 3; }},
      {{kLeft, "\r"}, [](const PlayerBox& b) -> std::optional<int> { return b.last; }},
      {{kRight, "\x1b"}, [](const PlayerBox&) -> std::optional<int> { return std::nullopt; }},
  };
  for (const PlayerBox& box : kPlayerBoxes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(box.name) + " after " + std::to_string(c.keys.size()) + " keys, last " +
                   QuoteText(c.keys.back()));
      SetScreenMode(box.mode, 0, 0);
      const int bottom = box.mode == Mode640x480 ? 479 : 349;
      FillBox(0, 0, 639, bottom, 2);  // a background, to see where the erasing stops
      events.clear();
      const double start = ElapsedSeconds();
      const uint64_t last_key = PressKeys(start + 0.2, c.keys);
      Page shown;
      // Copies the page one cycle before the ending key, while the choice still waits, since Enter
      // erases the box. The callback writes into a local by reference, which is still alive
      // because ChoosePlayerCount returns after it has run.
      machine.At(last_key - 1, [&shown] { shown = VisiblePage(); });
      const std::optional<int> got = ChoosePlayerCount(box.y1, box.y2, box.heading_row, box.list, box.last,
                                                       box.step, box.base);
      EXPECT_EQ(got, c.want(box));

      const std::vector<std::string> trace = PrintsAndTones();
      // Stops here if events are missing, as the next checks index into the trace.
      ASSERT_GE(trace.size(), 3u);
      EXPECT_EQ(trace[0], PrintEvent(box.heading_row, 30, "\"SELECT NUMBER OF PLAYERS\""));
      EXPECT_EQ(trace[1], PrintEvent(box.heading_row + 1, 30, kMarkerText));
      // While choosing: the white box round heading and choices.
      ASSERT_EQ(shown.width, 640);
      // The four corners and the middle of each side. The box spans x 225 to 430 in both screen
      // modes.
      for (auto [x, y] : {std::pair{225, box.y1}, {430, box.y1}, {225, box.y2}, {430, box.y2}, {330, box.y1},
                          {330, box.y2}, {225, (box.y1 + box.y2) / 2}, {430, (box.y1 + box.y2) / 2}}) {
        EXPECT_EQ(shown.At(x, y), 15) << x << "," << y;
      }
      EXPECT_EQ(shown.At(226, box.y1 + 1), 2) << "an outline, not a filled box";
      EXPECT_TRUE(CellInked(shown, box.heading_row, 31));

      const Page& after = VisiblePage();
      const auto inside = ColourCensus(after, 225, box.y1, 430, box.y2);
      if (got) {
        // Erasing includes the outline itself, so black is the one colour left. The bounds are
        // inclusive, which makes 430 - 225 + 1 = 206 columns; with y 345 to 390 that is 206 * 46 =
        // 9476 pixels.
        EXPECT_EQ(inside, (std::map<int, int>{{0, 206 * (box.y2 - box.y1 + 1)}})) << "box, heading and choices gone";
      } else {
        EXPECT_EQ(after.At(225, box.y1), 15);
        EXPECT_EQ(after.At(430, box.y2), 15);
        EXPECT_TRUE(CellInked(after, box.heading_row, 31)) << "the heading stays";
      }
      // Nothing outside the box is touched, either way.
      EXPECT_EQ(StrayPixels(after, 0, {{225, box.y1, 430, box.y2}}), std::vector<std::string>{});
      // Points one pixel beyond each side must still show the background, which catches an erase
      // that is one pixel too large.
      for (auto [x, y] : {std::pair{224, box.y1}, {431, box.y2}, {330, box.y1 - 1}, {330, box.y2 + 1}}) {
        EXPECT_EQ(after.At(x, y), 2) << x << "," << y;
      }
    }
  }
}

// --- the slide ------------------------------------------------------------------------------------

// The white outline's extent for the back turned by `angle_deg` counter-clockwise about its
// corner (x, 280): the 70-pixel side runs along (cos, -sin), the 120-pixel side along (sin, cos).
Box TurnedBackExtent(int x, int angle_deg) {
  const double a = angle_deg * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
  // The corners in order round the back: the fixed corner, the end of the short side, the far
  // corner and the end of the long side. Screen y grows downwards, so turning counter-clockwise
  // gives the short side a negative y.
  const double xs[] = {0, 70 * c, 70 * c + 120 * s, 120 * s};
  const double ys[] = {0, -70 * s, -70 * s + 120 * c, 120 * c};
  // Turned by 90 degrees at x 480 the back covers 480 to 600 by 210 to 280, and upright at x 300
  // it covers 300 to 370 by 280 to 400. Its top never rises above y 210, where the deal area
  // begins.
  return {x + static_cast<int>(std::lround(*std::min_element(xs, xs + 4))),
          280 + static_cast<int>(std::lround(*std::min_element(ys, ys + 4))),
          x + static_cast<int>(std::lround(*std::max_element(xs, xs + 4))),
          280 + static_cast<int>(std::lround(*std::max_element(ys, ys + 4)))};
}

// The extent of everything not black in the deal area, or nothing.
std::optional<Box> InkedExtent(const Page& page) {
  std::optional<Box> out;
  // The scan starts at y 210 and x 185, so rank stacks and text outside the deal area don't count
  // towards the extent.
  for (int y = 210; y < page.height; ++y) {
    for (int x = 185; x < page.width; ++x) {
      if (page.At(x, y) == 0) continue;
      // The first lit pixel starts the box, which then only grows. A wholly black area leaves the
      // result empty.
      if (!out) out = Box{x, y, x, y};
      out = Box{std::min(out->x0, x), std::min(out->y0, y), std::max(out->x1, x), std::max(out->y1, y)};
    }
  }
  return out;
}

TEST_F(CardTableTest, TheSlideHasNineteenFramesOneTickEachAndEndsUpright) {
  SetScreenMode(Mode640x480, 0, 0);
  // Seen just after each tick and just before the next, frames 0..18 and one more look.
  std::vector<Page> early(19), late(19);
  for (int k = 0; k < 19; ++k) {
    // Clock ticks are counted from noon, where the virtual clock starts. Looking one cycle inside
    // each end of a tick shows both that the frame is there promptly and that it isn't replaced
    // early.
    const uint64_t tick = kNoonCycles + static_cast<uint64_t>(k) * kCyclesPerClockTick;
    machine.At(tick + 1, [&early, k] { early[k] = VisiblePage(); });
    machine.At(tick + kCyclesPerClockTick - 1, [&late, k] { late[k] = VisiblePage(); });
  }
  // Nine and a half ticks is the middle of frame 9, with the back at x 390 and turned by 45
  // degrees.
  ShotAt(9.5 * kCyclesPerClockTick / kTimerHz, "table_slide_frame");
  SlideInCard();
  Shot("table_slide_end");

  EXPECT_EQ(Elapsed(), 19 * kCyclesPerClockTick) << "19 frames held one tick each";
  EXPECT_NEAR(ElapsedSeconds(), 1.04, 0.01);
  for (int k = 0; k < 19; ++k) {
    // Each frame moves 10 pixels left and turns 5 degrees back, from x 480 at 90 degrees in frame
    // 0 to x 300 at 0 degrees in frame 18.
    const int x = 480 - 10 * k, angle = 90 - 5 * k;
    SCOPED_TRACE("frame " + std::to_string(k) + " at x " + std::to_string(x) + ", " + std::to_string(angle) +
                 " degrees");
    ASSERT_EQ(early[k].width, 640);
    const std::optional<Box> seen = InkedExtent(early[k]);
    ASSERT_TRUE(seen);
    const Box want = TurnedBackExtent(x, angle);
    // One pixel of tolerance on each side, because the drawn lines and this model may round a
    // turned corner differently.
    EXPECT_NEAR(seen->x0, want.x0, 1);
    EXPECT_NEAR(seen->y0, want.y0, 1);
    EXPECT_NEAR(seen->x1, want.x1, 1);
    EXPECT_NEAR(seen->y1, want.y1, 1);
    EXPECT_EQ(early[k].pixels, late[k].pixels) << "the frame stays for the whole tick";
    if (k > 0) {
      EXPECT_NE(early[k].pixels, early[k - 1].pixels);
    }
  }
  // The turn angle is drawing state that outlasts the slide. Left at another value it would turn
  // later command strings, as the drawing at the end of this test checks.
  EXPECT_EQ(sys.screen.draw.turn_angle, 0);
  const Page& page = VisiblePage();
  const std::optional<Box> end = InkedExtent(page);
  ASSERT_TRUE(end);
  EXPECT_EQ(std::vector<int>({end->x0, end->y0, end->x1, end->y1}), std::vector<int>({300, 280, 370, 400}));
  for (auto [x, y] : {std::pair{300, 280}, {370, 280}, {300, 400}, {370, 400}, {335, 280}, {300, 340}}) {
    EXPECT_EQ(page.At(x, y), 15) << x << "," << y;
  }
  EXPECT_EQ(page.At(303, 283), 1);
  // A later command string is drawn unturned: a right move goes right.
  DrawCommands("BM 100,100 C14 R10");
  EXPECT_EQ(page.At(110, 100), 14);
}

// The upright back, unturned, from its corner, is the back its description gives.
TEST_F(CardTableTest, TheFullBackFollowsItsCoordinates) {
  SetScreenMode(Mode640x480, 0, 0);
  // These must agree with the position in the command string below, since they place the expected
  // back and the area compared.
  const int px = 300, py = 280;
  DrawCommands("BM300,280");
  DrawCommands(CardBackCommands());
  Page want(640, 480);
  DrawDescribedCardBack(want, px, py);
  // The compared area reaches 5 pixels beyond the 70 by 120 back on every side, so paint outside
  // the outline fails as well.
  EXPECT_EQ(PageArt(VisiblePage(), px - 5, py - 5, px + 75, py + 125), PageArt(want, px - 5, py - 5, px + 75, py + 125));
}

TEST_F(CardTableTest, TheSlideClearsItsAreaAndTheMessageRowsOnly) {
  SetScreenMode(Mode640x480, 0, 0);
  // A coloured background shows how far the clearing goes, which black on black would hide.
  FillBox(0, 0, 639, 479, 2);
  LocateCursor(27, 1);
  PrintText("PLAYER 3 DRINKS", true);
  LocateCursor(28, 25);
  PrintText("PRESS ANY KEY TO CONTINUE...", true);
  SlideInCard();
  const Page& page = VisiblePage();
  EXPECT_EQ(StrayPixels(page, 2, {{0, 0, 639, 209}, {0, 210, 184, 479}}), std::vector<std::string>{});
  // Two pixels just outside the clearing area, one to the left of x 185 and one above y 210, keep
  // the background.
  EXPECT_EQ(page.At(184, 479), 2);
  EXPECT_EQ(page.At(185, 209), 2);
  // This cell lies in the deal area at y 432 to 447, below the final back's bottom edge at 400, so
  // it must end up black.
  EXPECT_FALSE(CellInked(page, 28, 30)) << "the old prompt is gone";
  EXPECT_FALSE(CellInked(page, 27, 30));
  const auto census = ColourCensus(page, 185, 210, 639, 479);
  EXPECT_EQ(census.size(), 3u) << "black, the back's blue and its white";
}

TEST_F(CardTableTest, KeysPressedDuringTheSlideWaitForThePrompt) {
  struct Case {
    std::vector<std::string> keys;
    ContinueKey want;
  };
  // The first key pressed decides the answer: left followed by Escape still counts as another key,
  // and the Escape stays in the queue.
  for (const Case& c : {Case{{"a", "b"}, ContinueKey::kOther}, Case{{"\x1b"}, ContinueKey::kEscape},
                        Case{{kLeft, "\x1b"}, ContinueKey::kOther}}) {
    SCOPED_TRACE(QuoteText(c.keys.front()));
    SetScreenMode(Mode640x480, 0, 0);
    events.clear();
    const double start = ElapsedSeconds();
    // The second key comes 0.5 s after the start, well within a slide of about 1.04 s, so both are
    // pressed while the card moves.
    PressKeys(start + 0.2, c.keys);
    SlideInCard();
    EXPECT_EQ(Count("key "), 0u) << "the slide reads no key";
    ASSERT_EQ(sys.keys.keys.size(), c.keys.size());
    const uint64_t slide_end = machine.NowCycles();
    EXPECT_EQ(WaitForContinue(), c.want);
    EXPECT_EQ(machine.NowCycles(), slide_end) << "the waiting key is taken at once";
    EXPECT_EQ(Events("key ").at(0).text, "key " + QuoteText(c.keys.front()));
    // The prompt takes one key, so b is still queued after the first case. Without this the next
    // case would answer to it.
    sys.keys.keys.clear();
  }
}

// --- rank stacks ------------------------------------------------------------------------------------

struct Slot {
  // The y is a base line and not the top of a back: the first back starts 5 pixels below it.
  int x, base_y;
};
// The thirteen places, 2s to aces.
const Slot kSlots[13] = {{12, 110},  {72, 110},  {132, 110}, {192, 110}, {252, 110}, {312, 110}, {372, 110},
                         {432, 110}, {492, 110}, {552, 110}, {12, 298},  {72, 298},  {132, 298}};

TEST_F(CardTableTest, RankSlotsStandInTwoRows) {
  // Places are 60 pixels apart and a row holds ten, so the queens, rank 10, start the second row
  // at x 12.
  for (int r = 0; r < 13; ++r) {
    const RankSlot slot = RankSlotOf(r);
    EXPECT_EQ(slot.x, kSlots[r].x) << r;
    EXPECT_EQ(slot.base_y, kSlots[r].base_y) << r;
  }
  EXPECT_EQ(ErrorOf([] { (void)RankSlotOf(-1); }), "Illegal function call");
  EXPECT_EQ(ErrorOf([] { (void)RankSlotOf(13); }), "Illegal function call");
}

TEST_F(CardTableTest, RankCountCountsTheDealtCardsOfTheRank) {
  // A fixed seed deals the same patterns on each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    for (int card = 1; card <= 52; ++card) deck.dealt[card] = random() % 2;
    for (int card = 1; card <= 52; ++card) {
      int want = 0;
      // Cards 1 to 4 are rank 0 and cards 49 to 52 are rank 12. The card asked about is counted
      // too if it is dealt, so the count runs from 0 to 4.
      for (int other = 1; other <= 52; ++other) want += (other - 1) / 4 == (card - 1) / 4 && deck.dealt[other];
      ASSERT_EQ(RankCount(card), want) << "card " << card;
    }
  }
  // The card numbers just outside 1 to 52 are refused on both sides, as they would index outside
  // the deck.
  EXPECT_EQ(ErrorOf([] { (void)RankCount(0); }), "Illegal function call");
  EXPECT_EQ(ErrorOf([] { (void)RankCount(53); }), "Illegal function call");
  EXPECT_EQ(ErrorOf([] { DrawRankStack(53); }), "Illegal function call");
}

// A stack of n small backs, each 5 pixels below the one before, as its white full-width rows
// and its extent.
void ExpectStack(const Page& page, int rank, int n) {
  const Slot slot = kSlots[rank];
  SCOPED_TRACE("rank " + std::to_string(rank) + " with " + std::to_string(n) + " out");
  std::optional<Box> extent;
  std::vector<int> full_rows;
  // Four cards reach 5 * 4 + 60 = 80 rows below the base, so looking 100 rows down leaves room to
  // see a back too many.
  for (int y = slot.base_y; y <= slot.base_y + 100; ++y) {
    bool full = true;
    // Looks past the back on both sides to catch stray paint, but stops 3 pixels short of the next
    // place, which begins 60 to the right.
    for (int x = slot.x - 5; x <= slot.x + 57; ++x) {
      const bool on_back = x >= slot.x && x <= slot.x + 35;
      // A row is full if all 36 columns of the back are white. This has to come before black
      // pixels are skipped, because a black pixel must also break the row.
      if (on_back) full = full && page.At(x, y) == 15;
      if (page.At(x, y) == 0) continue;
      if (!extent) extent = Box{x, y, x, y};
      extent = Box{std::min(extent->x0, x), std::min(extent->y0, y), std::max(extent->x1, x),
                   std::max(extent->y1, y)};
    }
    if (full) full_rows.push_back(y);
  }
  if (n == 0) {
    EXPECT_FALSE(extent);
    return;
  }
  std::vector<int> want_rows;
  // For two cards on base 110 the full rows are 115 and 120, the tops of the backs, and then 180,
  // the bottom of the last one.
  for (int k = 1; k <= n; ++k) want_rows.push_back(slot.base_y + 5 * k);
  want_rows.push_back(slot.base_y + 5 * n + 60);
  EXPECT_EQ(full_rows, want_rows) << "the tops of the backs, then the bottom of the last";
  ASSERT_TRUE(extent);
  EXPECT_EQ(std::vector<int>({extent->x0, extent->y0, extent->x1, extent->y1}),
            std::vector<int>({slot.x, slot.base_y + 5, slot.x + 35, slot.base_y + 5 * n + 60}));
}

TEST_F(CardTableTest, EachRankStackGrowsOneSmallBackPerCard) {
  SetScreenMode(Mode640x480, 0, 0);
  ResetDeck();
  int out[13] = {};
  for (int turn = 0; turn < 52; ++turn) {
    const int card = DealCard();
    // The test keeps its own tally per rank, so the stacks are checked against the cards dealt and
    // not against RankCount.
    ++out[(card - 1) / 4];
    DrawRankStack(card);
    // All thirteen stacks are checked after each card, so a stack that paints over another one is
    // caught on the turn it happens.
    for (int r = 0; r < 13; ++r) ExpectStack(VisiblePage(), r, out[r]);
    if (turn == 19) Shot("table_rank_stacks_partial");
    // Stops at the first failing turn, since the same wrong stack would be reported again on all
    // the turns after it.
    if (HasFatalFailure() || HasFailure()) return;
  }
  Shot("table_rank_stacks");
  const Page& page = VisiblePage();
  // The fourth back of the top row ends at 190, of the bottom row at 378.
  EXPECT_EQ(page.At(12, 190), 15);
  EXPECT_EQ(page.At(12, 191), 0);
  EXPECT_EQ(page.At(132, 378), 15);
  EXPECT_EQ(page.At(132, 379), 0);
  // The aces' backs end at x = 167, short of the slide's clearing box.
  EXPECT_EQ(page.At(167, 378), 15);
  // The area right of the aces is wholly black: x 168 to 300 and y 298 to 479 are 133 columns by
  // 182 rows.
  EXPECT_EQ(ColourCensus(page, 168, 298, 300, 479), (std::map<int, int>{{0, 133 * 182}}));
}

// Upright, a small back is exactly what its coordinates say: a white 35 x 60 outline, blue
// inside, eight white 10 x 10 squares each holding a 4 x 4 square.
TEST_F(CardTableTest, TheSmallBackFollowsItsCoordinates) {
  SetScreenMode(Mode640x480, 0, 0);
  ResetDeck();
  deck.dealt[4 * 3 + 2] = 1;  // a 5
  DrawRankStack(4 * 3 + 2);
  // Rank 3 stands at x 192 on base 110, and with one card out its back starts 5 lower, at y 115.
  const int px = 192, py = 115;
  Page want(640, 480);
  FillBox(want, px, py, px + 35, py + 60, 1);
  DrawBox(want, px, py, px + 35, py + 60, 15);
  // The squares start at x 5 and 20 and at y 3, 17, 31 and 45. Each has its inner square 3 pixels
  // in, running from offset 3 to offset 7.
  for (int sx : {5, 20}) {
    for (int sy : {3, 17, 31, 45}) {
      DrawBox(want, px + sx, py + sy, px + sx + 10, py + sy + 10, 15);
      DrawBox(want, px + sx + 3, py + sy + 3, px + sx + 7, py + sy + 7, 15);
    }
  }
  EXPECT_EQ(PageArt(VisiblePage(), px - 5, py - 5, px + 60, py + 65), PageArt(want, px - 5, py - 5, px + 60, py + 65));
}

TEST_F(CardTableTest, TheSlideNeverTouchesARankStack) {
  SetScreenMode(Mode640x480, 0, 0);
  ResetDeck();
  for (int card = 1; card <= 52; ++card) {
    deck.dealt[card] = 1;
    DrawRankStack(card);
  }
  // This has to be a copy: the slide draws on the visible page, and a reference would compare the
  // page with itself.
  const Page before = VisiblePage();
  SlideInCard();
  const Page& after = VisiblePage();
  for (int r = 0; r < 13; ++r) {
    const Slot s = kSlots[r];
    // The compared area goes down to base_y + 80, where a stack of four ends, so the full height
    // of each stack is covered.
    EXPECT_EQ(PageArt(after, s.x, s.base_y, s.x + 55, s.base_y + 80),
              PageArt(before, s.x, s.base_y, s.x + 55, s.base_y + 80))
        << "rank " << r;
  }
}

// --- the continue prompt ----------------------------------------------------------------------------

TEST_F(CardTableTest, ThePromptPrintsBeepsAndWaitsForAnyKey) {
  struct Case {
    std::string key;
    ContinueKey want;
  };
  for (const Case& c : {Case{"a", ContinueKey::kOther}, Case{" ", ContinueKey::kOther},
                        Case{"\r", ContinueKey::kOther}, Case{kLeft, ContinueKey::kOther},
                        Case{kF1, ContinueKey::kOther}, Case{"\x1b", ContinueKey::kEscape}}) {
    SCOPED_TRACE(QuoteText(c.key));
    SetScreenMode(Mode640x480, 0, 0);
    events.clear();
    const double start = ElapsedSeconds();
    PressAt(start + 2, c.key);
    EXPECT_EQ(WaitForContinue(), c.want);
    // The prompt returns on the very cycle of the key, so the beep adds no time of its own.
    EXPECT_EQ(machine.NowCycles(), CyclesAt(start + 2));
    EXPECT_EQ(PrintsAndTones(),
              (std::vector<std::string>{PrintEvent(28, 25, "\"PRESS ANY KEY TO CONTINUE...\""), "tone 900 5"}));
    EXPECT_EQ(Events("key ").size(), 1u) << "reads only the key that ends it";
    EXPECT_TRUE(CellInked(VisiblePage(), 28, 25));
  }
  // The beep as the speaker plays it, for the first prompt.
  const auto& log = machine.SpeakerLog();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0].hz, 900u);
  // The first prompt starts at noon, so its beep must follow within one player tick. The log holds
  // the sounds of all six prompts, which is why just its first two entries are used.
  EXPECT_LE(log[0].cycle, kNoonCycles + kCyclesPerPlayerTick);
  EXPECT_EQ(log[1].hz, 0u);
  EXPECT_NEAR(static_cast<double>(log[1].cycle - log[0].cycle) / kCyclesPerClockTick, 5.0, 0.2);
}

TEST_F(CardTableTest, ThePromptTakesAKeyPressedEarlierAtOnce) {
  SetScreenMode(Mode640x480, 0, 0);
  machine.PressKey("q");
  // Moves the key into the queue before the prompt starts, without any virtual time passing, as
  // the elapsed time below confirms.
  PumpMachine();
  EXPECT_EQ(WaitForContinue(), ContinueKey::kOther);
  EXPECT_EQ(Elapsed(), 0u);
  // The key that answers the prompt is also taken out of the queue, so it can't answer the next
  // one as well.
  EXPECT_TRUE(sys.keys.keys.empty());
}

}  // namespace
}  // namespace quafflin
