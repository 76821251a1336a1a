#include "machine/synth.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>

namespace quafflin {
namespace {

constexpr double kNyquistHz = kSampleRate / 2.0;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The band-limited step: the running integral of a Kaiser-windowed sinc, kernel frames
// long, centred on the kernel's middle, tabulated at kPhases points per frame. The table
// holds the step minus 1 (its tail after the edge, which goes to 0 at the kernel's end),
// because the unfiltered level already jumps by the whole step at the edge.
constexpr int kPhases = 256;
constexpr double kCutoffHz = 20000;  // the passband ends below Nyquist, the stopband above it
constexpr double kKaiserBeta = 9;    // about 90 dB down in the stopband

double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 50; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

// The step's tail laid out by phase: for the phase p (of kPhases in a frame) the kernel's
// frames k, and the rise to the next phase, so that placing an edge reads two rows in order
// rather than interpolating at every frame of the kernel.
struct StepRows {
  std::vector<float> low;   // (kPhases + 1) rows of kSynthKernelFrames
  std::vector<float> rise;  // next phase minus this one
};

const StepRows& StepTail() {
  static const StepRows rows = [] {
    constexpr int n = kSynthKernelFrames * kPhases;
    const double fc = kCutoffHz / kSampleRate;  // cycles per frame
    const double half = kSynthKernelFrames / 2.0;
    std::vector<double> impulse(n + 1);
    for (int j = 0; j <= n; ++j) {
      const double x = static_cast<double>(j) / kPhases - half;
      const double r = x / half;
      const double window = BesselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1 - r * r))) /
                            BesselI0(kKaiserBeta);
      const double arg = 2 * std::numbers::pi * fc * x;
      const double sinc = x == 0 ? 1 : std::sin(arg) / arg;
      impulse[j] = 2 * fc * sinc * window;
    }
    // Trapezoid integration, then scaled so the step ends exactly at 1.
    std::vector<double> step(n + 1, 0.0);
    for (int j = 1; j <= n; ++j) step[j] = step[j - 1] + (impulse[j - 1] + impulse[j]) / 2;
    std::vector<float> tail(n + 2, 0.0f);
    for (int j = 0; j <= n; ++j) tail[j] = static_cast<float>(step[j] / step[n] - 1);
    tail[n + 1] = 0;  // the interpolation reads one past the end
    StepRows out;
    out.low.assign(static_cast<size_t>(kPhases + 1) * kSynthKernelFrames, 0.0f);
    out.rise.assign(out.low.size(), 0.0f);
    for (int p = 0; p <= kPhases; ++p) {
      for (int k = 0; k < kSynthKernelFrames; ++k) {
        const int j = k * kPhases + p;
        const size_t at = static_cast<size_t>(p) * kSynthKernelFrames + k;
        out.low[at] = tail[j];
        out.rise[at] = tail[j + 1] - tail[j];
      }
    }
    return out;
  }();
  return rows;
}

// Rounds to the nearest whole number, ties to even, as lrint does in the default rounding
// mode, without a library call for every sample: adding 1.5 * 2^23 leaves no fraction bits
// (the build keeps strict floating point, so the sum is not folded away).
inline float RoundToWhole(float v) {
  constexpr float kShift = 12582912.0f;
  return (v + kShift) - kShift;
}

// A fade of about 10 ms when muting, so that the mute does not click.
constexpr float kGainStep = 1.0f / 480;

}  // namespace

double SpeakerPitchHz(uint32_t hz) {
  if (hz == 0) return 0;
  const uint32_t divider = kToneClockHz / hz;
  return divider == 0 ? 0 : static_cast<double>(kToneClockHz) / divider;
}

SpeakerSynth::SpeakerSynth() { StepTail(); }

void SpeakerSynth::AddStep(double at, float size) {
  level_ += size;
  const StepRows& rows = StepTail();
  // The step's tail starts at the first frame not yet out, `offset` frames after the edge.
  int64_t first = static_cast<int64_t>(std::ceil(at));
  first = std::max(first, frame_);
  const double offset = static_cast<double>(first) - at;
  if (offset >= kSynthKernelFrames) return;
  const int skip = static_cast<int>(offset);  // whole frames of the kernel already past
  const double pos = (offset - skip) * kPhases;
  const int phase = static_cast<int>(pos);
  const float w = static_cast<float>(pos - phase);
  const float* low = rows.low.data() + static_cast<size_t>(phase) * kSynthKernelFrames;
  const float* rise = rows.rise.data() + static_cast<size_t>(phase) * kSynthKernelFrames;
  for (int k = skip; k < kSynthKernelFrames; ++k) {
    ring_[(first + k - skip) & (kRingFrames - 1)] += size * (low[k] + w * rise[k]);
  }
}

