#pragma once
// A fresh program state (the display layer's and the deck's) on a simulated machine, for
// tests that call the program's operations directly in virtual time.

#include <gtest/gtest.h>

#include <string>

#include "cards/deck.h"
#include "display/system.h"
#include "machine/sim_machine.h"
#include "tools/sim_runner.h"

namespace quafflin {

// Noon, on a clock tick: the default start of the headless runner.
inline const uint64_t kNoonCycles = StartTickOf(12 * 3600) * kCyclesPerClockTick;

class SimTest : public ::testing::Test {
 protected:
  SimMachine machine{kNoonCycles};
  System sys{machine};
  DeckState deck;

  uint64_t Elapsed() const { return const_cast<SimMachine&>(machine).NowCycles() - kNoonCycles; }
  double ElapsedSeconds() const { return static_cast<double>(Elapsed()) / kTimerHz; }
  uint64_t ElapsedTicks() const { return Elapsed() / kCyclesPerClockTick; }
};

}  // namespace quafflin
