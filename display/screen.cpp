/*
 * Holds the screen as pages of colour numbers plus a palette, all in the state Display() returns.
 * Printing, clearing and copying write to pages, and SetScreenMode sizes those pages, so it has to
 * run before anything can be seen. Changes that may alter the visible picture raise shown_version,
 * and VisiblePicture hands out that number with the visible page's pixels and the palette turned
 * into RGB. Text position is kept per page, while the palette, text colour and drawing state are
 * shared by both pages.
 */
#include "display/screen.h"

#include <cmath>
#include <cstring>
#include <string>

#include "display/draw_commands.h"
#include "display/errors.h"
#include "display/glyphs.h"
#include "display/display_state.h"
#include "display/trace.h"

namespace quafflin {
namespace {

// Six-bit values: bits 0 to 2 are strong blue, green and red, bits 3 to 5 the weak ones. Colour 6
// is 20 (bits 2 and 4), full red with weak green, which makes brown.
constexpr std::array<uint32_t, 16> kEgaDefault = {0,  1,  2,  3,  4,  5,  20, 7,
                                                  56, 57, 58, 59, 60, 61, 62, 63};

// The same sixteen colours as 6-bit red, green and blue levels.
constexpr uint32_t Levels(uint32_t r, uint32_t g, uint32_t b) { return r + 256 * g + 65536 * b; }
constexpr std::array<uint32_t, 16> kVgaDefault = {
    Levels(0, 0, 0),    Levels(0, 0, 42),   Levels(0, 42, 0),   Levels(0, 42, 42),
    Levels(42, 0, 0),   Levels(42, 0, 42),  Levels(42, 21, 0),  Levels(42, 42, 42),
    Levels(21, 21, 21), Levels(21, 21, 63), Levels(21, 63, 21), Levels(21, 63, 63),
    Levels(63, 21, 21), Levels(63, 21, 63), Levels(63, 63, 21), Levels(63, 63, 63)};

// Scales 0..63 to 0..255, rounding to nearest: 21 gives 85, 42 gives 170 and 63 gives 255, the
// same levels the six-bit encoding yields.
uint32_t Level8(uint32_t v6) { return (v6 * 255 + 31) / 63; }

void LoadDefaultPalette(ScreenState& d) {
  d.palette = d.mode == Mode640x480 ? kVgaDefault : kEgaDefault;
}

void CheckPage(int page) {
  const auto& d = Display().screen;
  if (page < 0 || page > LastPage(d.mode)) IllegalFunctionCall();
}

TextCursor& Cursor() {
  auto& d = Display().screen;
  return d.cursors[d.active_page];
}

// The last text row lies outside the scrolling window, so the result is 24 or 29; LocateCursor can
// still reach the row below.
int WindowBottomRow(ScreenMode mode) { return TextRows(mode) - 1; }

// A line break: next row, or on the window's bottom row (and on the last row) the window
// scrolls up by one text row and the cursor stays on its bottom row.
void LineBreak() {
  auto& d = Display().screen;
  auto& c = Cursor();
  c.column = 1;
  const int bottom = WindowBottomRow(d.mode);
  if (c.row < bottom) {
    ++c.row;
    return;
  }
  c.row = bottom;
  // Text mode has pages without pixels, so there is nothing to scroll.
  if (d.mode == TextMode) return;
  Page& p = ActivePage();
  const int h = CellHeight(d.mode);
  const size_t row_bytes = static_cast<size_t>(p.width);
  std::memmove(p.Row(0), p.Row(h), row_bytes * h * (bottom - 1));
  std::memset(p.Row(h * (bottom - 1)), 0, row_bytes * h);
  TouchActivePage();
}

// Paints the whole cell, background included, so old text beneath is replaced. Row and column
// count from 1 and are not checked here: the caller must keep column at 80 or less.
void DrawGlyph(unsigned char ch, int row, int column) {
  auto& d = Display().screen;
  Page& p = ActivePage();
  const int h = CellHeight(d.mode);
  const uint8_t* glyph = d.mode == Mode640x480 ? kGlyphs8x16[ch] : kGlyphs8x14[ch];
  const uint8_t ink = static_cast<uint8_t>(d.text_colour);
  const int x0 = 8 * (column - 1);
  const int y0 = h * (row - 1);
  for (int y = 0; y < h; ++y) {
    uint8_t* out = p.Row(y0 + y) + x0;
    const uint8_t bits = glyph[y];
    for (int x = 0; x < 8; ++x) out[x] = (bits & (0x80 >> x)) ? ink : 0;
  }
}

}  // namespace

int RoundCoord(double v) {
  // The default rounding mode takes an exact half to the even neighbour. The range is that of
  // the rounded value: -32768.5 rounds to -32768 and is in range, 32767.5 to 32768 and is not.
  const double rounded = std::nearbyint(v);
  // Phrased as a negation so that NaN, which fails both comparisons, overflows too.
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) RaiseOverflow();
  return static_cast<int>(rounded);
}

