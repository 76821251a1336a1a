// The main menu in virtual time: its picture, the marker with its beeps, games that return
// to a fresh menu, and "EXIT" to the closing screen.
#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/keyboard.h"
#include "shell/quafflin.h"
#include "tests/shell/shell_test_support.h"

namespace quafflin {
namespace {

const std::string kMarkerPrint = "\"\\x10\"";

class MainMenuTest : public ShellTest {
 protected:
  // Runs the menu until the program ends; returns the exit status.
  int RunMenu() {
    try {
      MainMenu();
    } catch (const ProgramEnd& end) {
      return end.status;
    }
  }
  // Keys a step of 0.4 s apart from `from_s` on; returns the time after the last.
  double PressKeys(double from_s, const std::vector<std::string>& keys) {
    for (const auto& key : keys) {
      PressAt(from_s, key);
      from_s += 0.4;
    }
    return from_s;
  }
  // Afterwards: move the marker from its row to "EXIT" without starting a game (up from the
  // first item, else down), Enter, and a key for the closing screen.
  void LeaveAt(double at_s, int marker_row = 6) {
    std::vector<std::string> keys;
    if (marker_row == 6) keys.push_back(kUpKey);
    for (int row = marker_row; row > 6 && row < 13; ++row) keys.push_back(kDownKey);
    keys.push_back(kEnterKey);
    keys.push_back(" ");
    PressKeys(at_s, keys);
  }
  // A copy of the visible page at a moment.
  void SnapshotAt(double at_s, Page* out) {
    machine.At(CyclesAt(at_s), [out] { *out = VisiblePage(); });
  }
  // The rows 6..13 that show something in the marker's column.
  static std::vector<int> MarkerRows(const Page& page) {
    std::vector<int> rows;
    for (int row = 6; row <= 13; ++row) {
      const auto census = ColourCensus(page, 18 * 8, (row - 1) * 14, 19 * 8 - 1, row * 14 - 1);
      if (census.size() > 1) rows.push_back(row);
    }
    return rows;
  }
};

TEST_F(MainMenuTest, DrawsHeadingItemsFrameAndGlass) {
  Page menu;
  SnapshotAt(0.5, &menu);
  LeaveAt(1);
  SetScreenMode(Mode640x350, 0, 0);
  ASSERT_EQ(RunMenu(), 0);

  std::vector<std::string> prints;
  for (const auto& e : Events("print ")) {
    if (e.cycle == kNoonCycles) prints.push_back(e.text);
  }
  EXPECT_EQ(prints, (std::vector<std::string>{
                        "print 4 19 \"TODAY'S SPECIALS\"", "print 6 19 " + kMarkerPrint,
                        "print 6 20 \"THIRTEEN BEERS\"", "print 7 20 \"SCREW THE DEALER\"",
                        "print 8 20 \"HORSE RACES\"", "print 9 20 \"POWER HOUR\"",
                        "print 10 20 \"DRINKING SEVEN\"", "print 11 20 \"LINKS\"",
                        "print 12 20 \"WAR\"", "print 13 20 \"EXIT\""}));
  ASSERT_EQ(menu.width, 640);
  EXPECT_EQ(MarkerRows(menu), std::vector<int>{6});
  // The white frame.
  for (auto [x, y] : {std::pair{135, 30}, {460, 30}, {135, 320}, {460, 320}, {300, 30}, {135, 200}}) {
    EXPECT_EQ(menu.At(x, y), 15) << x << "," << y;
  }
  // The glass: a magenta bowl on a light grey stem and foot, in white outline.
  struct Probe {
    int x, y, colour;
  };
  for (const Probe& p : std::vector<Probe>{{370, 100, 5}, {330, 81, 5}, {410, 81, 5}, {370, 119, 5},
                                           {370, 180, 7}, {361, 239, 7}, {345, 259, 7},
                                           {395, 259, 7}, {320, 80, 15}, {380, 200, 15},
                                           {360, 200, 15}, {370, 260, 15}, {370, 120, 15},
                                           {330, 200, 0}, {410, 200, 0}}) {
    EXPECT_EQ(menu.At(p.x, p.y), p.colour) << p.x << "," << p.y;
  }
  EXPECT_EQ(StrayPixels(menu, 5, {{320, 80, 420, 120}}), std::vector<std::string>{});
  EXPECT_EQ(StrayPixels(menu, 7, {{340, 120, 400, 260}}), std::vector<std::string>{});
}

// However a game left the screen, the menu comes back in the 350-line mode on page 0.
TEST_F(MainMenuTest, RedrawsOnTheShownPageZeroWhateverWasLeft) {
  struct Left {
    ScreenMode mode;
    int active, visible;
  };
  for (const Left& left : {Left{Mode640x480, 0, 0}, Left{Mode640x350, 1, 1}, Left{Mode640x350, 1, 0}}) {
    SCOPED_TRACE(std::to_string(left.mode) + " " + std::to_string(left.active) + " " +
                 std::to_string(left.visible));
    SetScreenMode(left.mode, left.active, left.visible);
    if (left.mode == Mode640x350) {
      SetScreenMode(Mode640x350, 1, 1);
      ClearScreen();
      LocateCursor(20, 60);
      PrintText("LEFT BEHIND", true);  // on page 1, which the menu must not show
      SetScreenMode(Mode640x350, left.active, left.visible);
    }
    const double start = ElapsedSeconds();
    Page menu;
    SnapshotAt(start + 0.2, &menu);
    LeaveAt(start + 0.5);
    ASSERT_EQ(RunMenu(), 0);
    ASSERT_EQ(menu.width, 640);
    ASSERT_EQ(menu.height, 350);
    EXPECT_EQ(MarkerRows(menu), std::vector<int>{6});
    EXPECT_EQ(menu.At(135, 30), 15);
    EXPECT_EQ(menu.At(370, 100), 5);
    EXPECT_EQ(ColourCensus(menu, 59 * 8, 19 * 14, 70 * 8 - 1, 20 * 14 - 1).size(), 1u) << "page 1 shown";
  }
}

struct MarkerCase {
  const char* name;
  std::vector<std::string> keys;
  int row;    // where the marker ends
  int moves;  // and how many beeps that took
};
void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.name; }

class MainMenuMarkerTest : public MainMenuTest, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(MainMenuMarkerTest, MovesWithWrapAndOneBeepPerMove) {
  const MarkerCase& c = GetParam();
  const double end = PressKeys(1, c.keys);
  Page after;
  SnapshotAt(end, &after);
  LeaveAt(end + 0.5, c.row);
  SetScreenMode(Mode640x350, 0, 0);
  ASSERT_EQ(RunMenu(), 0);

