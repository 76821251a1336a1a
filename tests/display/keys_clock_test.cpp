// Keys, the tick-stepped clock, SleepSeconds and the random numbers, in virtual time.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <vector>

#include "display/clock.h"
#include "display/keyboard.h"
#include "display/polling.h"
#include "display/random.h"
#include "tests/support/sim_fixture.h"
#include "tools/sim_runner.h"

namespace quafflin {
namespace {

class KeysTest : public SimTest {};

TEST_F(KeysTest, ReadKeyNeverWaits) {
  EXPECT_EQ(ReadKey(), "");
  EXPECT_EQ(Elapsed(), 0u);
}

TEST_F(KeysTest, KeysArriveInOrderWithTheirTexts) {
  machine.PressKey(kUpKey);
  machine.PressKey(kEscapeKey);
  machine.PressKey("a");
  const std::string up = ReadKey();
  ASSERT_EQ(up.size(), 2u);
  EXPECT_EQ(up[0], '\0');
  EXPECT_EQ(up[1], 72);
  EXPECT_EQ(ReadKey(), kEscapeKey);
  EXPECT_EQ(ReadKey(), "a");
  EXPECT_EQ(ReadKey(), "");
}

TEST_F(KeysTest, TheTypeAheadBufferHoldsFifteenKeys) {
  for (char c = 'a'; c < 'a' + 20; ++c) machine.PressKey(std::string(1, c));
  std::string got;
  for (std::string k = ReadKey(); !k.empty(); k = ReadKey()) got += k;
  EXPECT_EQ(got, "abcdefghijklmno");
}

// A busy loop of ReadKey and ClockSeconds, as the games' waits are, gets each key at the
// moment it is pressed, and a key that already waits costs it no time either: a poll that
// hands over a key has found something and does not idle.
TEST_F(KeysTest, APollingLoopGetsKeysWhenTheyArrive) {
  const uint64_t mid_tick = kNoonCycles + 3 * kCyclesPerClockTick + kCyclesPerClockTick / 3;
  machine.PressKeyAt(mid_tick, "a");
  machine.PressKeyAt(mid_tick, "\x1b");
  std::vector<std::pair<std::string, uint64_t>> got;
  while (got.size() < 2) {
    const std::string key = ReadKey();
    ClockSeconds();
    if (!key.empty()) got.push_back({key, machine.NowCycles()});
  }
  EXPECT_EQ(got, (std::vector<std::pair<std::string, uint64_t>>{{"a", mid_tick}, {"\x1b", mid_tick}}));
}

// Counts how the program idles; both kinds advance the simulated clock the same way.
class IdleCountingMachine : public TestMachine {
 public:
  void IdleToNextTick(uint64_t wake_cycles) override {
    ++to_tick;
    TestMachine::IdleToNextTick(wake_cycles);
  }
  void IdleToMoment(uint64_t wake_cycles) override {
    ++to_moment;
    TestMachine::IdleToNextTick(wake_cycles);
  }
  int to_tick = 0;
  int to_moment = 0;
};

// WaitForKey hands over the keys a ReadKey loop gets, at the same moments, but never idles to
// the next tick: a real machine sleeps through the ticks to the key.
TEST(WaitForKey, GetsWhatAReadKeyLoopGetsWithoutIdlingToTicks) {
  struct Press {
    uint64_t at;  // cycles after noon
    std::string key;
  };
  struct Case {
    const char* what;
    std::vector<Press> presses;
    bool one_waiting;  // the first key is in the buffer before the first call
  };
  const uint64_t tick = kCyclesPerClockTick;
  const std::vector<Case> cases = {
      {"two keys at once, mid-tick", {{3 * tick + tick / 3, "a"}, {3 * tick + tick / 3, kEscapeKey}}, false},
      {"on a tick, then seconds later", {{5 * tick, kUpKey}, {2 * kTimerHz, kEnterKey}}, false},
      {"one waiting, one to come", {{0, "x"}, {kTimerHz, "y"}}, true},
  };
  using Got = std::vector<std::pair<std::string, uint64_t>>;
  const auto run = [&](const Case& c, bool wait, int* to_tick, int* to_moment) {
    IdleCountingMachine machine;
    DisplayState sys{machine};
    for (const Press& p : c.presses) machine.PressKeyAt(kNoonCycles + p.at, p.key);
    if (c.one_waiting) PumpMachine();
    Got got;
    while (got.size() < c.presses.size()) {
      const std::string key = wait ? WaitForKey() : ReadKey();
      if (!key.empty()) got.push_back({key, machine.NowCycles()});
    }
    *to_tick = machine.to_tick;
    *to_moment = machine.to_moment;
    return got;
  };
  for (const Case& c : cases) {
    int loop_ticks = 0, loop_moments = 0, wait_ticks = 0, wait_moments = 0;
    const Got looped = run(c, false, &loop_ticks, &loop_moments);
    const Got waited = run(c, true, &wait_ticks, &wait_moments);
    EXPECT_EQ(waited, looped) << c.what;
    EXPECT_EQ(waited.back().second, kNoonCycles + c.presses.back().at) << c.what;
    EXPECT_EQ(wait_ticks, 0) << c.what;
    EXPECT_EQ(wait_moments, loop_ticks) << c.what << ": the same idles, of the other kind";
    EXPECT_EQ(loop_moments, 0) << c.what;
  }
}

// A loop of ReadKey and ClockSeconds that ends at a tick it knows or on Escape (POWER HOUR's
// minute) ends at the same moment with a ClockUnwatched, and gets the same keys, but its idles
// sleep through the ticks to that moment.
TEST(ClockUnwatched, ALoopEndsAtItsTickOrOnEscapeWithoutIdlingToTicks) {
  constexpr uint64_t kEndTicks = 20;
  const uint64_t tick = kCyclesPerClockTick;
  struct Case {
    const char* what;
    std::vector<std::pair<uint64_t, std::string>> presses;  // cycles after noon, key
    uint64_t end;                                           // cycles after noon
  };
  const std::vector<Case> cases = {
      {"no key", {}, kEndTicks * tick},
      {"a key that does not end it", {{5 * tick + tick / 2, "x"}}, kEndTicks * tick},
      {"Escape", {{7 * tick + tick / 3, kEscapeKey}}, 7 * tick + tick / 3},
  };
  using Got = std::vector<std::pair<std::string, uint64_t>>;
  const auto run = [&](const Case& c, bool unwatched, uint64_t* end, int* to_tick, int* to_moment) {
    IdleCountingMachine machine;
    DisplayState sys{machine};
    for (const auto& [at, key] : c.presses) machine.PressKeyAt(kNoonCycles + at, key);
    const uint64_t start = ClockTicksNow();
    std::optional<ClockUnwatched> quiet;
    if (unwatched) quiet.emplace(kEndTicks);
    Got got;
    for (;;) {
      const std::string key = ReadKey();
      if (!key.empty()) got.push_back({key, machine.NowCycles()});
      ClockSeconds();
      if (ClockTicksNow() - start >= kEndTicks || key == kEscapeKey) break;
    }
    *end = machine.NowCycles();
    *to_tick = machine.to_tick;
    *to_moment = machine.to_moment;
    return got;
  };
  for (const Case& c : cases) {
    uint64_t loop_end = 0, quiet_end = 0;
    int loop_ticks = 0, loop_moments = 0, quiet_ticks = 0, quiet_moments = 0;
    const Got looped = run(c, false, &loop_end, &loop_ticks, &loop_moments);
    const Got quiet = run(c, true, &quiet_end, &quiet_ticks, &quiet_moments);
    EXPECT_EQ(quiet, looped) << c.what;
    EXPECT_EQ(quiet_end, loop_end) << c.what;
    EXPECT_EQ(quiet_end, kNoonCycles + c.end) << c.what;
    EXPECT_EQ(quiet_ticks, 0) << c.what;
    EXPECT_EQ(quiet_moments, loop_ticks) << c.what;
    EXPECT_EQ(loop_moments, 0) << c.what;
  }
}

// Past its moment, or once it is gone, the loop idles to each tick again.
TEST(ClockUnwatched, EndsAtItsMomentAndWithItsScope) {
  IdleCountingMachine machine;
  DisplayState sys{machine};
  const uint64_t start = ClockTicksNow();
  {
    const ClockUnwatched quiet(3);
    while (ClockTicksNow() - start < 5) ClockSeconds();
    EXPECT_EQ(machine.to_moment, 3);
    EXPECT_EQ(machine.to_tick, 2);
  }
  while (ClockTicksNow() - start < 6) ClockSeconds();
  EXPECT_EQ(machine.to_moment, 3);
  EXPECT_EQ(machine.to_tick, 3);
}

TEST_F(KeysTest, ClockStepsOncePerTick) {
  // Just before and at each of a few tick boundaries.
  const float first = ClockSeconds();
  std::vector<float> readings;
  for (int tick = 1; tick <= 40; ++tick) {
    machine.AdvanceTo(kNoonCycles + tick * kCyclesPerClockTick - 1);
    EXPECT_EQ(ClockSeconds(), tick == 1 ? first : readings.back()) << "tick " << tick;
    machine.AdvanceTo(kNoonCycles + tick * kCyclesPerClockTick);
    readings.push_back(ClockSeconds());
    const float before = tick == 1 ? first : readings[readings.size() - 2];
    const int step_cs = static_cast<int>(std::lround((readings.back() - before) * 100));
    EXPECT_TRUE(step_cs == 5 || step_cs == 6) << "tick " << tick << " stepped " << step_cs;
  }
}

TEST_F(KeysTest, ReadingsTenMillisecondsApartAreEqualWithinATick) {
  const float a = ClockSeconds();
  machine.AdvanceTo(kNoonCycles + kTimerHz / 100);
  EXPECT_EQ(ClockSeconds(), a);
}

TEST(Clock, NoonReadsTwelveHours) {
  TestMachine machine(ClockTickStartCycles(StartTickOf(12 * 3600)));
  DisplayState sys(machine);
  EXPECT_NEAR(ClockSeconds(), 43200.0f, 0.06f);
}

TEST(Clock, WrapsAtMidnight) {
  TestMachine machine(ClockTickStartCycles(StartTickOf(86399.80)));
  DisplayState sys(machine);
  EXPECT_GT(ClockSeconds(), 86399.7f);
  machine.AdvanceTo(machine.NowCycles() + 10 * kCyclesPerClockTick);
  EXPECT_LT(ClockSeconds(), 1.0f);
}

TEST_F(KeysTest, SleepSecondsCountsTicks) {
  struct Case {
    int n;
    uint64_t ticks;
  };
  for (Case c : {Case{1, 18}, {2, 36}, {5, 91}, {3, 55}}) {
    // Called exactly on a tick and a third of a tick after one: the next tick counts first.
    for (uint64_t offset : {uint64_t{0}, kCyclesPerClockTick / 3}) {
      const uint64_t base = NextClockTickCycles(machine.NowCycles()) + offset;
      machine.AdvanceTo(base);
      SleepSeconds(c.n);
      const uint64_t end = machine.NowCycles();
      EXPECT_EQ(end % kCyclesPerClockTick, 0u) << "ends on a tick";
      EXPECT_EQ(end / kCyclesPerClockTick - base / kCyclesPerClockTick, c.ticks)
          << c.n << " s from offset " << offset;
    }
  }
}

TEST_F(KeysTest, AKeyDuringSleepEndsItAndStaysInTheBuffer) {
  machine.PressKeyAt(kNoonCycles + kTimerHz / 2, "x");
  SleepSeconds(2);
  EXPECT_EQ(machine.NowCycles(), kNoonCycles + kTimerHz / 2);
  EXPECT_EQ(ReadKey(), "x");
}

TEST_F(KeysTest, SleepZeroWaitsForANewKeyEvenWithOneWaiting) {
  machine.PressKey("a");
  PumpMachine();  // the key is in the buffer before the call
  machine.PressKeyAt(kNoonCycles + 3 * kTimerHz, "b");
  SleepSeconds(0);
  EXPECT_EQ(machine.NowCycles(), kNoonCycles + 3 * kTimerHz);
  EXPECT_EQ(ReadKey(), "a");
  EXPECT_EQ(ReadKey(), "b");
}

TEST_F(KeysTest, KeysWaitingBeforeSleepDoNotEndIt) {
  machine.PressKey("a");
  PumpMachine();
  machine.PressKey("b");  // pressed before the call, not yet taken from the machine
  SleepSeconds(1);
  EXPECT_EQ(ElapsedTicks(), 18u);
  EXPECT_EQ(ReadKey(), "a");
  EXPECT_EQ(ReadKey(), "b");
}

TEST_F(KeysTest, RandomUnitIsA24BitFraction) {
  SeedRandom(43200.0);
  std::vector<uint8_t> seen(1 << 24, 0);
  for (int i = 0; i < (1 << 24); ++i) {
    const float u = RandomUnit();
    ASSERT_GE(u, 0.0f);
    ASSERT_LT(u, 1.0f);
    const double k = static_cast<double>(u) * (1 << 24);
    ASSERT_EQ(k, std::floor(k));
    ASSERT_EQ(seen[static_cast<size_t>(k)], 0) << "a state repeated before the full period";
    seen[static_cast<size_t>(k)] = 1;
  }
}

TEST_F(KeysTest, SeedingFixesTheSequenceAndDifferentSeedsDiffer) {
  auto first_ten = [](double seed) {
    SeedRandom(seed);
    std::vector<float> v;
    for (int i = 0; i < 10; ++i) v.push_back(RandomUnit());
    return v;
  };
  EXPECT_EQ(first_ten(43200.05), first_ten(43200.05));
  EXPECT_NE(first_ten(43200.05), first_ten(43200.11));
  // Card draws as the program makes them cover 1..52 evenly enough.
  SeedRandom(1234);
  std::vector<int> counts(52, 0);
  for (int i = 0; i < 52000; ++i) ++counts[static_cast<int>(RandomUnit() * 52)];
  for (int c : counts) EXPECT_NEAR(c, 1000, 150);
}

}  // namespace
}  // namespace quafflin
