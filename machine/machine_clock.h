#pragma once
// Real time as timer-input cycles, for the machines that run in real time.

#include <chrono>
#include <cstdint>

#include "machine/machine.h"

namespace quafflin {

// `count` units of which `per_second` make a second, in timer-input cycles, rounded down.
// Split so that the product cannot overflow however long the run.
constexpr uint64_t CyclesOfUnits(uint64_t count, uint64_t per_second) {
  return count / per_second * kTimerHz + count % per_second * kTimerHz / per_second;
}

// The window's clock: timer-input cycles from a monotonic clock, starting at `start_cycles`
// (the local time of day when the program's time began).
struct MachineClock {
  std::chrono::steady_clock::time_point origin;
  uint64_t start_cycles = 0;

  uint64_t Now() const {
    const auto ns = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              std::chrono::steady_clock::now() - origin)
                                              .count());
    return start_cycles + CyclesOfUnits(ns, 1000000000);
  }
};

}  // namespace quafflin
