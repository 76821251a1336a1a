#pragma once
// The note queue and the player that plays it on its own tick.
//
// The program adds entries and reads the two counters; the machine ticks the player
// 1193182/2048 times a second while it runs (the audio callback on the real machine,
// virtual time on the simulated one). The player does no locking of its own: every call,
// from either side, is made with the machine's audio lock held (see AudioLock).

#include <array>
#include <memory>
#include <cstdint>

#include "display/music_string.h"
#include "machine/machine.h"

namespace quafflin {

// The queue is a 192-byte buffer of 5-byte entries that refuses an entry once more than
// 187 bytes are in use, so it holds 38 entries at most.
inline constexpr int kQueueBytes = 192;
inline constexpr int kQueueEntryBytes = 5;
inline constexpr int kQueueFullAbove = kQueueBytes - kQueueEntryBytes;
inline constexpr int kQueueEntries = kQueueFullAbove / kQueueEntryBytes + 1;
static_assert(kQueueEntries == 38);

// The longest an entry can sound, in player ticks.
inline constexpr uint32_t kMaxEntryTicks = 65535;

// Player ticks an entry of `units` sounds for.
uint32_t EntryTicks(uint16_t units);

class NoteQueuePlayer : public NotePlayer {
 public:
  // --- the program's side ---------------------------------------------------------------
  // Adds an entry at the end; false, and nothing added, when the queue is full.
  bool TryAdd(const NoteEntry& entry);
  bool Full() const { return count_ * kQueueEntryBytes > kQueueFullAbove; }
  int Queued() const { return count_; }
  // Tone entries queued and not yet started (gaps do not count).
  int Pending() const { return pending_; }
  // Makes the player run from its next tick, when there is anything to play. The caller
  // then asks the machine to tick it (Machine::WakePlayer).
  void Start();
  // Silence at once: the sounding entry ends, the queue is emptied and the player stops.
  void StopAll();
  // Player ticks from the next one on until the player takes its next entry (or stops).
  uint32_t TicksUntilNextTake() const { return remaining_ > 0 ? remaining_ : 1; }

  // --- the machine's side -----------------------------------------------------------------
  bool Running() const override { return running_; }
  void Tick() override;
  uint32_t SpeakerHz() const override { return running_ ? speaker_hz_ : 0; }
  uint64_t EntriesStarted() const override { return entries_started_; }
  uint32_t RemainingTicks() const override { return remaining_; }
  std::unique_ptr<NotePlayer> Clone() const override { return std::make_unique<NoteQueuePlayer>(*this); }

 private:
  void TakeNext();

  std::array<NoteEntry, kQueueEntries> ring_{};
  int head_ = 0;   // the oldest entry
  int count_ = 0;
  int pending_ = 0;
  uint32_t remaining_ = 0;
  uint32_t speaker_hz_ = 0;
  bool running_ = false;
  uint64_t entries_started_ = 0;
};

}  // namespace quafflin
