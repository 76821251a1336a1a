// PlayMusic and SoundTone in virtual time: when each call returns and what the speaker
// plays, to the player tick.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "display/errors.h"
#include "display/keyboard.h"
#include "display/music.h"
#include "tests/support/sim_fixture.h"

namespace quafflin {
namespace {

constexpr uint64_t kTick = kCyclesPerPlayerTick;
const char* const kFanfare = "MB T240 G N0 C N0 E N0 FFFFF EEEEE C N0 E N0 C G N0 GCE FFFFF T120";

struct Event {
  uint64_t cycle;
  std::string text;
};

class MusicTimingTest : public SimTest {
 protected:
  void SetUp() override {
    machine.SetTraceSink([this](uint64_t cycle, std::string_view e) {
      events.push_back({cycle, std::string(e)});
    });
  }
  // The cycle of the player's n-th tick after the start (the tests start on a tick).
  static uint64_t AtTick(uint64_t n) { return kNoonCycles + n * kTick; }
  // Lets the music play out.
  void PlayOut() {
    uint64_t t = machine.NowCycles();
    while (sys.player.Running()) machine.AdvanceTo(t += 64 * kTick);
  }
  std::vector<Event> Sounds() const {
    std::vector<Event> out;
    for (const Event& e : events) {
      if (e.text.starts_with("sound ")) out.push_back(e);
    }
    return out;
  }

  std::vector<Event> events;
};

// Player ticks of the entries, from the table: a quarter at tempo 120 is a 262-tick tone
// and a 37-tick gap; at tempo 240 a 130-tick tone and an 18-tick gap, a rest 150 ticks.
constexpr uint64_t kQuarterTone = 262, kQuarterGap = 37;
constexpr uint64_t kFanfareTone = 130, kFanfareGap = 18, kFanfareRest = 150;

TEST_F(MusicTimingTest, AForegroundTuneReturnsAtTheEndOfItsSecondToLastTone) {
  PlayMusic("ABBCD");
  // A starts on tick 1; A, B, B are whole notes; the C's tone ends on its last tick.
  const uint64_t expected = AtTick(1 + 3 * (kQuarterTone + kQuarterGap) + kQuarterTone - 1);
  EXPECT_NEAR(static_cast<double>(machine.NowCycles()), static_cast<double>(expected), kTick);
  EXPECT_NEAR(ElapsedSeconds(), 1.99, 0.005);
  // The gap of the C and the whole D are still to come.
  EXPECT_TRUE(sys.player.Running());
  EXPECT_EQ(sys.player.Pending(), 1);
  const uint64_t returned = machine.NowCycles();
  PlayOut();
  const auto sounds = Sounds();
  ASSERT_EQ(sounds.size(), 10u);
  EXPECT_EQ(sounds[8].text, "sound 1175 " + std::to_string(kQuarterTone * kTick));
  EXPECT_GT(sounds[8].cycle, returned);
}

TEST_F(MusicTimingTest, AOneNoteStringReturnsAtOnceAndASecondWaitsForTheFirstTone) {
  PlayMusic("G");
  EXPECT_EQ(Elapsed(), 0u);
  PlayMusic("G");
  EXPECT_NEAR(static_cast<double>(machine.NowCycles()),
              static_cast<double>(AtTick(1 + kQuarterTone - 1)), kTick);
}

TEST_F(MusicTimingTest, TheFanfareHoldsItsCallerUntilItsEighteenthEntryStarts) {
  PlayMusic(kFanfare);
  // Entries 1..17: three times tone, gap and rest (G, C, E), then four Fs with their gaps.
  const uint64_t first_seventeen = 3 * (kFanfareTone + kFanfareGap + kFanfareRest) +
                                   4 * (kFanfareTone + kFanfareGap);
  EXPECT_NEAR(static_cast<double>(machine.NowCycles()),
              static_cast<double>(AtTick(1 + first_seventeen)), kTick);
  EXPECT_EQ(sys.player.EntriesStarted(), 18u);
  EXPECT_NEAR(ElapsedSeconds(), 2.55, 0.01);
  EXPECT_FALSE(sys.music.foreground);
  EXPECT_EQ(sys.music.tempo, 120);

  // The closing phrase names no mode, so it plays in the background: it returns once its
  // 14 entries are in, each having waited for one entry of the fanfare to start (entries
  // 18..31: the fifth F, five Es, the C, each with its gap).
  PlayMusic("L2AL6BBBL4AFE");
  const uint64_t next_fourteen = 7 * (kFanfareTone + kFanfareGap);
  EXPECT_NEAR(static_cast<double>(machine.NowCycles()),
              static_cast<double>(AtTick(1 + first_seventeen + next_fourteen)), kTick);
  EXPECT_EQ(sys.player.EntriesStarted(), 32u);
  EXPECT_EQ(sys.player.Queued(), 38);
}

TEST_F(MusicTimingTest, ARestIsSilenceForTheWholeLengthWithNoGap) {
  PlayMusic("MB C N0 C");
  PlayOut();
  const auto sounds = Sounds();
  std::vector<std::string> texts;
  for (const Event& e : sounds) texts.push_back(e.text);
  const auto ticks = [](uint64_t n) { return std::to_string(n * kTick); };
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "sound 1047 " + ticks(262), "sound 0 " + ticks(37), "sound 0 " + ticks(300),
                       "sound 1047 " + ticks(262), "sound 0 " + ticks(37)}));
  // The speaker itself: on, off for the gap and the rest, on again.
  const auto& log = machine.SpeakerLog();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].cycle, AtTick(1));
  EXPECT_EQ(log[1].cycle, AtTick(1 + 262));
  EXPECT_EQ(log[2].cycle, AtTick(1 + 262 + 37 + 300));
  EXPECT_EQ(log[2].hz, 1047u);
}

