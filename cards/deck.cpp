#include "cards/deck.h"

#include <cmath>
#include <string>

#include "display/clock.h"
#include "display/errors.h"
#include "display/system.h"
#include "display/trace.h"

namespace quafflin {

void ResetDeck(int count) {
  auto& dealt = Sys().dealt;
  for (int card = 1; card <= 52; ++card) dealt[card] = card <= count ? 0 : 1;
}

int DealCard() {
  auto& dealt = Sys().dealt;
  bool any_left = false;
  for (int card = 1; card <= 52; ++card) any_left |= dealt[card] == 0;
  if (!any_left) throw ProgramError("DealCard: no card left in the deck");
  int card;
  do {
    card = static_cast<int>(std::floor(RandomUnit() * 52.0f)) + 1;
  } while (dealt[card] != 0);
  dealt[card] = 1;
  // A deal is the program's own work: a loop that deals between its key polls is not a
  // busy wait finding nothing new, so its next poll must not idle to the next tick.
  Sys().poll.quiet_polls = 0;
  TraceEvent("deal " + std::to_string(card));
  return card;
}

int CardsOutOfRank(int rank) {
  const auto& dealt = Sys().dealt;
  return dealt[4 * rank + 1] + dealt[4 * rank + 2] + dealt[4 * rank + 3] + dealt[4 * rank + 4];
}

bool IsDealt(int card) { return Sys().dealt.at(card) != 0; }

const std::string& CardName() { return Sys().card_name; }
void SetCardName(const std::string& name) { Sys().card_name = name; }

void Delay(double seconds) {
  const double start = ClockSeconds();
  for (;;) {
    double now = ClockSeconds();
    if (now < start) now += 86400.0;
    if (now - start >= seconds) return;
  }
}

}  // namespace quafflin
