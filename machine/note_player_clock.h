#pragma once
// The note player on the machine's clock: while it runs it is ticked at every multiple of
// 2048 cycles, so where it stands is a function of the cycle count alone, whoever asks and
// however often. Both machines keep their player this way; the caller holds the audio lock.

#include <cstdint>

#include "machine/machine.h"

namespace quafflin {

class NotePlayerClock {
 public:
  void Attach(NotePlayer* player) { player_ = player; }
  NotePlayer* Player() const { return player_; }
  bool Ticking() const { return next_tick_ != UINT64_MAX; }
  // The cycle of the next tick, UINT64_MAX while the player is stopped.
  uint64_t NextTick() const { return next_tick_; }
  // What the speaker plays now (0 for silence), as the ticks so far have set it.
  uint32_t SpeakerHz() const { return speaker_hz_; }

  // The program started the player: it ticks from the first tick boundary after `now`.
  void Wake(uint64_t now_cycles) {
    if (next_tick_ == UINT64_MAX) next_tick_ = NextPlayerTickCycles(now_cycles);
  }

  // Ticks the player at every boundary up to `cycle`, in order. `speaker(cycle, hz)` hears
  // each change of the speaker, `entry(cycle, hz, cycles)` each entry as it starts.
  template <class Speaker, class Entry>
  void AdvanceTo(uint64_t cycle, Speaker&& speaker, Entry&& entry) {
    while (next_tick_ <= cycle) {
      const uint64_t at = next_tick_;
      if (player_ == nullptr || !player_->Running()) {
        // Stopped by the program rather than run dry: the speaker falls silent all the same.
        next_tick_ = UINT64_MAX;
        SetSpeaker(at, 0, speaker);
        return;
      }
      player_->Tick();
      if (player_->EntriesStarted() != entries_seen_) {
        entries_seen_ = player_->EntriesStarted();
        entry(at, player_->SpeakerHz(), uint64_t{player_->RemainingTicks()} * kCyclesPerPlayerTick);
      }
      SetSpeaker(at, player_->Running() ? player_->SpeakerHz() : 0, speaker);
      next_tick_ = player_->Running() ? at + kCyclesPerPlayerTick : UINT64_MAX;
    }
  }

 private:
  template <class Speaker>
  void SetSpeaker(uint64_t at, uint32_t hz, Speaker& speaker) {
    if (hz == speaker_hz_) return;
    speaker_hz_ = hz;
    speaker(at, hz);
  }

  NotePlayer* player_ = nullptr;
  uint64_t next_tick_ = UINT64_MAX;
  uint64_t entries_seen_ = 0;
  uint32_t speaker_hz_ = 0;
};

}  // namespace quafflin
