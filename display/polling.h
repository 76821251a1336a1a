#pragma once
// The primitives under every poll and wait of the program: taking in what the machine has,
// and idling when a loop finds nothing new, so that waiting does not burn a core.

#include <cstdint>

namespace quafflin {

struct PollState {
  uint64_t last_tick = UINT64_MAX;  // the clock tick the last poll saw
  int quiet_polls = 0;              // polls in a row that found nothing new
};

// Takes in the keys the machine has and shows the visible page. Called by every poll.
// Returns true when anything new arrived (a key or a clock tick).
bool PumpMachine();
// One poll of a busy loop: pumps, and when the loop has found nothing new twice in a row,
// lets the machine idle until the next tick, key or `wake_cycles`.
void PollIdle(uint64_t wake_cycles = UINT64_MAX);

// The program has done work of its own since its last poll (it dealt a card): the loop it
// polls from is not a busy wait finding nothing new, so its next poll counts as a first one.
void NoteProgramWork();

// One step of a blocking wait (a sleep, a tune): pumps, then lets the machine idle until the
// next tick, key or `wake_cycles`. A poll right after a wait counts as a first poll again.
void WaitStep(uint64_t wake_cycles);

}  // namespace quafflin
