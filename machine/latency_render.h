#pragma once
// The speaker's changes rendered at a fixed latency behind the clock: each piece of sound a
// device asks for is placed on the clock, and the changes that fall within it are handed to
// the synthesis at their frames. The placement only reads the clock, so a late, stalled or
// missing device never changes the program's timing.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>

#include "machine/speaker_change.h"
#include "machine/synth.h"

namespace quafflin {

class LatencyRender {
 public:
  // Pieces end `latency_cycles` behind the clock at the soonest (the latency includes the
  // piece itself); a sounding piece that falls more than `stall_cycles` behind that is
  // placed again (a stall, or the device's clock drifting from the program's), and a silent
  // one that is off by more than `silent_slack_cycles` (a device that asks at an even pace
  // can follow the clock closely; one that asks in bursts cannot). A piece ahead of the clock
  // is always placed again.
  void SetTiming(uint64_t latency_cycles, uint64_t stall_cycles, uint64_t silent_slack_cycles) {
    latency_cycles_ = latency_cycles;
    stall_cycles_ = stall_cycles;
    silent_slack_cycles_ = silent_slack_cycles;
  }

  // With the clock at `now`, places the next `frames` frames and moves the changes of
  // `timeline` that act within them into `out` (at most `max`), as frames of the synthesis;
  // gives how many. Call with the lock of the timeline held, and Render after it is let go.
  size_t Take(uint64_t now, std::deque<SpeakerChange>& timeline, int frames, FrameChange* out,
              size_t max);
  // Renders the next `frames` samples with the changes Take gave.
  void Render(std::span<const FrameChange> changes, int16_t* out, int frames) {
    synth_.Render(changes, out, frames);
  }

  SpeakerSynth& Synth() { return synth_; }
  const SpeakerSynth& Synth() const { return synth_; }
  // The clock's cycle at which frame `frame` of the synthesis sounds, once placed.
  uint64_t CycleOf(int64_t frame) const;
  double FrameOf(uint64_t cycle) const;

 private:
  void Anchor(uint64_t cycle);
  void Place(uint64_t now, const std::deque<SpeakerChange>& timeline);

  SpeakerSynth synth_;
  uint64_t latency_cycles_ = 0;
  uint64_t stall_cycles_ = 0;
  uint64_t silent_slack_cycles_ = 0;
  // Frame `anchor_frame_` of the synthesis sounds the clock's cycle `anchor_cycle_`.
  bool anchored_ = false;
  int64_t anchor_frame_ = 0;
  uint64_t anchor_cycle_ = 0;
};

}  // namespace quafflin
