/*
 * Keeps a flag for each card and deals by drawing random numbers until one lands on a card still
 * in the deck. The flags and the card name live in the current DeckState, which must exist before
 * anything but Delay is called; Delay uses only the clock.
 */
#include "cards/deck.h"

#include <cmath>
#include <string>

#include "cards/card.h"

#include "display/clock.h"
#include "display/errors.h"
#include "display/polling.h"
#include "display/random.h"
#include "display/trace.h"

namespace quafflin {

void ResetDeck(int count) {
  auto& dealt = DeckState::Current().dealt;
  for (int card = 1; card <= kCardsInDeck; ++card) dealt[card] = card <= count ? 0 : 1;
}

int DealCard() {
  auto& dealt = DeckState::Current().dealt;
  bool any_left = false;
  // The loop below ends only by finding a flag of 0, so an empty deck has to be caught first.
  for (int card = 1; card <= kCardsInDeck; ++card) any_left |= dealt[card] == 0;
  if (!any_left) throw ProgramError("DealCard: no card left in the deck");
  int card;
  do {
    // A unit value of 0.5 gives floor(26) + 1 = card 27.
    card = static_cast<int>(std::floor(RandomUnit() * static_cast<float>(kCardsInDeck))) + 1;
  } while (dealt[card] != 0);
  dealt[card] = 1;
  // The pacing rule (display/polling.h): a deal is the program's own work, so a loop that
  // deals between its key polls does not idle on every other pass.
  NoteProgramWork();
  TraceEvent("deal " + std::to_string(card));
  return card;
}

int CardsOutOfRank(int rank) {
  if (rank < 0 || rank >= kRanks) {
    throw ProgramError("CardsOutOfRank: rank " + std::to_string(rank) + " is not 0..12");
  }
  const auto& dealt = DeckState::Current().dealt;
  int out = 0;
  // Flags are 0 or 1, so their sum is the count.
  for (int suit = 0; suit < kSuits; ++suit) out += dealt[CardOf(rank, suit)];
  return out;
}

bool IsDealt(int card) {
  if (!IsCard(card)) throw ProgramError("IsDealt: card " + std::to_string(card) + " is not 1..52");
  return DeckState::Current().dealt[card] != 0;
}

const std::string& CardName() { return DeckState::Current().card_name; }
void SetCardName(const std::string& name) { DeckState::Current().card_name = name; }

void Delay(double seconds) {
  const double start = ClockSeconds();
  for (;;) {
    double now = ClockSeconds();
    // Past midnight the clock restarts: from 86399 to a reading of 1 counts as 86401 - 86399 = 2
    // seconds.
    if (now < start) now += 86400.0;
    if (now - start >= seconds) return;
  }
}

}  // namespace quafflin
