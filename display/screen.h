#pragma once
// The screen model: modes, pages, palette, text cursor and printed text, and the shared
// drawing state (pen, drawing colour, turn angle) that every drawing operation reads and
// leaves behind.

#include <array>
#include <cstdint>
#include <string_view>

#include "display/draw_state.h"
#include "display/page.h"
#include "machine/machine.h"

namespace quafflin {

enum ScreenMode { Mode640x350, Mode640x480, TextMode };

struct TextCursor {
  int row = 1;
  int column = 1;
};

struct ScreenState {
  bool mode_set = false;  // no mode has been selected yet
  ScreenMode mode = TextMode;
  int active_page = 0;
  int visible_page = 0;
  std::array<Page, 2> pages;
  std::array<uint32_t, 16> palette{};  // colour values in the mode's own encoding
  int text_colour = 7;
  std::array<TextCursor, 2> cursors;
  DrawState draw;  // pen, drawing colour, turn angle, no-draw prefix

  // Bumped whenever what is shown may have changed (visible page, palette, mode).
  uint64_t shown_version = 1;
};

// --- helpers shared by the drawing operations -------------------------------------------

// A real coordinate to an integer: nearest, an exact half to the even neighbour.
// Outside -32768..32767 is an "Overflow".
int RoundCoord(double v);
// Any colour argument: its low 8 bits, then at most 15.
int ReduceColour(long long colour);
// The mode's aspect factor: 187/256 in the 350-line mode, 1 otherwise.
double ModeAspect(ScreenMode mode);
int TextRows(ScreenMode mode);       // 25 or 30
int CellHeight(ScreenMode mode);     // 14 or 16
int LastPage(ScreenMode mode);       // 1 in the 350-line mode, else 0

Page& ActivePage();
// Marks the active page as changed, so the window shows it if it is the visible one.
void TouchActivePage();
// Puts the pen on the middle of a pixel.
void SetPenPixel(int x, int y);
int PenX();
int PenY();
// Back to the start state of drawing-command strings: angle 0, prefix off, pen centred.
void ResetDrawState();
// 8-bit RGB of a colour value in the mode's encoding.
uint32_t PaletteRgb(ScreenMode mode, uint32_t value);
ShownPicture VisiblePicture();

// --- the program's operations -------------------------------------------------------------

void SetScreenMode(ScreenMode mode, int active_page = 0, int visible_page = 0);
void ClearScreen();
void SetPalette(int colour_number, long long colour_value);
void ResetPalette();
void SetTextColour(int colour);
void LocateCursor(int row, int column);
void PrintText(std::string_view text, bool line_break);
void CopyPage(int source_page, int destination_page);

}  // namespace quafflin