int ReduceColour(long long colour) {
  // 256 becomes 0, 16 becomes 15, and -1 has low bits 255 and so becomes 15.
  const int low = static_cast<int>(static_cast<unsigned long long>(colour) & 0xFF);
  return low > 15 ? 15 : low;
}

double ModeAspect(ScreenMode mode) { return mode == Mode640x350 ? 187.0 / 256.0 : 1.0; }
int TextRows(ScreenMode mode) { return mode == Mode640x480 ? 30 : 25; }
int CellHeight(ScreenMode mode) { return mode == Mode640x480 ? 16 : 14; }
int LastPage(ScreenMode mode) { return mode == Mode640x350 ? 1 : 0; }

Page& ActivePage() {
  auto& d = Display().screen;
  return d.pages[d.active_page];
}

void TouchActivePage() {
  auto& d = Display().screen;
  if (d.active_page == d.visible_page) ++d.shown_version;
}

void SetPenPixel(int x, int y) {
  auto& d = Display().screen;
  // The pen counts in 256ths of a pixel, so 128 is the half-pixel offset: x = 10 is stored as
  // 2688.
  d.draw.pen_x_fix = 256LL * x + 128;
  d.draw.pen_y_fix = 256LL * y + 128;
}

int PenX() { return static_cast<int>(Display().screen.draw.PenX()); }
int PenY() { return static_cast<int>(Display().screen.draw.PenY()); }

void ResetDrawState() {
  auto& d = Display().screen;
  const Page& p = ActivePage();
  d.draw = DrawStateAt(p.width / 2, p.height / 2, d.draw.draw_colour, ModeAspect(d.mode));
}

uint32_t PaletteRgb(ScreenMode mode, uint32_t v) {
  if (mode == Mode640x480) {
    // Red sits in the lowest byte of the value but in the highest of the result.
    return Level8(v & 63) << 16 | Level8((v >> 8) & 63) << 8 | Level8((v >> 16) & 63);
  }
  auto primary = [v](int strong_bit, int weak_bit) {
    return ((v >> strong_bit) & 1) * 170 + ((v >> weak_bit) & 1) * 85;
  };
  return primary(2, 5) << 16 | primary(1, 4) << 8 | primary(0, 3);
}

ShownPicture VisiblePicture() {
  const auto& d = Display().screen;
  ShownPicture pic;
  pic.version = d.shown_version;
  for (int i = 0; i < 16; ++i) pic.rgb[i] = PaletteRgb(d.mode, d.palette[i]);
  // The pixel pointer refers to the page's own storage and is not a copy, so it goes stale once
  // SetScreenMode replaces the pages.
  if (d.mode_set && d.mode != TextMode) {
    const Page& p = d.pages[d.visible_page];
    pic.pixels = p.pixels.data();
    pic.width = p.width;
    pic.height = p.height;
  }
  return pic;
}

