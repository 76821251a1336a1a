#pragma once
// The one shared 52-card deck with its dealt flags, random dealing without repetition, and
// the timed pause that paces every animation.

#include <array>
#include <cstdint>
#include <string>

#include "cards/card.h"
#include "display/current_state.h"

namespace quafflin {

// The deck's state for one run, made by the run (or a test) beside the display state: the
// dealt flags, all 0 at the start, and the card name, empty until the first card face.
struct DeckState : CurrentState<DeckState> {
  static constexpr const char* kStateName = "deck state";

  std::array<uint8_t, kCardsInDeck + 1> dealt{};  // cards 1..52 (index 0 unused): 1 when the card is out
  std::string card_name;
};

// Cards 1..count go back into the deck; count+1..52 are marked as out.
void ResetDeck(int count = 52);
// A random card still in the deck, marked as out. Calling it with none left is a
// programming error that ends the run with a message.
int DealCard();
// Cards of rank index `rank` (0 the 2s .. 12 the aces) that are out; any other index is a
// programming error.
int CardsOutOfRank(int rank);
// Whether card 1..52 is out of the deck; any other card is a programming error.
bool IsDealt(int card);
// The full name of the rank the last card face showed ("7", "QUEEN"); empty before the first.
const std::string& CardName();
void SetCardName(const std::string& name);
// Returns at the first clock reading at which `seconds` have passed since the call's own
// reading, counted across midnight. The clock steps once per tick, so a short pause lasts
// until the next tick.
void Delay(double seconds);

}  // namespace quafflin
