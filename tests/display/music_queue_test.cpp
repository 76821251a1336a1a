// The note queue and its player on their own, ticked by hand.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "display/note_queue.h"

namespace quafflin {
namespace {

NoteEntry Tone(uint16_t units, uint16_t hz) { return {NoteEntry::kTone, units, hz}; }
NoteEntry Gap(uint16_t units) { return {NoteEntry::kGap, units, 0}; }

// What the player does on each tick: the speaker and whether it still runs.
struct Step {
  uint32_t hz;
  uint32_t remaining;
  int pending;
};

std::vector<Step> RunDry(NoteQueuePlayer& p, int max_ticks = 100000) {
  std::vector<Step> steps;
  for (int i = 0; i < max_ticks && p.Running(); ++i) {
    p.Tick();
    steps.push_back({p.SpeakerHz(), p.RemainingTicks(), p.Pending()});
  }
  return steps;
}

TEST(NoteQueueTest, HoldsThirtyEightEntries) {
  NoteQueuePlayer p;
  for (int i = 0; i < 38; ++i) ASSERT_TRUE(p.TryAdd(Gap(1))) << i;
  EXPECT_TRUE(p.Full());
  EXPECT_FALSE(p.TryAdd(Tone(10, 500)));
  EXPECT_EQ(p.Queued(), 38);
  EXPECT_EQ(p.Pending(), 0);  // the refused tone was not counted
  p.Start();
  p.Tick();  // takes the first entry out
  EXPECT_EQ(p.Queued(), 37);
  EXPECT_TRUE(p.TryAdd(Tone(10, 500)));
  EXPECT_FALSE(p.TryAdd(Tone(10, 500)));
}

TEST(NoteQueueTest, EntriesSoundForUnitsAndAHalf) {
  EXPECT_EQ(EntryTicks(175), 262u);
  EXPECT_EQ(EntryTicks(25), 37u);
  EXPECT_EQ(EntryTicks(66), 99u);
  EXPECT_EQ(EntryTicks(1), 1u);
  EXPECT_EQ(EntryTicks(50000), 65535u);
}

TEST(NoteQueueTest, ThePlayerCountsDownAndTakesTheNextEntryOnTheSameTick) {
  NoteQueuePlayer p;
  p.TryAdd(Tone(2, 500));  // 3 ticks
  p.TryAdd(Gap(1));        // 1 tick
  p.TryAdd(Tone(1, 900));  // 1 tick
  EXPECT_EQ(p.Pending(), 2);
  EXPECT_FALSE(p.Running());
  p.Start();
  EXPECT_TRUE(p.Running());
  EXPECT_EQ(p.SpeakerHz(), 0u);  // nothing sounds before the first tick
  const std::vector<Step> steps = RunDry(p);
  const std::vector<Step> want = {
      {500, 3, 1}, {500, 2, 1}, {500, 1, 1}, {0, 1, 1}, {900, 1, 0}, {0, 0, 0}};
  ASSERT_EQ(steps.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(steps[i].hz, want[i].hz) << "tick " << i + 1;
    EXPECT_EQ(steps[i].remaining, want[i].remaining) << "tick " << i + 1;
    EXPECT_EQ(steps[i].pending, want[i].pending) << "tick " << i + 1;
  }
  EXPECT_FALSE(p.Running());
  EXPECT_EQ(p.EntriesStarted(), 3u);
}

TEST(NoteQueueTest, AnEntryOfNoTicksStillTakesOne) {
  NoteQueuePlayer p;
  p.TryAdd(Tone(0, 500));
  p.TryAdd(Tone(1, 900));
  p.Start();
  const std::vector<Step> steps = RunDry(p);
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].hz, 500u);
  EXPECT_EQ(steps[1].hz, 900u);
  EXPECT_EQ(steps[2].hz, 0u);
}

TEST(NoteQueueTest, StartWithNothingQueuedStaysStopped) {
  NoteQueuePlayer p;
  p.Start();
  EXPECT_FALSE(p.Running());
}

TEST(NoteQueueTest, StopAllSilencesAndEmptiesAtOnce) {
  NoteQueuePlayer p;
  for (int i = 0; i < 5; ++i) p.TryAdd(Tone(100, 500));
  p.Start();
  p.Tick();
  ASSERT_EQ(p.SpeakerHz(), 500u);
  p.StopAll();
  EXPECT_FALSE(p.Running());
  EXPECT_EQ(p.SpeakerHz(), 0u);
  EXPECT_EQ(p.Queued(), 0);
  EXPECT_EQ(p.Pending(), 0);
  EXPECT_EQ(p.RemainingTicks(), 0u);
  // The ring starts afresh.
  p.TryAdd(Tone(1, 700));
  p.Start();
  p.Tick();
  EXPECT_EQ(p.SpeakerHz(), 700u);
}

TEST(NoteQueueTest, TheRingWrapsWithoutLosingOrder) {
  NoteQueuePlayer p;
  uint16_t next_in = 1, next_out = 1;
  p.Start();
  // Keep the queue near full while the player drains it, well past one lap of the ring.
  for (int round = 0; round < 200; ++round) {
    while (p.TryAdd(Tone(0, next_in))) ++next_in;
    p.Start();
    p.Tick();
    ASSERT_EQ(p.SpeakerHz(), next_out) << "round " << round;
    ++next_out;
  }
}

// A machine looks ahead with a copy: the copy, ticked part way into a tune, plays the rest
// exactly as the original then does, and ticking it leaves the original where it was.
TEST(NoteQueueTest, ACopyPlaysAheadAsTheOriginalWillAndLeavesItAlone) {
  NoteQueuePlayer p;
  for (const NoteEntry& e : {Tone(3, 500), Gap(1), Tone(2, 900), Tone(1, 1200), Gap(2)}) p.TryAdd(e);
  p.Start();
  for (int i = 0; i < 3; ++i) p.Tick();
  const std::unique_ptr<NotePlayer> copy = p.Clone();
  ASSERT_NE(copy, nullptr);
  std::vector<Step> ahead;
  while (copy->Running()) {
    copy->Tick();
    ahead.push_back({copy->SpeakerHz(), copy->RemainingTicks(), 0});
  }
  EXPECT_TRUE(p.Running());
  EXPECT_EQ(p.Pending(), 2);
  const std::vector<Step> played = RunDry(p);
  ASSERT_EQ(played.size(), ahead.size());
  for (size_t i = 0; i < played.size(); ++i) {
    EXPECT_EQ(played[i].hz, ahead[i].hz) << i;
    EXPECT_EQ(played[i].remaining, ahead[i].remaining) << i;
  }
}

}  // namespace
}  // namespace quafflin
