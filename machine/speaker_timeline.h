#pragma once
// The speaker's changes that the sound has still to render, as the real machines keep them
// between the clock that makes them and the sound device that asks for them.

#include <cstddef>
#include <cstdint>
#include <deque>

#include "machine/machine.h"
#include "machine/speaker_change.h"

namespace quafflin {

// Adds `change` to the changes still to render. A sound that has stopped asking for a long
// while (a stalled device or page) would let them pile up: past `max_changes` the older half
// is folded into the speaker's state as it stood at its end, so the list stays small and what
// the sound plays next is still right.
inline void AddSpeakerChange(std::deque<SpeakerChange>& timeline, SpeakerChange change,
                             size_t max_changes) {
  timeline.push_back(change);
  if (max_changes >= 2 && timeline.size() > max_changes) {
    const SpeakerChange last = timeline[max_changes / 2 - 1];
    timeline.erase(timeline.begin(), timeline.begin() + static_cast<std::ptrdiff_t>(max_changes / 2));
    timeline.push_front(last);
  }
}

// After this much silence the sound rests (its device closed, the page's audio suspended),
// so that an idle program wakes no sound server; the next note wakes it again.
inline constexpr uint64_t kQuietBeforeResting = kTimerHz;

// How long the sound has been quiet, toward its rest.
class QuietWatch {
 public:
  // Something was to be heard up to `cycle`: the silence counts from there.
  void QuietFrom(uint64_t cycle) { since_ = cycle; }
  // The speaker sounds: no silence to count until it stops.
  void Sounding() { since_ = UINT64_MAX; }
  // When the sound may rest if it stays quiet: UINT64_MAX while sounding.
  uint64_t RestDue() const { return since_ == UINT64_MAX ? UINT64_MAX : since_ + kQuietBeforeResting; }
  bool RestDueBy(uint64_t now) const { return now >= RestDue(); }

 private:
  uint64_t since_ = 0;
};

}  // namespace quafflin
