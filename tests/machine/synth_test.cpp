// The speaker's sound: pitches, durations, band-limiting, level and silence, measured on
// the samples the synthesis writes.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "display/music.h"
#include "display/note_queue.h"
#include "machine/note_player_clock.h"
#include "machine/synth.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/test_files.h"
#include "tools/wav_file.h"

namespace quafflin {
namespace {

constexpr double kFramesPerTick = kSampleRate * 2048.0 / kTimerHz;

// --- measuring ------------------------------------------------------------------------------

// Magnitudes of the spectrum of `n` (a power of two) samples from `first`, under a
// four-term Blackman-Harris window (side lobes 92 dB down).
std::vector<double> Spectrum(const std::vector<double>& x, size_t first, size_t n) {
  std::vector<std::complex<double>> a(n);
  for (size_t i = 0; i < n; ++i) {
    const double p = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1);
    const double w =
        0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) - 0.01168 * std::cos(3 * p);
    a[i] = x[first + i] * w;
  }
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> step =
        std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1;
      for (size_t k = 0; k < len / 2; ++k, w *= step) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
  std::vector<double> mag(n / 2);
  for (size_t i = 0; i < n / 2; ++i) mag[i] = std::abs(a[i]);
  return mag;
}

// The loudest component below the fundamental, in dB under the fundamental.
double WorstBelowFundamentalDb(const std::vector<double>& x, double fundamental_hz) {
  constexpr size_t kN = 32768;
  const auto mag = Spectrum(x, (x.size() - kN) / 2, kN);
  const double bin_hz = static_cast<double>(kSampleRate) / kN;
  const size_t f0 = static_cast<size_t>(std::lround(fundamental_hz / bin_hz));
  const size_t lobe = static_cast<size_t>(30 / bin_hz);  // the window's main lobe and more
  double peak = 0, worst = 0;
  for (size_t i = f0 - lobe; i <= f0 + lobe; ++i) peak = std::max(peak, mag[i]);
  for (size_t i = 1; i < f0 - lobe; ++i) worst = std::max(worst, mag[i]);
  return 20 * std::log10(worst / peak);
}

// Runs of sound in the samples: first and last loud frame.
struct Segment {
  size_t first, last;
};

std::vector<Segment> SoundingSegments(const std::vector<int16_t>& s) {
  std::vector<Segment> out;
  constexpr int kLoud = 1000;
  constexpr size_t kBridge = 200;  // a zero crossing is not a pause
  for (size_t i = 0; i < s.size(); ++i) {
    if (std::abs(s[i]) < kLoud) continue;
    if (!out.empty() && i - out.back().last <= kBridge) {
      out.back().last = i;
    } else {
      out.push_back({i, i});
    }
  }
  return out;
}