// A signal played in the foreground whatever came before: it holds its caller until the tone of
// its second-to-last note has ended, and the mode the strings before it left stays in force.
TEST_F(MusicTimingTest, AForegroundSignalWaitsWhateverModeCameBeforeAndLeavesThatMode) {
  struct Case {
    const char* before;  // the string played first, to set the mode
    bool foreground_after;
  };
  for (const Case c : {Case{"", true}, Case{"MB", false}, Case{"MF", true}}) {
    SCOPED_TRACE(std::string("after \"") + c.before + "\"");
    PlayMusic(c.before);
    const uint64_t called = machine.NowCycles();
    PlayMusicInForeground("DDC");
    // The first D starts on the next player tick and plays whole; the call returns on the
    // last tick of the second D's tone.
    const uint64_t first_tick = (called / kTick + 1) * kTick;
    EXPECT_EQ(machine.NowCycles(), first_tick + (kQuarterTone + kQuarterGap + kQuarterTone - 1) * kTick);
    EXPECT_EQ(sys.music.foreground, c.foreground_after);
    // The next string that names no mode plays in that mode: at once in the background.
    const uint64_t next = machine.NowCycles();
    PlayMusic("G");
    EXPECT_EQ(machine.NowCycles() == next, !c.foreground_after);
    PlayOut();
  }
}

TEST_F(MusicTimingTest, TwoForegroundBeepsAreHeardBackToBack) {
  SoundTone(500, 3);
  SoundTone(500, 3);
  EXPECT_EQ(Elapsed(), 0u);  // neither waits for its own tone
  PlayOut();
  const auto sounds = Sounds();
  ASSERT_EQ(sounds.size(), 2u);
  for (const Event& e : sounds) EXPECT_EQ(e.text, "sound 500 " + std::to_string(99 * kTick));
  EXPECT_EQ(sounds[1].cycle - sounds[0].cycle, 99 * kTick);
  EXPECT_NEAR(99.0 * kTick / kTimerHz, 0.170, 0.0005);
  // One unbroken tone of 198 ticks.
  const auto& log = machine.SpeakerLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].cycle - log[0].cycle, 198 * kTick);
  EXPECT_EQ(log[1].hz, 0u);
}

