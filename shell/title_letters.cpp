#include "shell/title_letters.h"

#include <array>
#include <string>

#include "display/circle.h"
#include "display/draw_commands.h"
#include "display/paint.h"

// One family: stems 15 pixels wide and bars 11 rows high, which look equally heavy on the
// tall pixels of the 350-line screen; square corners on the straight letters, and round
// letters built of half and quarter arcs that look round on screen (the mode's own circle
// aspect). Holes are true pixel circles, a little taller than wide on screen like the
// letters round them. Every line ends on the end pixel of the arc it meets, so each outline
// is closed and the fill stays inside.

namespace quafflin {
namespace {

constexpr int kWhite = 15;
constexpr double kPixelRound = 1.0;  // an aspect that keeps a hole a true circle in pixels

void OutlineQ() {
  // The bowl: a tall ring of two half-round ends and straight sides.
  DrawCommands("BM80,25 C15 D30");
  DrawCircle(101, 25, 21, kWhite, 0, 180 * DEG);
  DrawCircle(101, 55, 21, kWhite, 180 * DEG, 308 * DEG);  // on to (114, 67), the tail's foot
  DrawCircle(101, 55, 21, kWhite, 343 * DEG, 0);          // from (121, 59), the tail's top
  DrawCommands("BM122,25 C15 D30");
  // The tail leaves the bowl at its lower right and runs down to the corner of the cell.
  DrawCommands("BM114,67 C15 F3 R13 U2 H9");
  DrawCircle(101, 40, 8, kWhite, std::nullopt, std::nullopt, kPixelRound);
}

void OutlineU() {
  DrawCommands("BM140,54 C15 U44 R14 D44");
  DrawCommands("BM170,54 C15 U44 R14 D44");
  DrawCircle(162, 54, 22, kWhite, 180 * DEG, 0);
  DrawCircle(162, 54, 8, kWhite, 180 * DEG, 0);
}

void OutlineA() {
  // A round top like an upturned U, a hole above the bar and a square notch between the legs.
  DrawCommands("BM200,26 C15 D44 R14 U17 R16 D17 R14 U44");
  DrawCircle(222, 26, 22, kWhite, 0, 180 * DEG);
  DrawCircle(222, 34, 8, kWhite, std::nullopt, std::nullopt, kPixelRound);
}

// The two Fs are one outline at two places.
void OutlineF(int x) {
  DrawCommands("BM" + std::to_string(x) + ",10 C15 R44 D10 L30 D15 R24 D10 L24 D25 L14 U60");
}

void OutlineL() {
  DrawCommands("BM380,10 C15 R14 D50 R30 D10 L44 U60");
}

void OutlineI() {
  DrawCommands("BM440,10 C15 R44 D10 L15 D40 R15 D10 L44 U10 R15 U40 L15 U10");
}

void OutlineN() {
  DrawCommands("BM500,10 C15 R14 M530,40 U30 R14 D60 L14 M514,40 D30 L14 U60");
}

constexpr std::array<TitleLetter, 8> kLetters = {{
    {'Q', 80, 130, 1, OutlineQ, 84, 40},
    {'U', 140, 185, 2, OutlineU, 145, 30},
    {'A', 200, 245, 1, OutlineA, 205, 50},
    {'F', 260, 310, 2, [] { OutlineF(260); }, 265, 40},
    {'F', 320, 365, 1, [] { OutlineF(320); }, 325, 40},
    {'L', 380, 425, 2, OutlineL, 385, 40},
    {'I', 435, 485, 1, OutlineI, 460, 40},
    {'N', 500, 545, 2, OutlineN, 505, 40},
}};

}  // namespace

std::span<const TitleLetter> TitleLetters() { return kLetters; }

void DrawTitleLetter(const TitleLetter& letter) {
  letter.outline();
  PaintRegion(letter.fill_x, letter.fill_y, letter.fill_colour, kWhite);
}

void DrawTitleLetters() {
  for (const TitleLetter& letter : kLetters) DrawTitleLetter(letter);
}

}  // namespace quafflin
