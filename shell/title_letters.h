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
  // Outlines the letter in colour 15 on the active page and fills it. Needs `DEG` set.
  void (*draw)();
};

inline constexpr int kTitleLetterTop = 10;
inline constexpr int kTitleLetterBottom = 70;

// Q, U, A, F, F, L, I, N, left to right.
std::span<const TitleLetter> TitleLetters();

// Draws the eight letters in order, each outlined and filled before the next is begun.
void DrawTitleLetters();

}  // namespace quafflin