  EXPECT_EQ(MarkerRows(after), std::vector<int>{c.row});
  int tones = 0;
  for (const auto& e : Events("tone ")) {
    if (e.cycle < CyclesAt(end)) {
      EXPECT_EQ(e.text, "tone 500 3");
      ++tones;
    }
  }
  EXPECT_EQ(tones, c.moves);
  // Every move erases the marker on its old row before printing it on the new one.
  int marker_row = 6;
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].cycle >= CyclesAt(end) || events[i].text != "tone 500 3") continue;
    ASSERT_GE(i, 2u);
    EXPECT_EQ(events[i - 2].text, "print " + std::to_string(marker_row) + " 19 \" \"");
    ASSERT_TRUE(events[i - 1].text.ends_with(" 19 " + kMarkerPrint)) << events[i - 1].text;
    marker_row = std::stoi(events[i - 1].text.substr(6));
  }
  EXPECT_EQ(marker_row, c.row);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MainMenuMarkerTest,
    ::testing::Values(
        MarkerCase{"DownOnce", {kDownKey}, 7, 1},
        MarkerCase{"UpFromTheFirstItemWrapsToExit", {kUpKey}, 13, 1},
        MarkerCase{"DownFromExitWrapsToTheFirstItem", {kUpKey, kDownKey}, 6, 2},
        MarkerCase{"AllTheWayDownAndRound", {kDownKey, kDownKey, kDownKey, kDownKey, kDownKey, kDownKey, kDownKey, kDownKey, kDownKey}, 7, 9},
        MarkerCase{"UpTwice", {kUpKey, kUpKey}, 12, 2},
        MarkerCase{"OtherKeysDoNothing",
                   {kEscapeKey, "a", "7", " ", kLeftKey, kRightKey, ExtendedKey(59)},
                   6, 0},
        MarkerCase{"OtherKeysBetweenMoves", {kDownKey, kEscapeKey, kLeftKey, kDownKey}, 8, 2}),
    [](const ::testing::TestParamInfo<MarkerCase>& info) { return std::string(info.param.name); });

