/*
 * Keeps queued notes in a ring and plays them by counting down ticks. TryAdd fills the ring, Start
 * sets the player running, and Tick calls TakeNext when the sounding entry runs out. An empty
 * queue stops the player, so entries added after that wait for another Start.
 */
#include "display/note_queue.h"

#include <algorithm>

namespace quafflin {

// 200 units give 300 ticks; the sum is taken in 32 bits because 65535 units would reach 98302
// before the cap.
uint32_t EntryTicks(uint16_t units) {
  return std::min<uint32_t>(uint32_t{units} + units / 2, kMaxEntryTicks);
}

bool NoteQueuePlayer::TryAdd(const NoteEntry& entry) {
  if (Full()) return false;
  ring_[(head_ + count_) % kQueueEntries] = entry;
  ++count_;
  if (entry.kind == NoteEntry::kTone) ++pending_;
  return true;
}

void NoteQueuePlayer::Start() {
  if (!running_ && count_ > 0) running_ = true;
}

void NoteQueuePlayer::StopAll() {
  head_ = 0;
  count_ = 0;
  pending_ = 0;
  remaining_ = 0;
  speaker_hz_ = 0;
  running_ = false;
}

void NoteQueuePlayer::Tick() {
  if (!running_) return;
  // The entry ends on the tick its count reaches 0, and the next one starts on that tick.
  if (remaining_ > 0 && --remaining_ > 0) return;
  TakeNext();
}

void NoteQueuePlayer::TakeNext() {
  if (count_ == 0) {
    running_ = false;
    speaker_hz_ = 0;
    remaining_ = 0;
    return;
  }
  const NoteEntry e = ring_[head_];
  head_ = (head_ + 1) % kQueueEntries;
  --count_;
  if (e.kind == NoteEntry::kTone) --pending_;
  remaining_ = EntryTicks(e.units);
  speaker_hz_ = e.hz;
  ++entries_started_;
}

}  // namespace quafflin
