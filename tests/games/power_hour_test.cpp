// POWER HOUR played from the main menu in virtual time: the grid of full glasses, one glass
// emptied a minute with "DRINK!" and its signal, the closing tune after the hour, Escape at
// any minute, the beer colour for the game's length only, and the clock passing midnight.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "display/keyboard.h"
#include "display/trace.h"
#include "shell/main_menu.h"
#include "shell/quafflin.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/test_files.h"
#include "tests/support/trace_file.h"
#include "tools/sim_runner.h"

namespace quafflin {
namespace {

constexpr double kTickSeconds = static_cast<double>(kCyclesPerClockTick) / kTimerHz;
// A minute's deadline is 60 s past a reading that may lag the true time by up to a
// hundredth, and it is noticed at the first tick on or past it.
constexpr double kMinuteAtLeast = 60 - 0.01;
constexpr double kMinuteBelow = 60 + kTickSeconds;

const std::string kDrinkPrint = "print 27 35 \"DRINK!\"";
const std::string kBlankPrint = "print 27 35 \"      \"";
const std::string kClosingTune = "music \"MF L2AL6BBBL4AFE\"";
const std::string kMenuMode = "mode 640x350 0 0";
constexpr int kMinutes = 60;

// The rules of the grid: glass n (0..59) stands in row n div 10, column n mod 10, its
// 61 x 61 image with the top-left corner at (63 x column, 63 x row + 20).
int GlassLeft(int n) { return 63 * (n % 10); }
int GlassTop(int n) { return 63 * (n / 10) + 20; }

std::vector<uint8_t> GlassPixels(const Page& page, int n) {
  std::vector<uint8_t> out;
  for (int y = GlassTop(n); y < GlassTop(n) + 61; ++y) {
    for (int x = GlassLeft(n); x < GlassLeft(n) + 61; ++x) out.push_back(page.At(x, y));
  }
  return out;
}

// Points of one glass, from the corner of its image (the drawing's (0,20)), with their colour
// full and empty. Beer is colour 14 inside the white outline; the empty glass is black inside.
struct GlassPoint {
  const char* what;
  int x, y;  // in the glass's image
  int full, empty;
};
constexpr std::array<GlassPoint, 12> kGlassPoints = {{
    {"rim, back edge", 30, 0, 15, 15},
    {"rim, left end", 0, 10, 15, 15},
    {"rim, right end", 60, 10, 15, 15},
    {"inside the rim above the beer", 30, 6, 0, 0},
    {"beer surface behind the rim's front edge", 30, 16, 14, 0},
    {"rim, front edge across the beer", 30, 20, 15, 15},
    {"beer surface's back edge, merged into the beer", 30, 11, 14, 0},
    {"beer surface's front edge, merged into the beer", 30, 29, 14, 0},
    {"body", 30, 30, 14, 0},
    {"bottom's back edge, inside the beer", 30, 40, 15, 15},
    {"bottom", 30, 50, 14, 0},
    {"bottom's front edge", 30, 60, 15, 15},
}};

// One way through a game: keys pressed during chosen minutes' waits (or signals), and what
// the game must have done when the menu comes back.
struct KeyAt {
  int minute;        // 1..60
  bool in_signal;    // during that minute's "DRINK!" signal rather than its wait
  double after_s;    // after the wait began, or after "DRINK!" was shown
  std::string key;
};
struct WayOut {
  const char* name;
  std::vector<KeyAt> keys;
  int minutes_done;  // signals given before the game ended
  bool escaped;
};
void PrintTo(const WayOut& w, std::ostream* os) { *os << w.name; }

class PowerHourTest : public ShellTest {
 protected:
  static constexpr double kStartS = 1.4;  // Enter on "POWER HOUR"

  PowerHourTest() {
    // A whole hour and more, and the menu after it.
    LimitVirtualTime(2 * 3600);
    on_event = [this](const TracedEvent& e) { OnEvent(e); };
  }