TEST_F(MusicTimingTest, AForegroundBeepWaitsWhileTwoTonesAreStillToCome) {
  SoundTone(500, 3);
  SoundTone(500, 3);
  // Two tones pending: this one waits until the first has started and is in its last tick.
  SoundTone(900, 5);
  EXPECT_NEAR(static_cast<double>(machine.NowCycles()), static_cast<double>(AtTick(99)), kTick);
  PlayOut();
  const auto sounds = Sounds();
  ASSERT_EQ(sounds.size(), 3u);
  EXPECT_EQ(sounds[2].text, "sound 900 " + std::to_string(165 * kTick));
  EXPECT_EQ(sounds[2].cycle, AtTick(1 + 99 + 99));
}

TEST_F(MusicTimingTest, ABeepAfterAForegroundTuneIsHeardAfterItsLastNote) {
  PlayMusic("CD");
  EXPECT_EQ(machine.NowCycles(), AtTick(kQuarterTone));  // the C's last tick
  SoundTone(900, 5);
  EXPECT_EQ(machine.NowCycles(), AtTick(kQuarterTone));  // one tone to come: no wait
  PlayOut();
  const auto sounds = Sounds();
  ASSERT_EQ(sounds.size(), 5u);
  EXPECT_EQ(sounds[2].text.substr(0, 10), "sound 1175");
  EXPECT_EQ(sounds[4].text, "sound 900 " + std::to_string(165 * kTick));
  EXPECT_EQ(sounds[4].cycle, AtTick(1 + 2 * (kQuarterTone + kQuarterGap)));
}

TEST_F(MusicTimingTest, BackgroundBeepsWaitOnlyForRoomInTheQueue) {
  PlayMusic("MB");
  for (int i = 0; i < 38; ++i) SoundTone(500, 1);  // 22 units, 33 ticks each
  EXPECT_EQ(Elapsed(), 0u);
  SoundTone(500, 1);
  EXPECT_EQ(machine.NowCycles(), AtTick(1));
  SoundTone(500, 1);
  EXPECT_EQ(machine.NowCycles(), AtTick(1 + 33));
}

TEST_F(MusicTimingTest, AToneOfNoDurationStopsAllSoundAtOnce) {
  PlayMusic(kFanfare);
  const uint64_t t = machine.NowCycles();
  SoundTone(800, 0);
  EXPECT_EQ(machine.NowCycles(), t);
  EXPECT_FALSE(sys.player.Running());
  EXPECT_EQ(sys.player.Queued(), 0);
  EXPECT_EQ(sys.player.Pending(), 0);
  machine.AdvanceTo(t + 10 * kTick);
  // The speaker fell silent by the next tick and stays so.
  const auto& log = machine.SpeakerLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().hz, 0u);
  EXPECT_LE(log.back().cycle, t + kTick);
  // And the queue takes new music afresh.
  PlayMusic("MF C");
  EXPECT_EQ(sys.player.Pending(), 1);
}

TEST_F(MusicTimingTest, ToneDurationsRoundToUnitsHalvesToEven) {
  struct Case {
    double ticks;
    uint32_t player_ticks;
  } cases[] = {{3, 99}, {5, 165}, {0.25, 9}, {0.75, 24}, {0.01, 0}, {65535.9, 65535}};
  PlayMusic("MB");
  for (const Case& c : cases) {
    events.clear();
    SoundTone(440, c.ticks);
    PlayOut();
    const auto sounds = Sounds();
    ASSERT_EQ(sounds.size(), 1u) << c.ticks;
    EXPECT_EQ(sounds[0].text, "sound 440 " + std::to_string(uint64_t{c.player_ticks} * kTick))
        << c.ticks;
  }
}

