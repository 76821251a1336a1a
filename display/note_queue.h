#pragma once
// Placeholder until the note queue lands: a player that never plays.

#include "machine/machine.h"

namespace quafflin {

class NotePlayer : public TonePlayer {
 public:
  bool Running() const override { return false; }
  void Tick() override {}
  uint32_t SpeakerHz() const override { return 0; }
  uint64_t EntriesStarted() const override { return 0; }
  uint32_t RemainingTicks() const override { return 0; }
};

}  // namespace quafflin
