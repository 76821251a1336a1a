// What the real machines share about time and sound: cycles from real time without overflow,
// the list of the speaker's changes still to render, the silence before the sound rests, the
// rendering at a fixed latency behind the clock, and the pacing of presents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <ostream>
#include <vector>

#include "machine/latency_render.h"
#include "machine/machine_clock.h"
#include "machine/present_pacing.h"
#include "machine/speaker_timeline.h"

namespace quafflin {
namespace {

// --- cycles from real time ----------------------------------------------------------------

struct CyclesCase {
  const char* name;
  uint64_t count;
  uint64_t per_second;
};

std::ostream& operator<<(std::ostream& os, const CyclesCase& c) { return os << c.name; }

class CyclesOfUnitsTable : public ::testing::TestWithParam<CyclesCase> {};

TEST_P(CyclesOfUnitsTable, IsTheExactProductRoundedDown) {
  const CyclesCase& c = GetParam();
  const unsigned __int128 exact =
      static_cast<unsigned __int128>(c.count) * kTimerHz / c.per_second;
  EXPECT_EQ(CyclesOfUnits(c.count, c.per_second), static_cast<uint64_t>(exact));
}

INSTANTIATE_TEST_SUITE_P(
    Units, CyclesOfUnitsTable,
    ::testing::Values(CyclesCase{"Zero", 0, 1000000000}, CyclesCase{"OneNanosecond", 1, 1000000000},
                      CyclesCase{"OneSecondOfNanoseconds", 1000000000, 1000000000},
                      CyclesCase{"JustUnderASecond", 999999999, 1000000000},
                      // 2^64 / 1193182 ns is about 4.3 hours: the plain product would overflow.
                      CyclesCase{"FiveHoursOfNanoseconds", 5ull * 3600 * 1000000000, 1000000000},
                      CyclesCase{"AYearOfNanoseconds", 365ull * 86400 * 1000000000, 1000000000},
                      CyclesCase{"ADayOfMicroseconds", 86400ull * 1000000, 1000000},
                      CyclesCase{"OddFrames", 48000ull * 86400 * 30 + 47999, 48000}),
    [](const auto& info) { return info.param.name; });

// --- the speaker's changes still to render --------------------------------------------------

TEST(SpeakerTimeline, KeepsEveryChangeUpToItsLimit) {
  std::deque<SpeakerChange> timeline;
  for (uint32_t i = 0; i < 8; ++i) AddSpeakerChange(timeline, {i * 100, 440 + i}, 8);
  ASSERT_EQ(timeline.size(), 8u);
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(timeline[i].cycle, i * 100);
    EXPECT_EQ(timeline[i].hz, 440 + i);
  }
}

TEST(SpeakerTimeline, FoldsTheOlderHalfIntoTheStateItLeft) {
  std::deque<SpeakerChange> timeline;
  for (uint32_t i = 0; i < 9; ++i) AddSpeakerChange(timeline, {i * 100, i % 2 == 0 ? 0u : 440 + i}, 8);
  // Changes 0..3 went; the last of them (440 + 3 at 300) stands for them, then 4..8 follow.
  ASSERT_EQ(timeline.size(), 6u);
  EXPECT_EQ(timeline.front().cycle, 300u);
  EXPECT_EQ(timeline.front().hz, 443u);
  for (size_t i = 1; i < timeline.size(); ++i) {
    EXPECT_EQ(timeline[i].cycle, (i + 3) * 100);
    EXPECT_LT(timeline[i - 1].cycle, timeline[i].cycle);
  }
  EXPECT_EQ(timeline.back().hz, 0u);
}

TEST(QuietWatch, RestsASecondAfterTheLastSoundAndNeverWhileSounding) {
  QuietWatch quiet;
  quiet.QuietFrom(5000);
  EXPECT_EQ(quiet.RestDue(), 5000 + kTimerHz);
  EXPECT_FALSE(quiet.RestDueBy(5000 + kTimerHz - 1));
  EXPECT_TRUE(quiet.RestDueBy(5000 + kTimerHz));
  quiet.Sounding();
  EXPECT_EQ(quiet.RestDue(), UINT64_MAX);
  EXPECT_FALSE(quiet.RestDueBy(UINT64_MAX - 1));
  quiet.QuietFrom(9000);
  EXPECT_TRUE(quiet.RestDueBy(9000 + 2 * kTimerHz));
}

// --- rendering at a fixed latency ---------------------------------------------------------

constexpr int kFrames = 480;
constexpr uint64_t kCallbackCycles = uint64_t{kFrames} * kTimerHz / kSampleRate;
constexpr uint64_t kLatency = kCallbackCycles + kTimerHz / 500;

// Asks for pieces of kFrames at the clock readings `times`, with the changes in `timeline`,
// and gives every sample.
std::vector<int16_t> RenderAt(LatencyRender& render, std::deque<SpeakerChange>& timeline,
                              const std::vector<uint64_t>& times) {
  std::vector<int16_t> out;
  for (uint64_t now : times) {
    FrameChange changes[64];
    const size_t n = render.Take(now, timeline, kFrames, changes, 64);
    int16_t piece[kFrames];
    render.Render({changes, n}, piece, kFrames);
    out.insert(out.end(), piece, piece + kFrames);
  }
  return out;
}

int FirstLoud(const std::vector<int16_t>& samples) {
  for (size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(samples[i]) > 2000) return static_cast<int>(i);
  }
  return -1;
}

