// The shared deck and the tick-paced pause.
#include "cards/deck.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "display/clock.h"
#include "display/errors.h"
#include "display/keyboard.h"
#include "display/random.h"
#include "tests/support/sim_fixture.h"
#include "tools/sim_runner.h"

namespace quafflin {
namespace {

class DeckTest : public SimTest {
 protected:
  void SetUp() override { SeedRandom(1.5); }
};

TEST_F(DeckTest, AFullResetDealsEachCardOnce) {
  ResetDeck();
  std::set<int> seen;
  for (int i = 0; i < 52; ++i) {
    const int card = DealCard();
    ASSERT_GE(card, 1);
    ASSERT_LE(card, 52);
    EXPECT_TRUE(IsDealt(card));
    const int out = CardsOutOfRank((card - 1) / 4);
    EXPECT_GE(out, 1);
    EXPECT_LE(out, 4);
    EXPECT_TRUE(seen.insert(card).second) << "card " << card << " dealt twice";
  }
  EXPECT_EQ(seen.size(), 52u);
  EXPECT_THROW(DealCard(), ProgramError) << "an empty deck is reported, not drawn from for ever";
}

TEST_F(DeckTest, AResetWithFortyLeavesQueensKingsAndAcesOut) {
  ResetDeck(40);
  for (int rank : {10, 11, 12}) EXPECT_EQ(CardsOutOfRank(rank), 4) << "rank " << rank;
  for (int rank = 0; rank <= 9; ++rank) EXPECT_EQ(CardsOutOfRank(rank), 0) << "rank " << rank;
  std::set<int> seen;
  for (int i = 0; i < 40; ++i) {
    const int card = DealCard();
    EXPECT_LE(card, 40);
    seen.insert(card);
  }
  EXPECT_EQ(seen.size(), 40u);
  EXPECT_THROW(DealCard(), ProgramError);
}

TEST_F(DeckTest, AResetPutsDealtCardsBack) {
  ResetDeck();
  for (int i = 0; i < 30; ++i) DealCard();
  ResetDeck();
  for (int card = 1; card <= 52; ++card) EXPECT_FALSE(IsDealt(card));
}

// A rank or card outside the deck is a programming error, not a look past the dealt flags.
TEST_F(DeckTest, OnlyRanksAndCardsOfTheDeckAreCounted) {
  ResetDeck();
  for (int rank : {-1, 13, 100}) EXPECT_THROW((void)CardsOutOfRank(rank), ProgramError) << rank;
  for (int card : {0, -1, 53}) EXPECT_THROW((void)IsDealt(card), ProgramError) << card;
}

// A loop that polls the keys and deals a card each pass is busy with its own work, not a wait
// finding nothing new: its passes take no time at all, however many there are.
TEST_F(DeckTest, DealingBetweenKeyPollsDoesNotIdle) {
  ResetDeck(40);
  const uint64_t start = Elapsed();
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(ReadKey(), "");
    DealCard();
  }
  EXPECT_EQ(Elapsed(), start);
}

// The tick at which a Delay begun right after a tick ends, counted from that tick.
class DelayTest : public SimTest {
 protected:
  uint64_t TicksOfDelay(double seconds) {
    const uint64_t begin_tick = ClockTickOf(machine.NowCycles());
    machine.AdvanceTo(ClockTickStartCycles(begin_tick) + 100);  // just after the tick
    Delay(seconds);
    EXPECT_EQ(machine.NowCycles() % kCyclesPerClockTick, 0u) << "ends on a tick";
    return machine.NowCycles() / kCyclesPerClockTick - begin_tick;
  }
};

TEST_F(DelayTest, EndsAtTheFirstTickThatReachesTheRequest) {
  EXPECT_EQ(TicksOfDelay(0.002), 1u);
  EXPECT_EQ(TicksOfDelay(0.01), 1u);
  EXPECT_EQ(TicksOfDelay(0.02), 1u);
  EXPECT_EQ(TicksOfDelay(0.1), 2u);
  for (int i = 0; i < 20; ++i) {
    const uint64_t ticks = TicksOfDelay(0.5);
    EXPECT_TRUE(ticks == 9 || ticks == 10) << ticks;
  }
}

TEST_F(DelayTest, ZeroReturnsAtOnce) {
  const uint64_t before = machine.NowCycles();
  Delay(0);
  EXPECT_EQ(machine.NowCycles(), before);
}

TEST(DelayAcrossMidnight, EndsAfterTheClockWentBackToZero) {
  TestMachine machine(ClockTickStartCycles(StartTickOf(86399.95)));
  DisplayState sys(machine);
  const float start = ClockSeconds();
  ASSERT_GT(start, 86399.9f);
  const uint64_t begin = machine.NowCycles();
  Delay(0.5);
  const double waited = static_cast<double>(machine.NowCycles() - begin) / kTimerHz;
  EXPECT_GE(waited, 0.5);
  EXPECT_LT(waited, 0.56);
  EXPECT_LT(ClockSeconds(), 1.0f);
}

// The deck keeps its own state beside the display layer's: without one in use the deck's
// operations stop with a message (not a program error that the run would report as its own).
TEST(DeckState, DeckOperationsNeedADeckStateInUse) {
  SimMachine machine;
  DisplayState sys(machine);
  EXPECT_THROW(ResetDeck(), std::logic_error);
  EXPECT_THROW(DealCard(), std::logic_error);
  EXPECT_THROW(IsDealt(1), std::logic_error);
  EXPECT_THROW(SetCardName("7"), std::logic_error);
  DeckState deck;
  EXPECT_THROW(DeckState second, std::logic_error);
  EXPECT_FALSE(IsDealt(1));  // all in the deck at the start
  EXPECT_EQ(CardName(), "");
}

TEST_F(DelayTest, KeysDuringAPauseStayQueued) {
  machine.PressKeyAt(machine.NowCycles() + 1000, "k");
  Delay(0.5);
  EXPECT_EQ(ReadKey(), "k");
}

}  // namespace
}  // namespace quafflin
