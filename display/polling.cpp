#include "display/polling.h"

#include <algorithm>

#include "display/keyboard.h"
#include "display/screen.h"
#include "display/display_state.h"

namespace quafflin {

bool PumpMachine() {
  auto& s = Display();
  bool news = false;
  while (auto key = s.machine.TakeKey(s.keys.keys.size())) {
    ++s.keys.presses;
    // A full buffer drops the key, as the PC does; the press still counts as one.
    if (s.keys.keys.size() < kTypeAheadKeys) s.keys.keys.push_back(std::move(*key));
    news = true;
  }
  s.machine.Show(VisiblePicture());
  const uint64_t tick = ClockTickOf(s.machine.NowCycles());
  if (tick != s.poll.last_tick) {
    s.poll.last_tick = tick;
    news = true;
  }
  return news;
}

namespace {

// Whether the poll should idle now: the second quiet one in a row.
bool QuietTwice() {
  auto& s = Display();
  if (PumpMachine()) {
    s.poll.quiet_polls = 0;
    return false;
  }
  return ++s.poll.quiet_polls >= 2;
}

}  // namespace

void PollIdle(uint64_t wake_cycles) {
  if (!QuietTwice()) return;
  auto& s = Display();
  const uint64_t until = s.poll.unwatched_until;
  // The moment is a tick's start, so on a machine where the two idles are one the next tick
  // still comes first.
  if (until != 0 && s.machine.NowCycles() < until) s.machine.IdleToMoment(std::min(wake_cycles, until));
  else s.machine.IdleToNextTick(wake_cycles);
}

void PollIdleForKey() {
  if (QuietTwice()) Display().machine.IdleToMoment(UINT64_MAX);
}

ClockUnwatched::ClockUnwatched(uint64_t ticks_ahead) {
  auto& s = Display();
  s.poll.unwatched_until = ClockTickStartCycles(ClockTickOf(s.machine.NowCycles()) + ticks_ahead);
}

ClockUnwatched::~ClockUnwatched() { Display().poll.unwatched_until = 0; }

void PollWithKeyWaiting() {
  PumpMachine();
  Display().poll.quiet_polls = 0;
}

void NoteProgramWork() { Display().poll.quiet_polls = 0; }

void WaitStep(uint64_t wake_cycles) {
  auto& s = Display();
  PumpMachine();
  s.machine.IdleToMoment(wake_cycles);
  s.poll.quiet_polls = 0;
}

}  // namespace quafflin
