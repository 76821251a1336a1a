#include "cards/deck.h"

#include <cmath>
#include <string>

#include "display/clock.h"
#include "display/errors.h"
#include "display/polling.h"
#include "display/random.h"
#include "display/trace.h"

namespace quafflin {

void ResetDeck(int count) {
  auto& dealt = DeckState::Current().dealt;
  for (int card = 1; card <= 52; ++card) dealt[card] = card <= count ? 0 : 1;
}

int DealCard() {
  auto& dealt = DeckState::Current().dealt;
  bool any_left = false;
  for (int card = 1; card <= 52; ++card) any_left |= dealt[card] == 0;
  if (!any_left) throw ProgramError("DealCard: no card left in the deck");
  int card;
  do {
    card = static_cast<int>(std::floor(RandomUnit() * 52.0f)) + 1;
  } while (dealt[card] != 0);
  dealt[card] = 1;
  // A loop that deals between its key polls must not idle to the next tick on every other
  // pass: the cards of a finished horse pass without a pause.
  NoteProgramWork();
  TraceEvent("deal " + std::to_string(card));
  return card;
}

int CardsOutOfRank(int rank) {
  const auto& dealt = DeckState::Current().dealt;
  return dealt[4 * rank + 1] + dealt[4 * rank + 2] + dealt[4 * rank + 3] + dealt[4 * rank + 4];
}

bool IsDealt(int card) { return DeckState::Current().dealt.at(card) != 0; }

const std::string& CardName() { return DeckState::Current().card_name; }
void SetCardName(const std::string& name) { DeckState::Current().card_name = name; }

void Delay(double seconds) {
  const double start = ClockSeconds();
  for (;;) {
    double now = ClockSeconds();
    if (now < start) now += 86400.0;
    if (now - start >= seconds) return;
  }
}

}  // namespace quafflin