int LastLoud(const std::vector<int16_t>& samples) {
  for (size_t i = samples.size(); i-- > 0;) {
    if (std::abs(samples[i]) > 2000) return static_cast<int>(i);
  }
  return -1;
}

// The clock readings of a device that asks for its pieces on time, from `start`.
std::vector<uint64_t> OnTime(uint64_t start, int pieces) {
  std::vector<uint64_t> times;
  for (int i = 0; i < pieces; ++i) times.push_back(start + i * kCallbackCycles);
  return times;
}

TEST(LatencyRender, PlaysANoteTheLatencyBehindTheClockAndKeepsItsLength) {
  LatencyRender render;
  render.SetTiming(kLatency, 4 * kCallbackCycles, kTimerHz / 1000);
  const uint64_t start = 10 * kTimerHz;
  const uint64_t note_at = start + kTimerHz / 10;
  const uint64_t note_cycles = kTimerHz / 10;  // 100 ms
  std::deque<SpeakerChange> timeline = {{note_at, 440}, {note_at + note_cycles, 0}};
  const std::vector<int16_t> out = RenderAt(render, timeline, OnTime(start, 40));
  // Frame 0 sounds the cycle start - kLatency, and the synthesis adds its own delay.
  const double expected = static_cast<double>(note_at - (start - kLatency)) * kSampleRate / kTimerHz +
                          kSynthDelayFrames;
  const int first = FirstLoud(out);
  ASSERT_GE(first, 0);
  EXPECT_NEAR(first, expected, 24);  // within half a millisecond (the wave's first rise)
  EXPECT_NEAR(LastLoud(out) - first, 4800, 60);
  EXPECT_TRUE(timeline.empty());
}

TEST(LatencyRender, HearsANoteThatBeganBeforeTheFirstPieceFromItsStart) {
  LatencyRender render;
  render.SetTiming(kLatency, 4 * kCallbackCycles, kTimerHz / 1000);
  const uint64_t start = 10 * kTimerHz;
  // The note began 20 ms before the device's first piece would sound (within the slack a
  // sounding device has before it counts as stalled).
  const uint64_t began = start - kLatency - kTimerHz / 50;
  const uint64_t ended = start + kTimerHz / 20;
  std::deque<SpeakerChange> timeline = {{began, 440}, {ended, 0}};
  const std::vector<int16_t> out = RenderAt(render, timeline, OnTime(start, 40));
  EXPECT_NEAR(FirstLoud(out), kSynthDelayFrames, 24);
  EXPECT_NEAR(LastLoud(out) - FirstLoud(out), static_cast<double>(FramesBetween(began, ended)), 60);
}

