#include "display/keyboard.h"

#include "display/clock.h"
#include "display/errors.h"
#include "display/system.h"
#include "display/trace.h"

namespace quafflin {

std::string ExtendedKey(int scan_code) {
  return std::string(1, '\0') + static_cast<char>(scan_code);
}

bool PumpMachine() {
  auto& s = Sys();
  bool news = false;
  while (auto key = s.machine.TakeKey()) {
    ++s.keys.presses;
    // A full buffer drops the key, as the PC does; the press still counts as one.
    if (s.keys.keys.size() < kTypeAheadKeys) s.keys.keys.push_back(std::move(*key));
    news = true;
  }
  s.machine.Show(VisiblePicture());
  const uint64_t tick = s.machine.NowCycles() / kCyclesPerClockTick;
  if (tick != s.poll.last_tick) {
    s.poll.last_tick = tick;
    news = true;
  }
  return news;
}

void PollIdle(uint64_t wake_cycles) {
  auto& s = Sys();
  if (PumpMachine()) {
    s.poll.quiet_polls = 0;
    return;
  }
  if (++s.poll.quiet_polls >= 2) s.machine.Idle(wake_cycles);
}

void WaitStep(uint64_t wake_cycles) {
  auto& s = Sys();
  PumpMachine();
  s.machine.Idle(wake_cycles);
  s.poll.quiet_polls = 0;
}

std::string ReadKey() {
  auto& s = Sys();
  if (s.keys.keys.empty()) {
    PollIdle();
    if (s.keys.keys.empty()) return {};
  } else {
    // A key already waits: this poll has found something, so it neither idles before
    // handing it over nor lets the loop's next poll idle.
    PumpMachine();
    s.poll.quiet_polls = 0;
  }
  std::string key = std::move(s.keys.keys.front());
  s.keys.keys.pop_front();
  TraceEvent("key " + QuoteText(key));
  return key;
}

void SleepSeconds(int n) {
  auto& s = Sys();
  if (n < 0) IllegalFunctionCall();
  PumpMachine();  // keys pressed before the call are waiting keys, not ones that end it
  const uint64_t presses_at_call = s.keys.presses;
  // The next tick is the first one counted.
  const uint64_t ticks = 18ULL * n + (n + 2) / 5;
  const uint64_t end_cycles = (s.machine.NowCycles() / kCyclesPerClockTick + ticks) * kCyclesPerClockTick;
  TraceEvent("sleep " + std::to_string(n));
  for (;;) {
    PumpMachine();
    if (s.keys.presses != presses_at_call) return;
    if (n > 0 && s.machine.NowCycles() >= end_cycles) return;
    WaitStep(n > 0 ? end_cycles : UINT64_MAX);
  }
}

}  // namespace quafflin
