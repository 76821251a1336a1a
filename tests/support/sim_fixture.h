#pragma once
// A fresh program state (the display layer's and the deck's) on a simulated machine, for
// tests that call the program's operations directly in virtual time.

#include <gtest/gtest.h>

#include <string>

#include "cards/deck.h"
#include "display/display_state.h"
#include "machine/sim/sim_machine.h"
#include "tools/sim_runner.h"

namespace quafflin {

// Noon, on a clock tick: the default start of the headless runner.
inline const uint64_t kNoonCycles = ClockTickStartCycles(StartTickOf(12 * 3600));

// Virtual time a test may use unless it asks for more: far beyond any screen's own waits,
// and reached in a moment of real time when a wait never ends.
inline constexpr double kDefaultVirtualTimeLimit_s = 600;

// The simulated machine of the tests: past its limit of virtual time from its start, any
// wait throws SimTimeLimitExceeded and so fails the test.
class TestMachine : public SimMachine {
 public:
  explicit TestMachine(uint64_t start_cycles = kNoonCycles) : SimMachine(start_cycles), start_(start_cycles) {
    LimitVirtualTime(kDefaultVirtualTimeLimit_s);
  }
  // A test of a long game raises the limit.
  void LimitVirtualTime(double seconds) { LimitTime(start_ + static_cast<uint64_t>(seconds * kTimerHz)); }

 private:
  uint64_t start_;
};

class SimTest : public ::testing::Test {
 protected:
  void LimitVirtualTime(double seconds) { machine.LimitVirtualTime(seconds); }

  TestMachine machine;
  DisplayState sys{machine};
  DeckState deck;

  uint64_t Elapsed() const { return const_cast<TestMachine&>(machine).NowCycles() - kNoonCycles; }
  double ElapsedSeconds() const { return static_cast<double>(Elapsed()) / kTimerHz; }
  uint64_t ElapsedTicks() const { return Elapsed() / kCyclesPerClockTick; }
};

}  // namespace quafflin
