#pragma once
// The program's name on the title screen: eight large capitals, each a white outline of
// straight strokes and arcs, flat-filled in blue or green, with round black holes.

#include <span>

namespace quafflin {

struct TitleLetter {
  char letter;
  int x_from;  // the letter's cell; every cell runs from y = 10 to y = 70
  int x_to;
  int fill_colour;
  // Outlines the letter in colour 15 on the active page. Angles are degrees times `DEG`.
  void (*outline)();
  int fill_x;  // a point just inside the outline, where its flat fill starts
  int fill_y;
};

inline constexpr int kTitleLetterTop = 10;
inline constexpr int kTitleLetterBottom = 70;

// Q, U, A, F, F, L, I, N, left to right.
std::span<const TitleLetter> TitleLetters();

// Outlines one letter and fills it.
void DrawTitleLetter(const TitleLetter& letter);
// Draws the eight letters in order, each outlined and filled before the next is begun.
void DrawTitleLetters();

}  // namespace quafflin