TEST(LatencyRender, ASoundingDeviceRunsOnThroughJitterButIsPlacedAgainAfterAStall) {
  const uint64_t start = 10 * kTimerHz;
  std::vector<uint64_t> times = OnTime(start, 10);
  // Late by two pieces: within the slack, the note runs on from frame to frame.
  std::vector<uint64_t> jitter = times;
  for (size_t i = 5; i < jitter.size(); ++i) jitter[i] += 2 * kCallbackCycles;
  // Late by ten pieces: a stall, and the sound is placed again behind the clock.
  std::vector<uint64_t> stall = times;
  for (size_t i = 5; i < stall.size(); ++i) stall[i] += 10 * kCallbackCycles;
  for (const auto& [name, when, placed_again] :
       {std::tuple{"jitter", jitter, false}, std::tuple{"stall", stall, true}}) {
    SCOPED_TRACE(name);
    LatencyRender render;
    render.SetTiming(kLatency, 4 * kCallbackCycles, kTimerHz / 1000);
    std::deque<SpeakerChange> timeline = {{start - kLatency, 440}};
    RenderAt(render, timeline, when);
    const uint64_t last_now = when.back() + kCallbackCycles;
    const uint64_t at = render.CycleOf(render.Synth().Frame());
    const uint64_t nominal = last_now - kLatency;
    if (placed_again) {
      EXPECT_LE(at > nominal ? at - nominal : nominal - at, kTimerHz / 1000);
    } else {
      EXPECT_GT(nominal - at, kCallbackCycles);
    }
  }
}

TEST(LatencyRender, ASilentDeviceFollowsTheClock) {
  LatencyRender render;
  render.SetTiming(kLatency, 4 * kCallbackCycles, kTimerHz / 1000);
  std::deque<SpeakerChange> timeline;
  const uint64_t start = 10 * kTimerHz;
  RenderAt(render, timeline, {start, start + 50 * kCallbackCycles});
  // The second piece was asked for long after the first: in silence, it is placed anew.
  const uint64_t at = render.CycleOf(render.Synth().Frame());
  const uint64_t nominal = start + 50 * kCallbackCycles - kLatency + kCallbackCycles;
  EXPECT_LE(at > nominal ? at - nominal : nominal - at, kTimerHz / 1000 + 1);
}

TEST(LatencyRender, ASilentDeviceThatAsksInBurstsRunsOnWithinItsSlack) {
  // The browser asks for two pieces at one moment: with a slack for it the second piece
  // follows the first, rather than rendering the same stretch of the clock again.
  const uint64_t start = 10 * kTimerHz;
  for (const auto& [slack, follows] :
       {std::pair{kTimerHz / 5, true}, std::pair{kTimerHz / 1000, false}}) {
    SCOPED_TRACE(slack);
    LatencyRender render;
    render.SetTiming(2 * kLatency, 4 * kCallbackCycles, slack);
    std::deque<SpeakerChange> timeline;
    RenderAt(render, timeline, {start});
    const uint64_t first_end = render.CycleOf(render.Synth().Frame());
    RenderAt(render, timeline, {start});
    const uint64_t second_end = render.CycleOf(render.Synth().Frame());
    if (follows) {
      EXPECT_NEAR(static_cast<double>(second_end - first_end), kCallbackCycles, 2);
    } else {
      EXPECT_NEAR(static_cast<double>(second_end), static_cast<double>(first_end), 2);
    }
  }
}

// --- pacing presents --------------------------------------------------------------------------

TEST(PresentPacing, PresentsANewPictureOnceARefreshAtMost) {
  PresentPacing pacing;
  EXPECT_TRUE(pacing.IsNew(1));
  pacing.Took(1);
  EXPECT_FALSE(pacing.IsNew(1));
  EXPECT_TRUE(pacing.IsNew(2));
  EXPECT_TRUE(pacing.Due(0));
  pacing.Presented(1000, 500);
  EXPECT_FALSE(pacing.Pending());
  EXPECT_EQ(pacing.Deadline(9000), 9000u);  // nothing to present: the wait is the caller's own
  pacing.Took(2);
  EXPECT_FALSE(pacing.Due(1499));
  EXPECT_TRUE(pacing.Due(1500));
  EXPECT_EQ(pacing.Deadline(9000), 1500u);
  EXPECT_EQ(pacing.Deadline(1200), 1200u);
  pacing.DueNow();
  EXPECT_TRUE(pacing.Due(1000));
  pacing.Presented(1000, 500);
  pacing.Want();  // a window exposed: presented again, at the same pace
  EXPECT_FALSE(pacing.Due(1499));
  EXPECT_TRUE(pacing.Due(1500));
}

}  // namespace
}  // namespace quafflin