  // Down three times to "POWER HOUR" and Enter; when the menu is back, up to "EXIT", Enter
  // and a key to end the program. Returns the exit status.
  int PlayFromTheMenu() {
    PressAt(0.2, ExtendedKey(kScanDown));
    PressAt(0.6, ExtendedKey(kScanDown));
    PressAt(1.0, ExtendedKey(kScanDown));
    PressAt(kStartS, kEnterKey);
    SetScreenMode(Mode640x350, 0, 0);
    try {
      MainMenu();
    } catch (const ProgramEnd& end) {
      return end.status;
    }
  }

  // Keys due at the start of minute `minute`'s wait or at its signal are pressed from there.
  void PressKeysOf(int minute, bool in_signal, uint64_t from_cycle) {
    for (const KeyAt& k : keys_to_press) {
      if (k.minute == minute && k.in_signal == in_signal) {
        const uint64_t at = from_cycle + static_cast<uint64_t>(k.after_s * kTimerHz);
        machine.PressKeyAt(at, k.key);
        pressed.push_back({at, k.key});
      }
    }
  }

  void OnEvent(const TracedEvent& e) {
    if (e.text == "mode 640x480 0 0") {
      default_palette = Display().screen.palette;
      grid_cycle = e.cycle;
      PressKeysOf(1, false, e.cycle);
      // The grid is drawn at once; it is looked at as soon as the first wait runs.
      machine.At(e.cycle + 1, [this] {
        grid = VisiblePage();
        beer_value = Display().screen.palette[14];
      });
    } else if (e.text == kDrinkPrint) {
      ++drinks;
      PressKeysOf(drinks, true, e.cycle);
    } else if (e.text == "music \"DDC\"" && drinks == 10) {
      tenth_drink = VisiblePage();
    } else if (e.text == kBlankPrint) {
      const int done = drinks;
      PressKeysOf(done + 1, false, e.cycle);
      // The glass is emptied right after the blanking; look once the next wait runs.
      machine.At(e.cycle + 1, [this, done] { after_minute[done] = VisiblePage(); });
    } else if (e.text == "palette reset" && grid_cycle != 0 && !game_over) {
      game_over = true;
      last_picture = VisiblePage();
      reset_palette = Display().screen.palette;
    } else if (e.text == kMenuMode && game_over && !left) {
      // The menu is back: leave through "EXIT".
      left = true;
      machine.PressKeyAt(e.cycle + kTimerHz / 5, ExtendedKey(kScanUp));
      machine.PressKeyAt(e.cycle + kTimerHz * 3 / 5, kEnterKey);
      machine.PressKeyAt(e.cycle + kTimerHz, " ");
    }
  }

  // The first event with this text at or after `cycle`.
  TracedEvent FirstFrom(uint64_t cycle, std::string_view text) const {
    for (const auto& e : events) {
      if (e.cycle >= cycle && e.text == text) return e;
    }
    ADD_FAILURE() << "no event " << text << " after " << cycle;
    return {};
  }
  // The events from the first one with `from` to the menu's return, without the speaker's.
  std::vector<std::string> TextsFrom(const std::string& from) const {
    std::vector<std::string> out;
    bool on = false;
    for (const auto& e : events) {
      on = on || e.text == from;
      if (!on || e.text.starts_with("sound ")) continue;
      out.push_back(e.text);
      if (e.text == kMenuMode) break;
    }
    return out;
  }
  // The glasses of the picture that are empty, by number.
  std::vector<int> EmptyGlasses(const Page& page, const std::vector<uint8_t>& empty) const {
    std::vector<int> out;
    for (int n = 0; n < kMinutes; ++n) {
      if (GlassPixels(page, n) == empty) out.push_back(n);
    }
    return out;
  }
  static std::vector<int> FirstGlasses(int count) {
    std::vector<int> out;
    for (int n = 0; n < count; ++n) out.push_back(n);
    return out;
  }

