// LINKS: four players take the cards of one deck in turn. A card links to the one before it
// on the same rank or else the same suit; every link makes all players of the current chain
// drink. The chain is shown as a stack of overlapping faces down the left edge.
#include "games/links.h"

#include <array>
#include <deque>
#include <string>
#include <vector>

#include "cards/card.h"
#include "cards/card_face.h"
#include "cards/deck.h"
#include "display/draw_commands.h"
#include "display/keyboard.h"
#include "display/music.h"
#include "display/number_text.h"
#include "display/raster.h"
#include "display/screen.h"
#include "display/tell.h"
#include "games/card_table.h"
#include "games/closing_tune.h"
#include "games/games.h"

namespace quafflin {
namespace {

constexpr int kPlayers = 4;
constexpr int kTurns = 52;

// The card slides in and is turned face up here, right of the chain stack.
constexpr int kCardX = 300;
constexpr int kCardY = 130;

// The chain stack: the first card of a chain at y = 20, each further one 45 pixels lower.
constexpr int kStackX = 10;
constexpr int kStackStep = 45;
// Five cards fit on the page; a longer chain shows its newest five (see PutOnStack).
constexpr int kStackRoom = 5;

int StackY(int position) { return kStackStep * position - 25; }

// Tested in this order, so the first row whose players all drink names exactly those of the
// chain: its players are always consecutive in turn order.
struct DrinkMessage {
  std::array<bool, kPlayers> players;
  const char* text;
};
constexpr std::array<DrinkMessage, 9> kDrinkMessages = {{
    {{true, true, true, true}, "ALL FOUR PLAYERS DRINK!"},
    {{false, true, true, true}, "PLAYERS 2, 3 AND 4 DRINK!"},
    {{true, false, true, true}, "PLAYERS 1, 3 AND 4 DRINK!"},
    {{true, true, false, true}, "PLAYERS 1, 2 AND 4 DRINK!"},
    {{true, true, true, false}, "PLAYERS 1, 2 AND 3 DRINK!"},
    {{true, true, false, false}, "PLAYERS 1 AND 2 DRINK!"},
    {{true, false, false, true}, "PLAYERS 1 AND 4 DRINK!"},
    {{false, true, true, false}, "PLAYERS 2 AND 3 DRINK!"},
    {{false, false, true, true}, "PLAYERS 3 AND 4 DRINK!"},
}};

const char* MessageFor(const std::array<bool, kPlayers>& drinks) {
  for (const DrinkMessage& m : kDrinkMessages) {
    bool all = true;
    for (int p = 0; p < kPlayers; ++p) all = all && (!m.players[p] || drinks[p]);
    if (all) return m.text;
  }
  return "";  // a link always sets two neighbours' flags, so a row always applies
}

// The chain's players, in order.
std::vector<int> Holders(const std::array<bool, kPlayers>& drinks) {
  std::vector<int> out;
  for (int p = 0; p < kPlayers; ++p) {
    if (drinks[p]) out.push_back(p + 1);
  }
  return out;
}

// Adds the newest card of the chain to the stack. The page has room for five; from the sixth
// card on the stack moves up by one place, so the newest card always stands whole at the
// bottom place with the four before it above.
void PutOnStack(std::deque<BlockImage>& in_view, const BlockImage& card_image, int chain_length) {
  in_view.push_back(card_image);
  if (chain_length <= kStackRoom) {
    PutBlock(kStackX, StackY(chain_length), card_image, PutReplace);
    return;
  }
  in_view.pop_front();
  for (int position = 1; position <= kStackRoom; ++position) {
    PutBlock(kStackX, StackY(position), in_view[position - 1], PutReplace);
  }
}

}  // namespace

void DrawLinksSlideFrame(int x) {
  const int angle = (x - 300) / 2;
  FillBox(185, 5, 639, 349, 0);
  DrawCommands("BM" + NumberText(x) + ",130 TA" + NumberText(angle));
  DrawCommands(CardBackCommands());
  CopyPage(1, 0);
}

void Links() {
  std::array<bool, kPlayers> drinks{};
  BlockImage card_image;
  std::deque<BlockImage> stack_in_view;  // the chain's cards as the stack shows them

  SetScreenMode(Mode640x350, 1, 0);
  ClearScreen();
  LocateCursor(1, 1);
  PrintText("PRESS ESC TO EXIT", true);
  ResetDeck();

  int player = 0;
  int chain_length = 0;
  int previous_card = 0;
  for (int turn = 1; turn <= kTurns; ++turn) {
    player = player % kPlayers + 1;
    const int card = DealCard();

    // Face down from the right, turning upright as it comes; each frame held to the next tick.
    for (int x = 480; x >= 300; x -= 10) {
      DrawLinksSlideFrame(x);
      Delay(0.002);
    }
    DrawCard(kCardX, kCardY, card);  // on the back the slide left upright
    card_image = GetBlock(kCardX, kCardY, kCardX + 70, kCardY + 120);

    const bool links = turn > 1 && (RankOf(card) == RankOf(previous_card) ||
                                    SuitOf(card) == SuitOf(previous_card));
    if (links) {
      ++chain_length;
      drinks[player - 1] = true;
      LocateCursor(22, 26);
      SetTextColour(15);
      PrintText(MessageFor(drinks), true);
    } else {
      chain_length = 1;
      drinks = {};
      drinks[player - 1] = true;
      FillBox(0, 20, 90, 349, 0);  // the old chain's stack
      stack_in_view.clear();
    }
    PutOnStack(stack_in_view, card_image, chain_length);
    LocateCursor(23, 26);
    PrintText("PRESS ANY KEY TO CONTINUE...", true);
    // The face, the chain, the message and the prompt appear together, and are told so.
    CopyPage(1, 0);
    Tell(Turn{player});
    if (links) Tell(Drink{.players = Holders(drinks), .everybody = Holders(drinks).size() == kPlayers});
    SoundTone(900, 5);

    if (WaitForKey() == kEscapeKey) return;
    previous_card = card;
  }
  PlayClosingTune(ClosingTuneMode::kForeground);
}

}  // namespace quafflin
