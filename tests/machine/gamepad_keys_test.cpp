// Gamepads as the keyboard's keys: each button and direction its key text, the stick's dead
// zone, the held direction's repeat at its times, and nothing once a pad is let go or gone.
#include "machine/gamepad_keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace quafflin {
namespace {

const std::string kUp("\0H", 2), kDown("\0P", 2), kLeft("\0K", 2), kRight("\0M", 2);
const std::string kEnter = "\r", kEscape = "\x1b", kSpace = " ";

constexpr uint64_t Ms(uint64_t ms) { return ms * kTimerHz / 1000; }

// Every key the input hands over now, the program reading each at once.
std::vector<std::string> TakeAll(KeyInput& input) {
  std::vector<std::string> keys;
  while (auto k = input.Take(0)) keys.push_back(*k);
  return keys;
}

struct PadCase {
  const char* name;
  PadState state;
  std::vector<std::string> keys;
};
std::ostream& operator<<(std::ostream& os, const PadCase& c) { return os << c.name; }

class GamepadKeyTable : public ::testing::TestWithParam<PadCase> {};

TEST_P(GamepadKeyTable, GivesItsKeyOnceAndNothingWhenLetGo) {
  KeyInput input;
  GamepadKeys pads(input);
  pads.Update(3, GetParam().state, Ms(0));
  EXPECT_EQ(TakeAll(input), GetParam().keys);
  pads.Update(3, GetParam().state, Ms(100));  // still held: no second press
  pads.Update(3, PadState{}, Ms(150));
  EXPECT_EQ(TakeAll(input), std::vector<std::string>{});
  EXPECT_EQ(pads.RepeatDue(Ms(5000)), UINT64_MAX);
  EXPECT_EQ(TakeAll(input), std::vector<std::string>{});
}

PadState Buttons(uint32_t b) { return PadState{b, 0, 0}; }
PadState Stick(float x, float y) { return PadState{0, x, y}; }

INSTANTIATE_TEST_SUITE_P(
    Pads, GamepadKeyTable,
    ::testing::Values(
        PadCase{"SouthIsEnter", Buttons(kPadSouth), {kEnter}},
        PadCase{"StartIsEnter", Buttons(kPadStart), {kEnter}},
        PadCase{"EastIsEscape", Buttons(kPadEast), {kEscape}},
        PadCase{"BackIsEscape", Buttons(kPadBack), {kEscape}},
        PadCase{"WestIsASpace", Buttons(kPadWest), {kSpace}},
        PadCase{"NorthIsASpace", Buttons(kPadNorth), {kSpace}},
        PadCase{"DpadUp", Buttons(kPadUp), {kUp}},
        PadCase{"DpadDown", Buttons(kPadDown), {kDown}},
        PadCase{"DpadLeft", Buttons(kPadLeft), {kLeft}},
        PadCase{"DpadRight", Buttons(kPadRight), {kRight}},
        PadCase{"StickUp", Stick(0, -1), {kUp}},
        PadCase{"StickDown", Stick(0, 0.9f), {kDown}},
        PadCase{"StickLeft", Stick(-0.7f, 0), {kLeft}},
        PadCase{"StickRight", Stick(1, 0), {kRight}},
        PadCase{"StickDiagonalTakesTheStrongerAxis", Stick(0.8f, -0.6f), {kRight}},
        PadCase{"StickInsideTheDeadZoneIsNothing", Stick(0.45f, -0.45f), {}},
        PadCase{"StickNotANumberIsNothing", Stick(NAN, NAN), {}},
        PadCase{"SouthAndStartTogetherAreOneEnter", Buttons(kPadSouth | kPadStart), {kEnter}},
        PadCase{"DpadAndStickTheSameWayAreOneArrow", PadState{kPadRight, 1, 0}, {kRight}},
        PadCase{"TwoButtonsAtOnceInTheKeyboardsOrder", Buttons(kPadDown | kPadSouth), {kDown, kEnter}}),
    [](const ::testing::TestParamInfo<PadCase>& info) { return std::string(info.param.name); });

TEST(GamepadStickTest, StaysPushedUntilBackInsideTheInnerZone) {
  KeyInput input;
  GamepadKeys pads(input);
  const struct {
    float x;
    std::vector<std::string> keys;
  } steps[] = {{0.4f, {}}, {0.6f, {kRight}}, {0.4f, {}}, {0.6f, {}}, {0.3f, {}}, {0.55f, {kRight}}, {-0.6f, {kLeft}}};
  uint64_t t = 0;
  for (const auto& s : steps) {
    pads.Update(0, Stick(s.x, 0), t += Ms(10));
    EXPECT_EQ(TakeAll(input), s.keys) << "stick at " << s.x;
  }
}

// The moments (ms after the press) at which a direction held from 0 gives its repeats, the
// program reading each at once, looked at every millisecond up to `until_ms`.
std::vector<uint64_t> RepeatMoments(GamepadKeys& pads, KeyInput& input, uint64_t until_ms) {
  std::vector<uint64_t> moments;
  for (uint64_t ms = 1; ms <= until_ms; ++ms) {
    pads.RepeatDue(Ms(ms));
    for (size_t n = TakeAll(input).size(); n > 0; --n) moments.push_back(ms);
  }
  return moments;
}

TEST(GamepadRepeatTest, AHeldDirectionRepeatsAfterFourTenthsThenEveryFifth) {
  for (const PadState held : {Buttons(kPadRight), Stick(0, 1)}) {
    KeyInput input;
    GamepadKeys pads(input);
    pads.Update(0, held, 0);
    EXPECT_EQ(TakeAll(input).size(), 1u);
    EXPECT_EQ(pads.RepeatDue(0), Ms(400));
    EXPECT_EQ(RepeatMoments(pads, input, 1050), (std::vector<uint64_t>{400, 600, 800, 1000}));
    const std::string want = held.buttons ? kRight : kDown;
    pads.RepeatDue(Ms(1200));
    EXPECT_EQ(TakeAll(input), std::vector<std::string>{want});
  }
}

TEST(GamepadRepeatTest, ButtonsDoNotRepeat) {
  KeyInput input;
  GamepadKeys pads(input);
  pads.Update(0, Buttons(kPadSouth | kPadEast | kPadWest | kPadNorth | kPadStart | kPadBack), 0);
  TakeAll(input);
  EXPECT_EQ(pads.RepeatDue(Ms(3000)), UINT64_MAX);
  EXPECT_EQ(TakeAll(input), std::vector<std::string>{});
}

TEST(GamepadRepeatTest, TheLastDirectionPressedRepeatsAndStopsWhenLetGo) {
  KeyInput input;
  GamepadKeys pads(input);
  pads.Update(0, Buttons(kPadRight), 0);
  pads.Update(0, Buttons(kPadRight | kPadUp), Ms(100));
  EXPECT_EQ(TakeAll(input), (std::vector<std::string>{kRight, kUp}));
  pads.RepeatDue(Ms(500));
  EXPECT_EQ(TakeAll(input), std::vector<std::string>{kUp});
  pads.Update(0, Buttons(kPadRight), Ms(550));  // Up let go: Right, still held, does not take over
  EXPECT_EQ(pads.RepeatDue(Ms(2000)), UINT64_MAX);
  EXPECT_EQ(TakeAll(input), std::vector<std::string>{});
}

TEST(GamepadRepeatTest, RepeatsWaitForTheProgramAndAStallBringsNoBurst) {
  KeyInput input;
  GamepadKeys pads(input);
  pads.Update(0, Buttons(kPadLeft), 0);
  ASSERT_TRUE(input.Take(0));
  // The program is busy with a key in its buffer: the repeats of the next second are dropped.
  for (uint64_t ms = 0; ms <= 1000; ms += 10) {
    pads.RepeatDue(Ms(ms));
    EXPECT_FALSE(input.Take(1));
  }
  // A look only after a long stall: one repeat, and the next a whole period later.
  EXPECT_FALSE(input.Take(0));
  EXPECT_EQ(pads.RepeatDue(Ms(3000)), Ms(3200));
  EXPECT_EQ(TakeAll(input), std::vector<std::string>{kLeft});
}

TEST(GamepadRepeatTest, APadGoneWhileHeldRunsOnWithNothing) {
  KeyInput input;
  GamepadKeys pads(input);
  pads.Update(7, Buttons(kPadDown), 0);
  TakeAll(input);
  pads.RepeatDue(Ms(400));  // a repeat waits, not yet taken
  ASSERT_TRUE(input.HasKey());
  pads.Remove(7);
  EXPECT_FALSE(input.HasKey());
  EXPECT_EQ(pads.RepeatDue(Ms(5000)), UINT64_MAX);
  EXPECT_EQ(TakeAll(input), std::vector<std::string>{});
  // The same number later is a new pad that starts with nothing held.
  pads.Update(7, Buttons(kPadDown), Ms(6000));
  EXPECT_EQ(TakeAll(input), std::vector<std::string>{kDown});
}

TEST(GamepadRepeatTest, EachPadHoldsAndRepeatsOnItsOwn) {
  KeyInput input;
  GamepadKeys pads(input);
  pads.Update(1, Buttons(kPadUp), 0);
  pads.Update(2, Buttons(kPadUp), Ms(100));  // the same key on another pad is a new press
  EXPECT_EQ(TakeAll(input), (std::vector<std::string>{kUp, kUp}));
  pads.Update(1, PadState{}, Ms(200));
  EXPECT_EQ(pads.RepeatDue(Ms(200)), Ms(100) + Ms(400));
  EXPECT_EQ(RepeatMoments(pads, input, 750), (std::vector<uint64_t>{500, 700}));
}

}  // namespace
}  // namespace quafflin