  std::vector<KeyAt> keys_to_press;
  std::vector<std::pair<uint64_t, std::string>> pressed;
  int drinks = 0;
  bool game_over = false;  // the game's palette reset was seen
  bool left = false;
  uint64_t grid_cycle = 0;
  std::array<uint32_t, 16> default_palette{};
  std::array<uint32_t, 16> reset_palette{};
  uint32_t beer_value = 0;
  Page grid, tenth_drink, last_picture;
  std::map<int, Page> after_minute;
};

TEST_F(PowerHourTest, AWholeHourFromTheMenuAndBack) {
  ASSERT_EQ(PlayFromTheMenu(), 0);

  // Set-up: the mode, the beer colour, the heading, then the first minute.
  const auto setup = TextsFrom("key \"\\x0D\"");
  ASSERT_GE(setup.size(), 6u) << TraceText();
  EXPECT_EQ(std::vector<std::string>(setup.begin(), setup.begin() + 6),
            (std::vector<std::string>{"key \"\\x0D\"", "mode 640x480 0 0", "palette 14 13621", "cls 0",
                                      "print 1 1 \"PRESS ESC TO EXIT\"", kDrinkPrint}));
  EXPECT_EQ(grid_cycle, CyclesAt(kStartS));

  // Sixty minutes: each "DRINK!" 60 s after the grid or after the previous signal ended, then
  // the signal, then the blanking; nothing else happens in between.
  const auto drink_events = Events(kDrinkPrint);
  const auto blank_events = Events(kBlankPrint);
  ASSERT_EQ(drink_events.size(), 60u);
  ASSERT_EQ(blank_events.size(), 60u);
  uint64_t minute_start = grid_cycle;
  for (int m = 0; m < kMinutes; ++m) {
    SCOPED_TRACE("minute " + std::to_string(m + 1));
    const double minute_s = static_cast<double>(drink_events[m].cycle - minute_start) / kTimerHz;
    EXPECT_GE(minute_s, kMinuteAtLeast);
    EXPECT_LT(minute_s, kMinuteBelow);
    EXPECT_EQ(FirstFrom(drink_events[m].cycle, "music \"DDC\"").cycle, drink_events[m].cycle);
    // In the foreground the signal holds "DRINK!" on screen while its notes play.
    const double signal_s = static_cast<double>(blank_events[m].cycle - drink_events[m].cycle) / kTimerHz;
    EXPECT_GT(signal_s, 0.5);
    EXPECT_LT(signal_s, 1.5);
    minute_start = blank_events[m].cycle;
  }
  // From the first "DRINK!" to the tune the trace is sixty times the same three lines.
  auto hour = TextsFrom(kDrinkPrint);
  ASSERT_GE(hour.size(), 180u);
  for (size_t i = 0; i < 180; ++i) {
    EXPECT_EQ(hour[i], (std::array<std::string, 3>{kDrinkPrint, "music \"DDC\"", kBlankPrint}[i % 3]))
        << "line " << i;
  }
  EXPECT_EQ(hour[180], kClosingTune);

  // After the sixtieth: the closing tune, played through before the palette comes back.
  const auto tune = FirstFrom(blank_events[59].cycle, kClosingTune);
  EXPECT_EQ(tune.cycle, blank_events[59].cycle);
  const auto reset = FirstFrom(tune.cycle, "palette reset");
  // Its first six notes, a half, three sixths and two quarters at 120 quarters a minute, last 3 s.
  EXPECT_GE(static_cast<double>(reset.cycle - tune.cycle) / kTimerHz, 3.0);
  EXPECT_EQ(FirstFrom(reset.cycle, kMenuMode).cycle, reset.cycle);
  EXPECT_EQ(Count(kClosingTune), 1u);
  EXPECT_EQ(Count("palette "), 3u) << "the beer, its reset and the closing screen's";

  // The beer colour held for the game, the mode's own palette back at its end.
  EXPECT_EQ(beer_value, 13621u);
  EXPECT_EQ(reset_palette, default_palette);
  EXPECT_NE(default_palette[14], 13621u);

  // The grid: sixty glasses alike, full; at the end sixty alike, empty.
  ASSERT_EQ(grid.width, 640);
  ASSERT_EQ(grid.height, 480);
  const auto full = GlassPixels(grid, 0);
  const auto empty = GlassPixels(last_picture, 0);
  for (int n = 0; n < kMinutes; ++n) {
    EXPECT_EQ(GlassPixels(grid, n), full) << "glass " << n;
    EXPECT_EQ(GlassPixels(last_picture, n), empty) << "glass " << n;
  }
  for (const GlassPoint& p : kGlassPoints) {
    EXPECT_EQ(grid.At(p.x, 20 + p.y), p.full) << p.what;
    EXPECT_EQ(last_picture.At(p.x, 20 + p.y), p.empty) << p.what;
  }
  // Nothing but the heading and the glasses: beer only in the grid, white only there and in
  // the heading's cells.
  const Box grid_box{0, 20, 627, 395};
  EXPECT_EQ(StrayPixels(grid, 14, {grid_box}), std::vector<std::string>{});
  EXPECT_EQ(StrayPixels(grid, 15, {grid_box, {0, 0, 17 * 8 - 1, 15}}), std::vector<std::string>{});
  EXPECT_EQ(ColourCensus(grid, 0, 0, 17 * 8 - 1, 15).count(15), 1u) << "the heading is shown";

  // The glasses empty left to right, top row first, one a minute.
  for (int done : {1, 10, 59}) {
    SCOPED_TRACE("after minute " + std::to_string(done));
    ASSERT_TRUE(after_minute.count(done));
    const Page& page = after_minute.at(done);
    EXPECT_EQ(EmptyGlasses(page, empty), FirstGlasses(done));
    for (int n = done; n < kMinutes; ++n) EXPECT_EQ(GlassPixels(page, n), full) << "glass " << n;
    EXPECT_EQ(ColourCensus(page, 272, 416, 319, 431), (std::map<int, int>{{0, 48 * 16}}))
        << "\"DRINK!\" blanked";
  }
  // During the tenth signal: "DRINK!" in white at row 27, column 35, and the tenth glass
  // still full until the signal has ended.
  EXPECT_GT(ColourCensus(tenth_drink, 272, 416, 319, 431)[15], 40);
  EXPECT_EQ(StrayPixels(tenth_drink, 15, {grid_box, {0, 0, 135, 15}, {272, 416, 319, 431}}),
            std::vector<std::string>{});
  EXPECT_EQ(EmptyGlasses(tenth_drink, empty), FirstGlasses(9));
  EXPECT_EQ(GlassPixels(tenth_drink, 9), full);

  // The menu came back and took the keys that leave the program.
  EXPECT_EQ(Count("cls 0"), 3u) << "the menu, the game, the menu again";
  EXPECT_EQ(Events("cls 0")[2].cycle, reset.cycle);
}

class PowerHourWayOutTest : public PowerHourTest, public ::testing::WithParamInterface<WayOut> {};

TEST_P(PowerHourWayOutTest, EndsWhereEscapeIsReadWithThePaletteBack) {
  const WayOut& w = GetParam();
  keys_to_press = w.keys;
  ASSERT_EQ(PlayFromTheMenu(), 0);

  EXPECT_EQ(drinks, w.minutes_done);
  EXPECT_EQ(Count(kBlankPrint), static_cast<size_t>(w.minutes_done));
  EXPECT_EQ(Count("music \"DDC\""), static_cast<size_t>(w.minutes_done));
  EXPECT_EQ(Count(kClosingTune), w.escaped ? 0u : 1u);
  ASSERT_EQ(pressed.size(), w.keys.size()) << "every key of the case was pressed";

  // Every key pressed during a wait is read at once; one pressed during a signal is read by
  // the first poll of the next wait.
  for (const auto& [cycle, key] : pressed) {
    const auto read = FirstFrom(cycle, "key " + QuoteText(key));
    const auto drink = Events(kDrinkPrint);
    const auto blank = Events(kBlankPrint);
    uint64_t expected = cycle;
    for (size_t m = 0; m < blank.size(); ++m) {
      if (cycle >= drink[m].cycle && cycle < blank[m].cycle) expected = blank[m].cycle;
    }
    EXPECT_EQ(read.cycle, expected) << QuoteText(key);
  }

  const auto reset = Events("palette reset");
  ASSERT_EQ(reset.size(), 2u) << "the game's and the closing screen's\n" << TraceText();
  EXPECT_EQ(reset_palette, default_palette);
  if (w.escaped) {
    const auto escape = FirstFrom(grid_cycle, "key \"\\x1B\"");
    EXPECT_EQ(reset[0].cycle, escape.cycle) << "at once";
  }
  EXPECT_EQ(FirstFrom(reset[0].cycle, kMenuMode).cycle, reset[0].cycle);
  // The glasses of the minutes played are empty, the rest full.
  const auto full = GlassPixels(grid, 0);
  std::vector<uint8_t> empty;
  if (w.minutes_done > 0) {
    empty = GlassPixels(last_picture, 0);
    EXPECT_NE(empty, full);
  }
  EXPECT_EQ(EmptyGlasses(last_picture, empty), FirstGlasses(w.minutes_done));
  for (int n = w.minutes_done; n < kMinutes; ++n) EXPECT_EQ(GlassPixels(last_picture, n), full) << n;
  EXPECT_EQ(Count("cls 0"), 3u) << "the menu back after the game";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PowerHourWayOutTest,
    ::testing::Values(
        WayOut{"EscapeInTheFirstSecond", {{1, false, 0.5, kEscapeKey}}, 0, true},
        WayOut{"EscapeAtMinute30", {{30, false, 30, kEscapeKey}}, 29, true},
        WayOut{"EscapeJustBeforeTheLastDrink", {{60, false, 59.9, kEscapeKey}}, 59, true},
        WayOut{"EscapeDuringTheFifthSignal", {{5, true, 0.3, kEscapeKey}}, 5, true},
        WayOut{"OtherKeysAreReadAndDropped",
               {{2, false, 1, "a"},
                {2, false, 2, " "},
                {3, false, 59, kEnterKey},
                {3, false, 59.5, ExtendedKey(kScanUp)},
                {4, true, 0.1, "x"},
                {7, false, 10, "q"},
                {7, false, 11, kEscapeKey}},
               6, true},
        WayOut{"KeysDuringTheHourThenNoEscape",
               {{1, false, 5, "7"}, {20, true, 0.2, " "}, {60, false, 30, kEnterKey}},
               60, false}),
    [](const ::testing::TestParamInfo<WayOut>& info) { return std::string(info.param.name); });

// "DRINK!" stays on screen while "DDC" plays whatever game came before: after a HORSE RACES
// left with Escape, whose fanfare leaves the background mode in force, as after a fresh start.
// Played through the whole program on the headless runner.
struct BeforeCase {
  const char* name;
  const char* script;  // from the title to the first minute's signal and a few seconds on
};
void PrintTo(const BeforeCase& c, std::ostream* os) { *os << c.name; }

class PowerHourSignalTest : public ::testing::TestWithParam<BeforeCase> {};

TEST_P(PowerHourSignalTest, DrinkShowsForTheLengthOfItsSignal) {
  SimOptions o;
  o.seed = 1;
  o.script = GetParam().script;
  o.script_name = "--keys";
  std::vector<TraceLine> trace;
  ASSERT_EQ(RunSimTraced(o, TestFilePath(std::string("power-signal-") + GetParam().name + ".txt"), trace), 0);

  std::vector<double> drink, blank;
  for (const auto& [s, text] : trace) {
    if (text == kDrinkPrint) drink.push_back(s);
    if (text == kBlankPrint) blank.push_back(s);
  }
  ASSERT_EQ(drink.size(), 1u);
  ASSERT_EQ(blank.size(), 1u);
  // A whole quarter D and the second D's tone at 120 quarters a minute (299 + 262 player
  // ticks), started on the next player tick and ended on its last: within a millisecond
  // stamp and a player tick of 0.961 s.
  EXPECT_NEAR(blank[0] - drink[0], 560 * kCyclesPerPlayerTick / static_cast<double>(kTimerHz), 0.003);
}

INSTANTIATE_TEST_SUITE_P(
    Before, PowerHourSignalTest,
    ::testing::Values(
        BeforeCase{"FreshStart", "wait 7 space wait 0.5 down down down enter wait 63"},
        BeforeCase{"AfterAnEscapedHorseRace",
                   "wait 7 space wait 0.5 down down enter wait 6 esc wait 3 down down down enter wait 61"}),
    [](const ::testing::TestParamInfo<BeforeCase>& info) { return std::string(info.param.name); });

// The clock counts from 0 again at midnight: a game begun just before it still has minutes of
// 60 s. Played through the whole program on the headless runner, the game begun 10 s after
// the start.
struct MidnightCase {
  const char* name;
  const char* runner_start;  // ten seconds before the game begins
};
void PrintTo(const MidnightCase& c, std::ostream* os) { *os << c.name; }

class PowerHourAtMidnightTest : public ::testing::TestWithParam<MidnightCase> {
 protected:
  std::filesystem::path trace_path =
      std::filesystem::temp_directory_path() /
      ("quafflin-power-" + std::to_string(::getpid()) + "-" +
       std::to_string(::testing::UnitTest::GetInstance()->current_test_info()->line()) + "-" +
       GetParam().name + ".txt");
  void TearDown() override { std::filesystem::remove(trace_path); }

