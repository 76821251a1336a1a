// The card vocabulary: which rank and suit each card number is, the rank labels and names,
// and the suit colours, against the table of the deck written out here on its own.
#include "cards/card.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "display/errors.h"

namespace quafflin {
namespace {

struct RankRow {
  const char* label;
  const char* name;
};
constexpr std::array<RankRow, 13> kRankTable = {{{"2", "2"},
                                                 {"3", "3"},
                                                 {"4", "4"},
                                                 {"5", "5"},
                                                 {"6", "6"},
                                                 {"7", "7"},
                                                 {"8", "8"},
                                                 {"9", "9"},
                                                 {"10", "10"},
                                                 {"J", "JACK"},
                                                 {"Q", "QUEEN"},
                                                 {"K", "KING"},
                                                 {"A", "ACE"}}};

// Cards from the four ends of the deck and its middle, as the games name them.
TEST(CardTest, NamedCardsHaveTheirRankAndSuit) {
  const struct {
    int card;
    int rank;
    int suit;
    const char* label;
  } cases[] = {
      {1, 0, kDiamonds, "2"},   {2, 0, kHearts, "2"},      {3, 0, kClubs, "2"},
      {4, 0, kSpades, "2"},     {21, kRankOfSevens, kDiamonds, "7"},
      {35, kRankOfTens, kClubs, "10"},                     {40, kRankOfJacks, kSpades, "J"},
      {41, kRankOfQueens, kDiamonds, "Q"},                 {46, kRankOfKings, kHearts, "K"},
      {49, kRankOfAces, kDiamonds, "A"},                   {52, kRankOfAces, kSpades, "A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RankOf(c.card), c.rank) << "card " << c.card;
    EXPECT_EQ(SuitOf(c.card), c.suit) << "card " << c.card;
    EXPECT_EQ(RankLabel(RankOf(c.card)), c.label) << "card " << c.card;
    EXPECT_EQ(CardOf(c.rank, c.suit), c.card) << "card " << c.card;
  }
}

// Every card is one rank and suit and back again, and each pair of the 13 x 4 is one card.
TEST(CardTest, EveryCardRoundTripsThroughItsRankAndSuit) {
  std::set<std::pair<int, int>> seen;
  for (int card = 1; card <= kCardsInDeck; ++card) {
    ASSERT_TRUE(IsCard(card)) << card;
    const int rank = RankOf(card), suit = SuitOf(card);
    ASSERT_GE(rank, 0) << card;
    ASSERT_LT(rank, kRanks) << card;
    ASSERT_GE(suit, 0) << card;
    ASSERT_LT(suit, kSuits) << card;
    EXPECT_EQ(CardOf(rank, suit), card);
    EXPECT_TRUE(seen.insert({rank, suit}).second) << "card " << card << " repeats another";
  }
  EXPECT_EQ(seen.size(), 52u);
  for (int card : {0, -1, 53, 100}) EXPECT_FALSE(IsCard(card)) << card;
}

TEST(CardTest, EveryRankHasItsLabelAndName) {
  for (int rank = 0; rank < kRanks; ++rank) {
    EXPECT_EQ(RankLabel(rank), kRankTable[rank].label) << "rank " << rank;
    EXPECT_EQ(RankName(rank), kRankTable[rank].name) << "rank " << rank;
  }
  for (int rank : {-1, 13}) {
    EXPECT_THROW((void)RankLabel(rank), ProgramError) << rank;
    EXPECT_THROW((void)RankName(rank), ProgramError) << rank;
  }
}

// Red for diamonds and hearts, black for clubs and spades: card by card, as a face is drawn.
TEST(CardTest, EachSuitHasItsColour) {
  constexpr std::array<int, 4> kColourOfSuit = {4, 4, 0, 0};
  for (int card = 1; card <= kCardsInDeck; ++card) {
    EXPECT_EQ(SuitColour(SuitOf(card)), kColourOfSuit[(card - 1) % 4]) << "card " << card;
  }
  for (int suit : {-1, 4}) EXPECT_THROW((void)SuitColour(suit), ProgramError) << suit;
}

}  // namespace
}  // namespace quafflin