// The pitch from the rising zero crossings inside a segment, away from its ends.
double PitchHz(const std::vector<int16_t>& s, Segment seg) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = seg.first + 100; i + 1 < seg.last - 100; ++i) {
    if (s[i] < 0 && s[i + 1] >= 0) {
      const double t = static_cast<double>(i) + s[i] / static_cast<double>(s[i] - s[i + 1]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  return (crossings - 1) * kSampleRate / (last - first);
}

double Rms(const std::vector<int16_t>& s, size_t first, size_t n) {
  double sum = 0;
  for (size_t i = first; i < first + n; ++i) sum += static_cast<double>(s[i]) * s[i];
  return std::sqrt(sum / static_cast<double>(n));
}

// Renders a player's queue as the real machine does: the player ticks on the clock (its first
// tick at frame 0), and the speaker's changes are rendered in callbacks of `chunk` frames.
std::vector<int16_t> RenderPlayer(NoteQueuePlayer& player, size_t frames, int chunk = 512,
                                  SpeakerSynth* synth_in = nullptr) {
  SpeakerSynth own;
  SpeakerSynth& synth = synth_in ? *synth_in : own;
  // Frame f of the synthesis sounds cycle 2048 + f * kTimerHz / kSampleRate, also across calls
  // that go on with the same synthesis.
  const auto cycle_of = [](int64_t frame) {
    return static_cast<uint64_t>(static_cast<int64_t>(kCyclesPerPlayerTick) +
                                 frame * static_cast<int64_t>(kTimerHz) / kSampleRate);
  };
  NotePlayerClock clock;
  clock.Attach(&player);
  clock.Wake(cycle_of(synth.Frame() - 1));
  std::vector<FrameChange> changes;
  std::vector<int16_t> out(frames);
  for (size_t at = 0; at < frames; at += chunk) {
    const int n = static_cast<int>(std::min<size_t>(chunk, frames - at));
    clock.AdvanceTo(
        cycle_of(synth.Frame() + n - 1),
        [&](uint64_t cycle, uint32_t hz) {
          changes.push_back(
              {static_cast<double>(cycle - kCyclesPerPlayerTick) * kSampleRate / kTimerHz, hz});
        },
        [](uint64_t, uint32_t, uint64_t) {});
    const size_t used = synth.Render(changes, out.data() + at, n);
    changes.erase(changes.begin(), changes.begin() + static_cast<ptrdiff_t>(used));
  }
  return out;
}

NoteQueuePlayer PlayerWith(std::initializer_list<NoteEntry> entries) {
  NoteQueuePlayer p;
  for (const NoteEntry& e : entries) p.TryAdd(e);
  p.Start();
  return p;
}

// --- on the simulated machine -----------------------------------------------------------------

class SynthOnSimTest : public SimTest {
 protected:
  std::vector<int16_t> PlayOutAndRender() {
    uint64_t t = machine.NowCycles();
    while (sys.player.Running()) machine.AdvanceTo(t += 64 * kCyclesPerPlayerTick);
    machine.AdvanceTo(t + kTimerHz / 10);
    return SpeakerSynth::RenderLog(machine.SpeakerLog(), kNoonCycles, machine.NowCycles());
  }
};

TEST_F(SynthOnSimTest, TheFanfareHasThePitchesOfTheTableAndItsDurations) {
  PlayMusic("MB T240 G N0 C N0 E N0 FFFFF EEEEE C N0 E N0 C G N0 GCE FFFFF T120");
  const std::vector<int16_t> s = PlayOutAndRender();
  // Octave 4 at tempo 240: a note is a 130-tick tone and an 18-tick gap, a rest 150 ticks.
  const std::string notes = "GRCRERFFFFFEEEEECRERCGRGCEFFFFF";
  const auto hz_of = [](char c) -> uint32_t {
    switch (c) {
      case 'C': return 1047;
      case 'E': return 1319;
      case 'F': return 1397;
      case 'G': return 1568;
    }
    return 0;
  };
  const auto segments = SoundingSegments(s);
  ASSERT_EQ(segments.size(), 25u);
  double tick = 1;  // the first note starts on the player's first tick
  size_t k = 0;
  for (char c : notes) {
    if (c == 'R') {
      tick += 150;
      continue;
    }
    const Segment seg = segments[k++];
    SCOPED_TRACE(std::string("note ") + std::to_string(k) + " " + c);
    EXPECT_NEAR(static_cast<double>(seg.first), tick * kFramesPerTick, kFramesPerTick);
    EXPECT_NEAR(static_cast<double>(seg.last - seg.first), 130 * kFramesPerTick, kFramesPerTick);
    const double nominal = hz_of(c);
    const double measured = PitchHz(s, seg);
    // The divider is rounded down, so the pitch lies at or a little above the table's.
    EXPECT_GE(measured, nominal - 0.05);
    EXPECT_LE(measured, nominal + nominal * nominal / kToneClockHz + 0.05);
    EXPECT_NEAR(measured, SpeakerPitchHz(hz_of(c)), 0.05);
    tick += 148;
  }
}

TEST_F(SynthOnSimTest, AHighToneCarriesNoAliasesBelowItsFundamental) {
  SoundTone(4186, 20);  // octave 6 C, 1.13 s
  const std::vector<int16_t> s = PlayOutAndRender();
  const auto segments = SoundingSegments(s);
  ASSERT_EQ(segments.size(), 1u);
  std::vector<double> steady(s.begin() + segments[0].first + 2000,
                             s.begin() + segments[0].last - 2000);
  const double db = WorstBelowFundamentalDb(steady, SpeakerPitchHz(4186));
  std::printf("loudest component below the 4186 Hz fundamental: %.1f dB\n", db);
  EXPECT_LT(db, -40);

  // The measurement does catch aliasing: an unfiltered square of the same pitch fails it.
  std::vector<double> naive(steady.size());
  const double f = SpeakerPitchHz(4186) / kSampleRate;
  for (size_t i = 0; i < naive.size(); ++i) {
    naive[i] =
        std::fmod(static_cast<double>(i) * f, 1.0) < 0.5 ? kSynthAmplitude : -kSynthAmplitude;
  }
  EXPECT_GT(WorstBelowFundamentalDb(naive, SpeakerPitchHz(4186)), -30);
}

TEST_F(SynthOnSimTest, TheWavFileHoldsTheRenderedSamples) {
  SoundTone(500, 3);
  const std::vector<int16_t> s = PlayOutAndRender();
  const std::string path = TestFilePath("synth_test.wav");
  std::string error;
  ASSERT_TRUE(WriteWav(path, machine.SpeakerLog(), kNoonCycles, machine.NowCycles(), &error))
      << error;
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(bytes.size(), 44 + 2 * s.size());
  const auto u32 = [&](size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
  };
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(u32(4), bytes.size() - 8);
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u32(24), 48000u);
  EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
  EXPECT_EQ(u32(40), 2 * s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    ASSERT_EQ(static_cast<int16_t>(bytes[44 + 2 * i] | bytes[45 + 2 * i] << 8), s[i]) << i;
  }
  std::remove(path.c_str());
}

// --- as the audio callback drives it ---------------------------------------------------------

TEST(SpeakerSynthTest, TicksThePlayerAtItsOwnRateAtFractionalFrames) {
  struct CountingPlayer : NotePlayer {
    bool Running() const override { return true; }
    void Tick() override { ++ticks; }
    uint32_t SpeakerHz() const override { return 0; }
    uint64_t EntriesStarted() const override { return 0; }
    uint32_t RemainingTicks() const override { return 0; }
    int ticks = 0;
  } player;
  NotePlayerClock clock;
  clock.Attach(&player);
  clock.Wake(0);
  constexpr int kCallbacks = 48000 * 10 / 512;  // about 10 s
  const auto none = [](auto...) {};
  for (int i = 1; i <= kCallbacks; ++i) {
    clock.AdvanceTo(static_cast<uint64_t>(i) * 512 * kTimerHz / kSampleRate, none, none);
  }
  // 1193182 / 2048 ticks a second, not a whole number of frames apart.
  EXPECT_NEAR(player.ticks, kCallbacks * 512 / kFramesPerTick, 1.0);
  EXPECT_NEAR(player.ticks, 5826 * (kCallbacks * 512 / 480000.0), 1.0);
}

TEST(SpeakerSynthTest, ABeepLastsItsTicksAtAThirdOfFullScale) {
  NoteQueuePlayer player = PlayerWith({{NoteEntry::kTone, 66, 500}});  // 99 ticks
  const std::vector<int16_t> s = RenderPlayer(player, 12000);
  const auto segments = SoundingSegments(s);
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_NEAR(static_cast<double>(segments[0].last - segments[0].first), 99 * kFramesPerTick, 3);
  const double rms = Rms(s, segments[0].first + 500, 4000);
  EXPECT_NEAR(rms / 32767, 1.0 / 3, 0.02);
  int peak = 0;
  for (int16_t v : s) peak = std::max(peak, std::abs(int{v}));
  EXPECT_LT(peak, 32767 * 0.45);
  EXPECT_FALSE(player.Running());
}

TEST(SpeakerSynthTest, RestsGapsAndAnIdlePlayerAreSilent) {
  NoteQueuePlayer player = PlayerWith({{NoteEntry::kTone, 100, 0},
                                  {NoteEntry::kTone, 10, 440},
                                  {NoteEntry::kGap, 100, 0}});
  const std::vector<int16_t> s = RenderPlayer(player, 48000);
  // Nothing before the tone, nothing once the filtered edge has settled after it.
  const size_t tone_from = static_cast<size_t>(150 * kFramesPerTick);
  const size_t tone_to = static_cast<size_t>((150 + 15) * kFramesPerTick) + kSynthKernelFrames;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i + kSynthKernelFrames < tone_from || i > tone_to) {
      ASSERT_EQ(s[i], 0) << i;
    }
  }
  SpeakerSynth synth;
  std::vector<int16_t> idle(2048, 1);
  synth.Render({}, idle.data(), 2048);
  for (int16_t v : idle) ASSERT_EQ(v, 0);
}

