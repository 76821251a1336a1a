#include "display/clock.h"

#include <bit>
#include <cstring>

#include "display/keyboard.h"
#include "display/system.h"

namespace quafflin {

uint64_t ClockTicksNow() {
  return Sys().machine.NowCycles() / kCyclesPerClockTick % kClockTicksPerDay;
}

uint32_t HundredthsOfTick(uint64_t ticks) {
  return static_cast<uint32_t>(ticks * kCyclesPerClockTick * 100 / kTimerHz);
}

float ClockSeconds() {
  PollIdle();
  const uint32_t cs = HundredthsOfTick(ClockTicksNow());
  const uint32_t whole = cs / 100;  // hours, minutes and seconds, as seconds
  return static_cast<float>(whole) + static_cast<float>(cs % 100) / 100.0f;
}

// A full-period generator on 24 bits (multiplier 1 mod 4, odd increment); the program
// only ever uses the leading bits, as a fraction.
float RandomUnit() {
  auto& r = Sys().random;
  r.state = (r.state * 0x5DEECDu + 0x3C6EF3u) & 0xFFFFFFu;
  return static_cast<float>(r.state) / 16777216.0f;
}

void SeedRandom(double seed) {
  uint64_t bits = std::bit_cast<uint64_t>(seed);
  bits ^= bits >> 33;
  bits *= 0xFF51AFD7ED558CCDULL;
  bits ^= bits >> 29;
  Sys().random.state = static_cast<uint32_t>(bits) & 0xFFFFFFu;
}

}  // namespace quafflin