void SpeakerSynth::SetSpeaker(double at, uint32_t hz) {
  double pitch = SpeakerPitchHz(hz);
  if (pitch >= kNyquistHz) pitch = 0;  // would only alias: stay silent
  if (pitch == pitch_hz_) return;
  if (pitch == 0) {
    AddStep(at, -level_);
    pitch_hz_ = 0;
    return;
  }
  const double half = kSampleRate / (2 * pitch);
  if (pitch_hz_ == 0) {
    AddStep(at, kSynthAmplitude - level_);
    next_edge_ = at + half;
  } else {
    // A new pitch goes on from where the wave is in its half period.
    next_edge_ = at + (next_edge_ - at) / half_period_ * half;
  }
  half_period_ = half;
  pitch_hz_ = pitch;
}

template <class NextTime, class Fire>
void SpeakerSynth::RenderFrames(int16_t* out, int frames, NextTime& next_time, Fire& fire) {
  int i = 0;
  while (i < frames) {
    const double now = static_cast<double>(frame_);
    // Everything that happens up to this frame, in time order.
    double next = kInfinity;
    for (;;) {
      const double edge = pitch_hz_ > 0 ? next_edge_ : kInfinity;
      const double event = next_time();
      if (edge <= event) {
        if (edge > now) {
          next = edge;
          break;
        }
        AddStep(edge, level_ > 0 ? -2 * kSynthAmplitude : 2 * kSynthAmplitude);
        next_edge_ += half_period_;
      } else {
        if (event > now) {
          next = event;
          break;
        }
        fire(event);
      }
    }
    // The frames before the next edge or change come out as they are.
    int run = frames - i;
    if (next < now + run) run = static_cast<int>(std::ceil(next) - now);
    const float target = muted_.load(std::memory_order_relaxed) ? 0.0f : 1.0f;
    const int end = i + run;
    while (i < end) {
      // A stretch of the ring without its wrap, so the steady case runs as one simple loop.
      const int slot = static_cast<int>(frame_ & (kRingFrames - 1));
      const int n = std::min(end - i, kRingFrames - slot);
      float* ring = ring_ + slot;
      int16_t* to = out + i;
      if (gain_ == target) {
        const float gain = gain_;
        const float level = level_;
        for (int k = 0; k < n; ++k) {
          const float v = (level + ring[k]) * gain;
          ring[k] = 0;
          to[k] = static_cast<int16_t>(RoundToWhole(std::clamp(v, -32768.0f, 32767.0f)));
        }
      } else {
        for (int k = 0; k < n; ++k) {
          const float v = level_ + ring[k];
          ring[k] = 0;
          if (gain_ < target) gain_ = std::min(target, gain_ + kGainStep);
          if (gain_ > target) gain_ = std::max(target, gain_ - kGainStep);
          to[k] = static_cast<int16_t>(RoundToWhole(std::clamp(v * gain_, -32768.0f, 32767.0f)));
        }
      }
      i += n;
      frame_ += n;
    }
  }
}

size_t SpeakerSynth::Render(std::span<const FrameChange> changes, int16_t* out, int frames) {
  size_t next = 0;
  auto next_time = [&] { return next < changes.size() ? changes[next].at_frame : kInfinity; };
  auto fire = [&](double at) {
    SetSpeaker(std::max(at, static_cast<double>(frame_)), changes[next++].hz);
  };
  RenderFrames(out, frames, next_time, fire);
  return next;
}

uint64_t FramesBetween(uint64_t start_cycles, uint64_t end_cycles) {
  return end_cycles > start_cycles ? (end_cycles - start_cycles) * kSampleRate / kTimerHz : 0;
}

void SpeakerSynth::RenderLogPieces(const std::vector<SpeakerChange>& log, uint64_t start,
                                   uint64_t end,
                                   const std::function<void(const int16_t*, int)>& sink) {
  SpeakerSynth synth;
  size_t next = 0;
  // Changes before the start only set the speaker as it stands at the start.
  const auto at_of = [start](uint64_t cycle) {
    return cycle <= start ? 0.0
                          : static_cast<double>(cycle - start) * kSampleRate /
                                static_cast<double>(kTimerHz);
  };
  auto next_time = [&] { return next < log.size() ? at_of(log[next].cycle) : kInfinity; };
  auto fire = [&](double at) { synth.SetSpeaker(at, log[next++].hz); };
  constexpr int kPiece = 4096;
  int16_t buf[kPiece];
  // The first frames are the synthesis delay; what follows lines up with the cycles.
  uint64_t skip = kSynthDelayFrames;
  uint64_t left = FramesBetween(start, end);
  while (left > 0) {
    const int n = static_cast<int>(std::min<uint64_t>(kPiece, left + skip));
    synth.RenderFrames(buf, n, next_time, fire);
    const int drop = static_cast<int>(std::min<uint64_t>(skip, n));
    skip -= drop;
    if (n > drop) sink(buf + drop, n - drop);
    left -= n - drop;
  }
}

std::vector<int16_t> SpeakerSynth::RenderLog(const std::vector<SpeakerChange>& log,
                                             uint64_t start_cycles, uint64_t end_cycles) {
  std::vector<int16_t> out;
  RenderLogPieces(log, start_cycles, end_cycles,
                  [&out](const int16_t* p, int n) { out.insert(out.end(), p, p + n); });
  return out;
}

}  // namespace quafflin