TEST(SpeakerSynthTest, TonesAboveNyquistAreSilent) {
  // 23900 Hz has divider 49 and would sound at 24350 Hz, above the output's 24000.
  struct Case {
    uint16_t hz;
    bool heard;
  } cases[] = {{15000, true}, {23900, false}, {24500, false}, {32767, false}};
  for (const Case& c : cases) {
    NoteQueuePlayer player = PlayerWith({{NoteEntry::kTone, 200, c.hz}});
    const std::vector<int16_t> s = RenderPlayer(player, 20000);
    if (c.heard) {
      EXPECT_GT(Rms(s, 1000, 10000), 5000) << c.hz;
    } else {
      for (int16_t v : s) ASSERT_EQ(v, 0) << c.hz;
    }
  }
}

TEST(SpeakerSynthTest, TheCallbackSizeDoesNotChangeTheSound) {
  auto entries = {NoteEntry{NoteEntry::kTone, 30, 1047}, NoteEntry{NoteEntry::kGap, 5, 0},
                  NoteEntry{NoteEntry::kTone, 30, 7902}, NoteEntry{NoteEntry::kTone, 30, 65}};
  NoteQueuePlayer a = PlayerWith(entries);
  NoteQueuePlayer b = PlayerWith(entries);
  EXPECT_EQ(RenderPlayer(a, 20000, 512), RenderPlayer(b, 20000, 37));
}

TEST(SpeakerSynthTest, MutingFadesTheSoundButNotThePlayer) {
  NoteQueuePlayer a = PlayerWith({{NoteEntry::kTone, 400, 500}});  // 600 ticks, about 1 s
  SpeakerSynth synth;
  std::vector<int16_t> heard = RenderPlayer(a, 10000, 512, &synth);
  synth.SetMuted(true);
  const std::vector<int16_t> muted = RenderPlayer(a, 10000, 512, &synth);
  EXPECT_GT(Rms(heard, 5000, 5000), 10000);
  EXPECT_EQ(Rms(muted, 1000, 9000), 0);
  EXPECT_EQ(a.RemainingTicks(), 600 - static_cast<uint32_t>(20000 / kFramesPerTick));
  synth.SetMuted(false);
  const std::vector<int16_t> back = RenderPlayer(a, 10000, 512, &synth);
  EXPECT_GT(Rms(back, 1000, 9000), 10000);
}

}  // namespace
}  // namespace quafflin
