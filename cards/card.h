#pragma once
// What a card is, for the deck, the faces and every game: a number 1..52, four to a rank.
// The four cards of rank index r are 4r + 1 .. 4r + 4, their suits in the order diamond,
// heart, club, spade; ranks compare by their index, ace highest.

#include <string>

namespace quafflin {

inline constexpr int kCardsInDeck = 52;
inline constexpr int kRanks = 13;
inline constexpr int kSuits = 4;
inline constexpr int kCardsOfRank = kSuits;  // one of each suit

// Rank indices 0 (the 2s) .. 12 (the aces); the ones a game names.
inline constexpr int kRankOfSevens = 5;
inline constexpr int kRankOfTens = 8;
inline constexpr int kRankOfJacks = 9;
inline constexpr int kRankOfQueens = 10;
inline constexpr int kRankOfKings = 11;
inline constexpr int kRankOfAces = 12;

// Suit indices.
inline constexpr int kDiamonds = 0;
inline constexpr int kHearts = 1;
inline constexpr int kClubs = 2;
inline constexpr int kSpades = 3;

constexpr bool IsCard(int card) { return card >= 1 && card <= kCardsInDeck; }
// For a card 1..52: its rank index 0..12 and its suit index 0..3.
constexpr int RankOf(int card) { return (card - 1) / kSuits; }
constexpr int SuitOf(int card) { return (card - 1) % kSuits; }
// The card of rank index 0..12 and suit index 0..3.
constexpr int CardOf(int rank, int suit) { return kSuits * rank + suit + 1; }

// The label drawn on a face for rank index 0..12 ("2" .. "10", "J", "Q", "K", "A") and the
// rank's full name ("2" .. "10", "JACK", "QUEEN", "KING", "ACE"). Any other index is a
// programming error.
const std::string& RankLabel(int rank);
const std::string& RankName(int rank);

// The colour of a suit's emblem and labels: 4 (red) for diamonds and hearts, 0 for clubs
// and spades. Any suit index but 0..3 is a programming error.
int SuitColour(int suit);

}  // namespace quafflin