TEST_F(MainMenuTest, MovesBeepBackToBack) {
  PressAt(1, kDownKey);
  PressAt(1, kDownKey);
  LeaveAt(2, 8);
  SetScreenMode(Mode640x350, 0, 0);
  ASSERT_EQ(RunMenu(), 0);
  std::vector<SpeakerChange> beeps;
  for (const SpeakerChange& change : machine.SpeakerLog()) {
    if (change.cycle < CyclesAt(2)) beeps.push_back(change);
  }
  // 500 Hz for 3 clock ticks: 66 units, 99 player ticks.
  ASSERT_EQ(beeps.size(), 2u) << "one tone after the other, then silence";
  EXPECT_EQ(beeps[0].hz, 500u);
  EXPECT_EQ(beeps[1].hz, 0u);
  EXPECT_EQ(beeps[1].cycle - beeps[0].cycle, 2 * 99 * kCyclesPerPlayerTick);
}

// Enter on a game starts it at once; when it returns, at its end or on Escape, the menu is
// drawn anew with the marker on item 1, whichever item was chosen.
TEST_F(MainMenuTest, EachGameReturnsToAFreshMenu) {
  const std::string heading = "print 4 19 \"TODAY'S SPECIALS\"";
  for (int item = 1; item <= 7; ++item) {
    SCOPED_TRACE("item " + std::to_string(item));
    events.clear();
    const double start = ElapsedSeconds();
    double t = PressKeys(start + 0.2, std::vector<std::string>(item - 1, kDownKey));
    PressAt(t, kEnterKey);
    // Escape leaves the game at its first wait; the up arrow then waits for the menu.
    PressKeys(t + 0.4, {kEscapeKey, kUpKey, kEnterKey});
    PressAt(t + 8, " ");
    Page redrawn;
    on_event = [&redrawn](const TracedEvent& e) {
      if (e.text == "key \"\\x00H\"") redrawn = VisiblePage();
    };
    SetScreenMode(Mode640x350, 0, 0);
    ASSERT_EQ(RunMenu(), 0);
    on_event = nullptr;

    EXPECT_EQ(Count(heading), 2u) << "drawn once, and again after the game";
    EXPECT_EQ(MarkerRows(redrawn), std::vector<int>{6});
    EXPECT_EQ(Count("tone 500 3"), static_cast<size_t>(item - 1) + 1);
    // The up arrow after the game goes from item 1 to "EXIT" (it may have been waiting, so
    // order the events, not their moments).
    ASSERT_EQ(Count("print 13 19 " + kMarkerPrint), 1u);
    size_t second_heading = 0, marker = 0;
    for (size_t i = 0, headings = 0; i < events.size(); ++i) {
      if (events[i].text == heading && ++headings == 2) second_heading = i;
      if (events[i].text == "print 13 19 " + kMarkerPrint) marker = i;
    }
    EXPECT_GT(second_heading, 0u);
    EXPECT_GT(marker, second_heading);
  }
}

TEST_F(MainMenuTest, ExitGoesStraightToTheClosingScreen) {
  PressKeys(1, {kUpKey, kEnterKey});
  PressAt(3, "q");
  SetScreenMode(Mode640x350, 0, 0);
  ASSERT_EQ(RunMenu(), 0);
  const TracedEvent enter = First("key \"\\x0D\"");
  std::vector<std::string> after;
  for (const auto& e : events) {
    if (e.cycle >= enter.cycle && e.text.substr(0, 6) != "sound ") after.push_back(e.text);
  }
  EXPECT_EQ(after, (std::vector<std::string>{"key \"\\x0D\"", "mode 640x350 1 0", "cls 1",
                                             "print 18 1 \"Press any key to exit...\"", "copy 1 0",
                                             "sleep 0", "palette reset", "mode text 0 0"}));
  EXPECT_EQ(Events("mode text")[0].cycle, CyclesAt(3));
  EXPECT_EQ(Count("cls 0"), 1u) << "no game ran and the menu was not drawn again";
}

}  // namespace
}  // namespace quafflin
