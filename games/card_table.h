#pragma once
// The pieces the card games share: a choice made with the marker along a text row, the full
// and the small card back, the slide-in of a dealt card, the thirteen rank stacks and the
// continue prompt.
//
// Every piece draws on the active page, prints with the text cursor in the current text
// colour and keeps nothing between calls. The key loops poll without pause; the only waits
// are the slide's frame pauses and the beeps. Keys pressed while a piece draws or pauses
// stay in the type-ahead buffer for the next read.
//
// "A value or Escape": the choices return std::optional<int>; std::nullopt means the
// players pressed Escape, and the game goes back to the menu:
//
//   const std::optional<int> players = ChoosePlayerCount(345, 390, 23, "2    3    4    5    6", 6, 5, 20);
//   if (!players) return;

#include <optional>
#include <string>
#include <string_view>

namespace quafflin {

// --- choices on a text row ---------------------------------------------------------------

// The marker (character 16) starts in column 30 of `row`, with `list` printed from column 31.
// The left and right arrows move it over the values first..last, wrapping both ways, each
// move beeping 500 Hz for 3 clock ticks; the marker of value v stands in column
// step * v + base (callers choose step * first + base == 30, the column just before each
// choice's text). Enter returns the marked value (first when nothing moved), Escape returns
// std::nullopt; every other key is read and ignored, without a sound.
[[nodiscard]] std::optional<int> SelectOnRow(int row, std::string_view list, int first, int last, int step, int base);

// A white box from (225, box_top_y) to (430, box_bottom_y), "SELECT NUMBER OF PLAYERS" at
// heading_row, column 30, and SelectOnRow on the row below over 2..last. On Enter the box
// with everything in it is erased to black and the count returned; on Escape it returns
// std::nullopt at once and the box stays.
[[nodiscard]] std::optional<int> ChoosePlayerCount(int box_top_y, int box_bottom_y, int heading_row,
                                                   std::string_view list, int last, int step, int base);

// --- card backs ----------------------------------------------------------------------------

// The full-size back, drawn from the pen position: a white 70 x 120 outline filled blue,
// with eight framed squares. Turned by the turn angle like any command string.
const std::string& CardBackCommands();
// The half-size back of the rank stacks: a white 35 x 60 outline filled blue, with eight
// small framed squares.
const std::string& SmallCardBackCommands();

// --- the deal --------------------------------------------------------------------------------

// The dealing animation, about one second: clears x 185..639, y 210..479 (the deal area and
// the message rows 27 and 28) and draws the back coming in from x = 480 lying on its side to
// x = 300 upright, 19 frames each held to the next clock tick. Afterwards the back lies at
// (300, 280)-(370, 400) and the turn angle is 0 again, so DrawCard(300, 280, card) and any
// later command string are drawn unturned.
void SlideInCard();

// --- rank stacks -----------------------------------------------------------------------------

// Where rank index r (0 the 2s .. 12 the aces) keeps its stack: left edge x and base line
// base_y. Ranks 0..9 stand in the top row (x = 12 + 60 r, base 110), 10..12 in the bottom row
// (x = 12 + 60 (r - 10), base 298). A game's picture for the rank starts at x - 7 and ends at
// or above base_y. A rank index outside 0..12 is an "Illegal function call".
struct RankSlot {
  int x;
  int base_y;
};
RankSlot RankSlotOf(int rank_index);

// How many of the four cards of `card`'s rank are out of the deck. Right after a deal it is
// 1..4; 4 means the card was the last of its rank. A card outside 1..52 is an "Illegal
// function call", here and in DrawRankStack.
int RankCount(int card);

// Adds the small back for `card`'s rank to its stack, 5 pixels lower per card out: the n-th
// back of a rank has its top at base_y + 5 n. Call it after the card was dealt.
void DrawRankStack(int card);

// --- the continue prompt ---------------------------------------------------------------------

enum class ContinueKey { kOther, kEscape };

// "PRESS ANY KEY TO CONTINUE..." at row 28, column 25, a 900 Hz beep of 5 ticks, then waits
// for any key; a key already waiting (pressed during the slide, say) is taken at once.
[[nodiscard]] ContinueKey WaitForContinue();

}  // namespace quafflin