void SetScreenMode(ScreenMode mode, int active_page, int visible_page) {
  auto& d = Display().screen;
  if (active_page < 0 || active_page > LastPage(mode) || visible_page < 0 ||
      visible_page > LastPage(mode)) {
    IllegalFunctionCall();
  }
  // Asking for the present setup again changes nothing, not even the colours.
  if (d.mode_set && d.mode == mode && d.active_page == active_page &&
      d.visible_page == visible_page) {
    return;
  }
  d.text_colour = d.draw.draw_colour = mode == TextMode ? 7 : 15;
  const bool new_mode = !d.mode_set || d.mode != mode;
  d.mode_set = true;
  d.mode = mode;
  d.active_page = active_page;
  d.visible_page = visible_page;
  // Switching pages within a mode keeps pixels, palette, cursors and pen; just the two colours
  // above are reset.
  if (new_mode) {
    const int w = mode == TextMode ? 0 : 640;
    const int h = mode == Mode640x480 ? 480 : (mode == TextMode ? 0 : 350);
    d.pages[0] = Page(w, h);
    d.pages[1] = mode == Mode640x350 ? Page(w, h) : Page();
    LoadDefaultPalette(d);
    d.cursors = {};
    // Reads the mode, the active page and its size, so it must follow their assignment.
    ResetDrawState();
  }
  ++d.shown_version;
  TraceEvent("mode " + std::string(ModeName(mode)) + " " + std::to_string(active_page) + " " +
             std::to_string(visible_page));
}

void ClearScreen() {
  auto& d = Display().screen;
  Page& p = ActivePage();
  std::fill(p.pixels.begin(), p.pixels.end(), uint8_t{0});
  Cursor() = TextCursor{};
  ResetDrawState();
  d.draw.draw_colour = d.text_colour;
  TouchActivePage();
  if (Tracing()) TraceEvent("cls " + std::to_string(d.active_page));
}

// Pages store colour numbers, so a new value recolours what is already drawn.
void SetPalette(int colour_number, long long value) {
  auto& d = Display().screen;
  if (colour_number < 0 || colour_number > 15 || value < 0) IllegalFunctionCall();
  // In the 480-line mode each of three bytes may hold 0..63, so 256 (green 1) is accepted there
  // but refused elsewhere, and 64 is refused in both.
  if (d.mode == Mode640x480 ? (value & ~0x3F3F3FLL) != 0 : value > 63) IllegalFunctionCall();
  d.palette[colour_number] = static_cast<uint32_t>(value);
  ++d.shown_version;
  TraceEvent("palette " + std::to_string(colour_number) + " " + std::to_string(value));
}

void ResetPalette() {
  auto& d = Display().screen;
  LoadDefaultPalette(d);
  ++d.shown_version;
  TraceEvent("palette reset");
}

void SetTextColour(int colour) {
  if (colour < 0 || colour > 15) IllegalFunctionCall();
  Display().screen.text_colour = colour;
}

void LocateCursor(int row, int column) {
  const auto& d = Display().screen;
  if (row < 1 || row > TextRows(d.mode) || column < 1 || column > 80) IllegalFunctionCall();
  Cursor() = TextCursor{row, column};
}

void PrintText(std::string_view text, bool line_break) {
  auto& d = Display().screen;
  auto& c = Cursor();
  // Text too long for the rest of the row starts on a fresh one: at column 71 ten characters fit
  // and eleven move down. At column 1 a break would gain nothing, so long text wraps as it goes.
  if (static_cast<int>(text.size()) > 81 - c.column && c.column != 1) LineBreak();
  bool first = true;
  for (unsigned char ch : text) {
    // Column 81 means the row is full with its break still pending. Filling column 80 therefore
    // doesn't scroll by itself, and a requested line break then advances one row, not two.
    if (c.column == 81) LineBreak();
    // Traced after any wrap, so the event gives the cell where the first character really lands.
    if (first && Tracing()) {
      TraceEvent("print " + std::to_string(c.row) + " " + std::to_string(c.column) + " " +
                 QuoteText(text));
    }
    first = false;
    if (d.mode != TextMode) DrawGlyph(ch, c.row, c.column);
    ++c.column;
  }
  if (!text.empty()) TouchActivePage();
  if (line_break) LineBreak();
}

void CopyPage(int source_page, int destination_page) {
  auto& d = Display().screen;
  CheckPage(source_page);
  CheckPage(destination_page);
  if (source_page != destination_page) {
    d.pages[destination_page].pixels = d.pages[source_page].pixels;
  }
  if (destination_page == d.visible_page) ++d.shown_version;
  // Every animation frame copies a page: build the event only when someone listens.
  if (Tracing()) {
    TraceEvent("copy " + std::to_string(source_page) + " " + std::to_string(destination_page));
  }
}

}  // namespace quafflin