TEST_F(MusicTimingTest, InvalidTonesAndStringsAreIllegalFunctionCalls) {
  // Frequencies are whole hertz, halves to even: 36.5 is 36 and 32767.5 is 32768. A bad
  // frequency is an error even with the duration 0 that would stop the sound.
  const std::pair<double, double> bad[] = {{36, 1},     {36.5, 1}, {1, 1},      {-1, 1},
                                           {32768, 1},  {32767.5, 1}, {500, -1}, {500, 65536},
                                           {500, 1e300}, {10, 0}};
  for (auto [hz, ticks] : bad) {
    EXPECT_THROW(SoundTone(hz, ticks), ProgramError) << hz << " Hz, " << ticks << " ticks";
  }
  EXPECT_THROW(PlayMusic("T20"), ProgramError);
  EXPECT_EQ(sys.player.Queued(), 0);
  // The edges of the range, and 0 Hz, which is silence.
  PlayMusic("MB");
  SoundTone(37, 1);
  SoundTone(36.51, 1);
  SoundTone(32767, 1);
  SoundTone(0, 1);
  EXPECT_EQ(sys.player.Queued(), 4);
  PlayOut();
  const auto& log = machine.SpeakerLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].hz, 37u);
  EXPECT_EQ(log[1].hz, 32767u);
  EXPECT_EQ(log[2].hz, 0u);
  EXPECT_EQ(log[2].cycle, AtTick(1 + 3 * 33));
}

TEST_F(MusicTimingTest, WaitsKeepTakingKeysAndTheTraceNamesEachCall) {
  machine.PressKeyAt(kNoonCycles + kTimerHz / 2, "x");
  PlayMusic("ABBCD");
  EXPECT_EQ(sys.keys.keys.size(), 1u);  // taken in while the tune held the caller
  SoundTone(500, 3);
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.front().text, "music \"ABBCD\"");
  EXPECT_EQ(events.front().cycle, kNoonCycles);
  EXPECT_EQ(events.back().text, "tone 500 3");
  SoundTone(900, 0.5);
  bool traced = false;
  for (const Event& e : events) traced = traced || e.text == "tone 900 0.5";
  EXPECT_TRUE(traced);
}

// A machine whose waits end late, as a busy computer's do: each idle ends `late` cycles after
// the moment it was for, the note player ticking on meanwhile.
class LateMachine : public TestMachine {
 public:
  explicit LateMachine(uint64_t late) : late_(late) {}
  void IdleToNextTick(uint64_t wake_cycles) override {
    TestMachine::IdleToNextTick(wake_cycles);
    AdvanceTo(NowCycles() + late_);
  }

 private:
  uint64_t late_;
};

// A foreground wait that wakes late past its one tick (the last gap or the last tone begun)
// ends then, not at their end: on a busy computer POWER HOUR's "DDC" held its minute back by
// the last D's gap or by the C.
TEST(MusicOnALateMachine, AForegroundWaitEndsOnceItsMomentHasPassed) {
  struct Case {
    const char* name;
    std::function<void()> play;
  };
  const Case cases[] = {
      {"DDC", [] { PlayMusicInForeground("DDC"); }},
      {"short notes before the last", [] { PlayMusicInForeground("L64 CDEFG L4 A"); }},
      {"a rest before the last", [] { PlayMusicInForeground("C L16 N0 L4 D"); }},
      {"three beeps", [] {
         SoundTone(500, 3);
         SoundTone(500, 3);
         SoundTone(900, 5);
       }},
  };
  // What the speaker played: the tune itself, which no wait of its caller may change.
  const auto played = [](const TestMachine& m) {
    std::vector<std::pair<uint64_t, uint32_t>> out;
    for (const SpeakerChange& change : m.SpeakerLog()) out.emplace_back(change.cycle, change.hz);
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t on_time = 0;
    std::vector<std::pair<uint64_t, uint32_t>> heard;
    {
      TestMachine machine;
      DisplayState sys{machine};
      c.play();
      on_time = machine.NowCycles();
      machine.AdvanceTo(on_time + 5 * kTimerHz);
      heard = played(machine);
    }
    ASSERT_GT(on_time, kNoonCycles);
    // Two player ticks late, a clock tick late, and later than the short notes are long.
    for (const uint64_t late : {2 * kTick, kCyclesPerClockTick, 3 * kCyclesPerClockTick}) {
      SCOPED_TRACE("late by " + std::to_string(late / kTick) + " player ticks");
      LateMachine machine(late);
      DisplayState sys{machine};
      c.play();
      EXPECT_GE(machine.NowCycles(), on_time);
      EXPECT_LE(machine.NowCycles(), on_time + late);
      machine.AdvanceTo(on_time + 5 * kTimerHz);
      EXPECT_EQ(played(machine), heard);
    }
  }
}

}  // namespace
}  // namespace quafflin
