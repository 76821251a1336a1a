#include "machine/latency_render.h"

#include <algorithm>

#include "machine/machine.h"

namespace quafflin {

double LatencyRender::FrameOf(uint64_t cycle) const {
  const double d = cycle >= anchor_cycle_ ? static_cast<double>(cycle - anchor_cycle_)
                                          : -static_cast<double>(anchor_cycle_ - cycle);
  return static_cast<double>(anchor_frame_) + d * kSampleRate / static_cast<double>(kTimerHz);
}

uint64_t LatencyRender::CycleOf(int64_t frame) const {
  return anchor_cycle_ + static_cast<uint64_t>(frame - anchor_frame_) * kTimerHz / kSampleRate;
}

void LatencyRender::Anchor(uint64_t cycle) {
  anchored_ = true;
  anchor_frame_ = synth_.Frame();
  anchor_cycle_ = cycle;
}

// Where the next frame lands on the clock. While silent the sound follows the clock (a jump
// in silence is not heard); while sounding it runs on from frame to frame, so notes keep
// their length, unless it has fallen far behind (a stall). Never ahead of the present.
void LatencyRender::Place(uint64_t now, const std::deque<SpeakerChange>& timeline) {
  const uint64_t nominal = now > latency_cycles_ ? now - latency_cycles_ : 0;
  // A note that began before the sound got going is heard from its start.
  const uint64_t wanted = timeline.empty() ? nominal : std::min(nominal, timeline.front().cycle);
  if (!anchored_) return Anchor(wanted);
  const uint64_t at = CycleOf(synth_.Frame());
  if (!synth_.Sounding()) {
    const uint64_t off = at > wanted ? at - wanted : wanted - at;
    if (off > silent_slack_cycles_ || at > now) Anchor(wanted);
  } else if (at + stall_cycles_ < nominal || at > now) {
    Anchor(nominal);
  }
}

size_t LatencyRender::Take(uint64_t now, std::deque<SpeakerChange>& timeline, int frames,
                           FrameChange* out, size_t max) {
  Place(now, timeline);
  const double last_frame = static_cast<double>(synth_.Frame() + frames - 1);
  size_t count = 0;
  while (!timeline.empty() && count < max) {
    const double at = FrameOf(timeline.front().cycle);
    if (at > last_frame) break;
    out[count++] = {at, timeline.front().hz};
    timeline.pop_front();
  }
  return count;
}

}  // namespace quafflin
