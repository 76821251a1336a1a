#include "display/keyboard.h"

#include "display/errors.h"
#include "display/polling.h"
#include "display/display_state.h"
#include "display/trace.h"

namespace quafflin {

namespace {

std::string TakeOldestKey() {
  auto& s = Display();
  std::string key = std::move(s.keys.keys.front());
  s.keys.keys.pop_front();
  TraceEvent("key " + QuoteText(key));
  return key;
}

}  // namespace

std::string ReadKey() {
  auto& s = Display();
  // A poll of the pacing rule (display/polling.h), one that has found something when a key
  // already waits.
  if (s.keys.keys.empty()) {
    PollIdle();
    if (s.keys.keys.empty()) return {};
  } else {
    PollWithKeyWaiting();
  }
  return TakeOldestKey();
}

std::string WaitForKey() {
  auto& s = Display();
  // The polls a ReadKey loop makes, one for each of its empty readings.
  if (s.keys.keys.empty()) {
    do PollIdleForKey();
    while (s.keys.keys.empty());
  } else {
    PollWithKeyWaiting();
  }
  return TakeOldestKey();
}

void SleepSeconds(int n) {
  auto& s = Display();
  if (n < 0) IllegalFunctionCall();
  PumpMachine();  // keys pressed before the call are waiting keys, not ones that end it
  const uint64_t presses_at_call = s.keys.presses;
  // The next tick is the first one counted.
  const uint64_t ticks = 18ULL * n + (n + 2) / 5;
  const uint64_t end_cycles = ClockTickStartCycles(ClockTickOf(s.machine.NowCycles()) + ticks);
  TraceEvent("sleep " + std::to_string(n));
  for (;;) {
    PumpMachine();
    if (s.keys.presses != presses_at_call) return;
    if (n > 0 && s.machine.NowCycles() >= end_cycles) return;
    WaitStep(n > 0 ? end_cycles : UINT64_MAX);
  }
}

}  // namespace quafflin