  std::vector<TraceLine> trace;
  std::vector<double> Times(const std::string& text) const {
    std::vector<double> out;
    for (const auto& [s, t] : trace) {
      if (t == text) out.push_back(s);
    }
    return out;
  }
};

TEST_P(PowerHourAtMidnightTest, EachMinuteLastsSixtySeconds) {
  SimOptions o;
  o.start_seconds = *ParseTimeOfDay(GetParam().runner_start);
  o.script =
      "wait 8 space wait 1 down wait 0.4 down wait 0.4 down wait 0.2 enter "
      "wait 130 esc wait 1 up wait 0.4 enter wait 0.4 space until-exit";
  o.script_name = "--keys";
  o.trace_path = trace_path.string();
  std::ostringstream err;
  ASSERT_EQ(RunSim(o, err), 0) << err.str();
  trace = ReadTraceFile(trace_path);
  // A machine that sleeps through each minute to its end, as a real one does, ends it on the
  // same tick.
  const auto whole_file = [this] {
    std::ifstream in(trace_path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string stepped = whole_file();
  o.sleep_through_ticks = true;
  ASSERT_EQ(RunSim(o, err), 0) << err.str();
  EXPECT_EQ(whole_file(), stepped);

  const auto start = Times("mode 640x480 0 0");
  const auto drink = Times(kDrinkPrint);
  const auto blank = Times(kBlankPrint);
  ASSERT_EQ(start.size(), 1u);
  EXPECT_DOUBLE_EQ(start[0], 10.0);
  ASSERT_EQ(drink.size(), 2u) << "two minutes before the Escape";
  ASSERT_EQ(blank.size(), 2u);
  // The trace's stamps are rounded to milliseconds. The clock's day counts whole ticks and
  // so runs a little past 86400 s: a minute across midnight may end up to that much later.
  const double stamp_s = 0.001;
  const double day_overrun_s = 0.02;
  for (const double minute_s : {drink[0] - start[0], drink[1] - blank[0]}) {
    EXPECT_GE(minute_s, kMinuteAtLeast - stamp_s);
    EXPECT_LT(minute_s, kMinuteBelow + day_overrun_s + stamp_s);
  }
  EXPECT_EQ(Times("palette reset").size(), 2u) << "the game's Escape and the closing screen";
  EXPECT_EQ(Times("palette reset")[0], Times("key \"\\x1B\"")[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, PowerHourAtMidnightTest,
    ::testing::Values(MidnightCase{"BegunAt235930", "23:59:20"},
                      MidnightCase{"DeadlineOnTheDaysEnd", "23:58:50"},
                      MidnightCase{"BegunOnTheLastTickOfTheDay", "23:59:49.95"},
                      MidnightCase{"BegunAtNoon", "11:59:50"}),
    [](const ::testing::TestParamInfo<MidnightCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quafflin
