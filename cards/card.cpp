/*
 * Turns rank and suit indices into a card's text and colour, throwing ProgramError on an index out
 * of range before any table is read.
 */
#include "cards/card.h"

#include <array>

#include "display/errors.h"

namespace quafflin {
namespace {

// Ordered by rank index: card 35 gives (35 - 1) / 4 = 8, the "10".
const std::array<std::string, kRanks> kRankLabels = {"2", "3", "4", "5", "6", "7", "8",
                                                     "9", "10", "J", "Q", "K", "A"};
const std::array<std::string, kRanks> kRankNames = {"2", "3", "4",  "5",    "6",     "7",   "8",
                                                    "9", "10", "JACK", "QUEEN", "KING", "ACE"};

constexpr int kRed = 4;
constexpr int kBlack = 0;

// Hands the rank back so the check fits inside the subscript; caller names the public function in
// the message.
int CheckedRank(const char* caller, int rank) {
  if (rank < 0 || rank >= kRanks) {
    throw ProgramError(std::string(caller) + ": rank " + std::to_string(rank) + " is not 0..12");
  }
  return rank;
}

}  // namespace

const std::string& RankLabel(int rank) { return kRankLabels[CheckedRank("RankLabel", rank)]; }
const std::string& RankName(int rank) { return kRankNames[CheckedRank("RankName", rank)]; }

int SuitColour(int suit) {
  if (suit < 0 || suit >= kSuits) {
    throw ProgramError("SuitColour: suit " + std::to_string(suit) + " is not 0..3");
  }
  return suit == kDiamonds || suit == kHearts ? kRed : kBlack;
}

}  // namespace quafflin
