#include "display/clock.h"

#include "display/polling.h"
#include "display/display_state.h"

namespace quafflin {

uint64_t ClockTicksNow() { return ClockTickOf(Display().machine.NowCycles()) % kClockTicksPerDay; }

uint32_t HundredthsOfTick(uint64_t ticks) {
  return static_cast<uint32_t>(ClockTickStartCycles(ticks) * 100 / kTimerHz);
}

float ClockSeconds() {
  PollIdle();  // a poll of the pacing rule (display/polling.h)
  return ClockReading(ClockTicksNow());
}

float ClockReading(uint64_t ticks_since_midnight) {
  const uint32_t cs = HundredthsOfTick(ticks_since_midnight);
  const uint32_t whole = cs / 100;  // hours, minutes and seconds, as seconds
  return static_cast<float>(whole) + static_cast<float>(cs % 100) / 100.0f;
}

}  // namespace quafflin
