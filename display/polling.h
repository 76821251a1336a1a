#pragma once
// The pacing rule: how the program's waiting spends time. Every pause and animation of the
// program follows from it, so it decides how fast everything runs on the simulated machine
// (where time passes only while the program idles) and what waiting costs on the real ones
// (where idling keeps a busy loop from burning a core).
//
// The program waits only in busy loops that poll ReadKey and ClockSeconds (Delay, the key
// prompts, POWER HOUR's minutes) and in the blocking waits of a sleep or a tune.
//
// 1. Every poll pumps the machine: the keys it has go into the type-ahead buffer and the
//    visible page is shown. The poll finds something new when a key arrived or the clock
//    ticked since the poll before.
// 2. A poll that finds something new does not idle.
// 3. A poll that finds nothing new idles, until the next tick, a key or the caller's moment,
//    but only on the second try: only when the poll before found nothing new either. The
//    first quiet poll reads the present, so that Delay's first reading after a frame was
//    drawn is the tick the frame was drawn in and the frame is held one tick, not two.
// 4. ClockSeconds is such a poll, and so is ReadKey when the buffer is empty. ReadKey with a
//    key already waiting has found something: it hands the key over without idling, and the
//    loop's next poll counts as a first one (PollWithKeyWaiting).
// 5. Work of the program's own between two polls makes the next poll a first one again
//    (NoteProgramWork): DealCard calls it, because HORSE RACES polls once a turn and deals,
//    and the cards of a horse already home must pass without a tick each.
// 6. A blocking wait (SleepSeconds, a foreground tune, a full note queue) idles in WaitSteps
//    straight to its own moment; the poll after it counts as a first one.
// 7. A loop that waits for a key and does nothing else (WaitForKey) polls as a ReadKey loop
//    does, but its idle may sleep through the clock's ticks to the key, since no one counts
//    them: a real machine then wakes once for the key instead of at every tick. Where idling
//    costs nothing (the simulated machine), the two are the same.
// 8. A loop that reads the clock but, until a tick it can work out, could end only by a key
//    (POWER HOUR's minute) sets a ClockUnwatched: while it lives, the loop's idles may sleep
//    through the ticks to that tick, as in rule 7, and from there idle to each tick again.

#include <cstdint>

namespace quafflin {

struct PollState {
  uint64_t last_tick = UINT64_MAX;  // the clock tick the last poll saw
  int quiet_polls = 0;              // polls in a row that found nothing new
  uint64_t unwatched_until = 0;     // rule 8's moment, in cycles
};

// Rule 1: takes in the keys the machine has and shows the visible page. Returns true when
// anything new arrived (a key or a clock tick).
bool PumpMachine();
// Rules 2, 3 and 8: one poll of a busy loop, idling on the second quiet poll in a row until the
// next tick, key or `wake_cycles`.
void PollIdle(uint64_t wake_cycles = UINT64_MAX);
// Rule 7: PollIdle's poll for a loop that waits for a key only.
void PollIdleForKey();
// Rule 8: for as long as it lives, the clock's ticks before the one `ticks_ahead` ticks from the
// present one change nothing for the polling loop but what its keys change.
class ClockUnwatched {
 public:
  explicit ClockUnwatched(uint64_t ticks_ahead);
  ~ClockUnwatched();
  ClockUnwatched(const ClockUnwatched&) = delete;
  ClockUnwatched& operator=(const ClockUnwatched&) = delete;
};
// Rule 4: ReadKey's poll when a key already waits in the buffer.
void PollWithKeyWaiting();
// Rule 5: the program has done work of its own since its last poll.
void NoteProgramWork();
// Rule 6: one step of a blocking wait: pumps, then lets the machine idle until the next key
// or `wake_cycles`.
void WaitStep(uint64_t wake_cycles);

}  // namespace quafflin
