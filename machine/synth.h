#pragma once
// The speaker's sound: a square wave at 1193180 divided by the whole-number divider of the
// frequency, band-limited, at about a third of full scale, silent for rests and gaps.
//
// Every edge of the wave is a band-limited step (a windowed-sinc step placed at the edge's
// exact fractional sample time), so even the highest notes carry no audible aliases. Tones
// whose pitch lies above the output's Nyquist frequency are silent. The output runs a
// fixed kSynthDelayFrames behind the events that shape it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/speaker_change.h"

namespace quafflin {

inline constexpr int kSampleRate = 48000;
// The tone generator's input clock, from which the divider of a pitch is reckoned.
inline constexpr uint32_t kToneClockHz = 1193180;
inline constexpr int kSynthKernelFrames = 64;
inline constexpr int kSynthDelayFrames = kSynthKernelFrames / 2;
// The peak of the square wave: about a third of full scale.
inline constexpr float kSynthAmplitude = 32767.0f / 3.0f;

// The pitch the speaker really plays for a frequency: 1193180 / (1193180 / hz, rounded
// down); 0 for silence (hz 0, or a divider of 0).
double SpeakerPitchHz(uint32_t hz);

// A change of the speaker at a (fractional) frame of the synthesis, counted like Frame().
struct FrameChange {
  double at_frame = 0;
  uint32_t hz = 0;
};

class SpeakerSynth {
 public:
  SpeakerSynth();

  // Renders the next `frames` samples at kSampleRate. Each change (in time order) acts at
  // its frame, or at once when that has passed; returns how many acted (those due after the
  // last frame wait for the next call). Never blocks; called by the audio callback.
  size_t Render(std::span<const FrameChange> changes, int16_t* out, int frames);
  // The next frame to come out, counted from the synthesis's start.
  int64_t Frame() const { return frame_; }
  // Whether the speaker is sounding (silent between notes and after the last one).
  bool Sounding() const { return pitch_hz_ > 0; }

  // Fades the output to silence (or back) within a few milliseconds; the player keeps
  // ticking. May be called from any thread.
  void SetMuted(bool muted) { muted_.store(muted, std::memory_order_relaxed); }

  // Renders the simulated machine's record of the speaker: the change at cycle c acts at
  // (c - start) * kSampleRate / kTimerHz samples. Gives the samples from `start` to `end`,
  // aligned with virtual time (the synthesis delay taken out).
  static std::vector<int16_t> RenderLog(const std::vector<SpeakerChange>& log,
                                        uint64_t start_cycles, uint64_t end_cycles);
  // The same, handed out piece by piece, for records too long to hold.
  static void RenderLogPieces(const std::vector<SpeakerChange>& log, uint64_t start_cycles,
                              uint64_t end_cycles,
                              const std::function<void(const int16_t*, int)>& sink);

 private:
  template <class NextTime, class Fire>
  void RenderFrames(int16_t* out, int frames, NextTime& next_time, Fire& fire);
  void SetSpeaker(double at, uint32_t hz);
  void AddStep(double at, float size);

  static constexpr int kRingFrames = 128;  // a power of two above the kernel's length

  int64_t frame_ = 0;           // the next frame to come out, counted from the start
  double pitch_hz_ = 0;         // 0 while silent
  double half_period_ = 0;      // frames
  double next_edge_ = 0;        // frame time of the next edge while sounding
  float level_ = 0;             // the unfiltered wave now: 0, +A or -A
  float gain_ = 1;
  std::atomic<bool> muted_{false};
  float ring_[kRingFrames] = {};  // the filtered steps' tails still to come out
};

// Frames of audio from `start` to `end` (cycles).
uint64_t FramesBetween(uint64_t start_cycles, uint64_t end_cycles);

}  // namespace quafflin
