#pragma once
// The time of day as the PC keeps it: a tick count since midnight that steps 18.2 times a
// second.

#include <cstdint>

namespace quafflin {

uint64_t ClockTicksNow();  // ticks since midnight, wrapping at midnight
// Seconds since midnight as hours, minutes, seconds and hundredths of the current tick.
float ClockSeconds();
// What ClockSeconds reads at the tick `ticks_since_midnight`.
float ClockReading(uint64_t ticks_since_midnight);
// The time of day shown at a tick count since midnight, in hundredths of a second.
uint32_t HundredthsOfTick(uint64_t ticks_since_midnight);

}  // namespace quafflin
