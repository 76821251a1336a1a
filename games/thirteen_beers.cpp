// THIRTEEN BEERS: a can for every rank from 2 to ace, one card a turn for the whole deck;
// the player whose turn it is drinks from the beer of the card's rank, and whoever gets the
// fourth card of a rank finishes that beer.
#include <array>
#include <optional>
#include <string>

#include "cards/card.h"
#include "cards/card_face.h"
#include "cards/deck.h"
#include "display/circle.h"
#include "display/draw_commands.h"
#include "display/number_text.h"
#include "display/paint.h"
#include "display/raster.h"
#include "display/screen.h"
#include "display/tell.h"
#include "games/card_table.h"
#include "games/closing_tune.h"
#include "games/games.h"

namespace quafflin {

namespace {

// The can is drawn once with its corner at (5, 22) and copied to the other twelve places:
// ten cans in the top row for the 2s to the jacks, three below for the queens, kings and
// aces, each standing 7 pixels left of its rank's stack.
struct Place {
  int x, y;
};
constexpr std::array<Place, 12> kCanCopies = {{
    {65, 22}, {125, 22}, {185, 22}, {245, 22}, {305, 22}, {365, 22}, {425, 22}, {485, 22}, {545, 22},
    {5, 210}, {65, 210}, {125, 210},
}};

void DrawCan() {
  // The sides and the bottom, joined by two quarter arcs.
  DrawLine(5, 35, 5, 105, 15);
  DrawLine(55, 35, 55, 105, 15);
  DrawLine(10, 110, 50, 110, 15);
  DrawCircle(5, 110, 5, 15, 0, 90 * DEG);
  DrawCircle(55, 110, 5, 15, 90 * DEG, 180 * DEG);
  // The top, seen at a slant.
  DrawCircle(30, 35, 25, 15, 0, 360 * DEG, 0.5);
  PaintRegion(30, 105, 8, 15);
  // The opener: its ring, open at the top, under the tab with its two square holes.
  DrawCircle(30, 40, 8, 15, 130 * DEG, 50 * DEG, 0.5);
  DrawCommands("BM26,40 C15 U15 R8 D15 L8 BE2 R4 U4 L4 D4 BU6 R4 U4 L4 D4 BL1 P8,15");
  PaintRegion(10, 35, 7, 15);
}

std::string DrinkMessage(int player, int cards_out_of_rank, const std::string& rank_name) {
  const char* drink = cards_out_of_rank < kCardsOfRank ? " DRINKS FROM THE " : " FINISHES THE ";
  return "PLAYER" + NumberText(player) + drink + rank_name + " BEER!";
}

}  // namespace

void ThirteenBeers() {
  SetScreenMode(Mode640x480, 0, 0);
  ClearScreen();
  DrawCan();
  const BlockImage can = GetBlock(5, 22, 55, 110);
  for (const auto& [x, y] : kCanCopies) PutBlock(x, y, can, PutReplace);
  LocateCursor(1, 1);
  PrintText("PRESS ESC TO EXIT", true);

  const std::optional<int> players = ChoosePlayerCount(345, 390, 23, "2    3    4    5    6", 6, 5, 20);
  if (!players) return;
  ResetDeck();

  int player = 0;
  for (int turn = 1; turn <= kCardsInDeck; ++turn) {
    player = player % *players + 1;
    SlideInCard();
    const int card = DealCard();
    DrawCard(300, 280, card);
    const int cards_out_of_rank = RankCount(card);
    LocateCursor(27, 25);
    PrintText(DrinkMessage(player, cards_out_of_rank, CardName()), true);
    Tell(Turn{player});
    Tell(Drink{.players = {player}, .beer = CardName(), .finishes = cards_out_of_rank == kCardsOfRank});
    // Escape leaves the card and its message on the screen for the menu to draw over.
    if (WaitForContinue() == ContinueKey::kEscape) return;
    DrawRankStack(card);
  }

  // The card and the two message rows go; the cans and the full stacks stay.
  FillBox(185, 210, 639, 479, 0);
  PlayClosingTune(ClosingTuneMode::kAsLeft);
}

}  // namespace quafflin
