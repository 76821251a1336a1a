/*
 * Builds the stroke font's lookup table while compiling and hands out glyphs by character code.
 * Three small helpers turn cell offsets into primitives, and one function files each character's
 * list under its code, in the order written. That order reaches the screen: GPRINT draws a glyph's
 * primitives from first to last and leaves the pen on the second point of the last one. At run
 * time nothing is computed or changed; a lookup is one array index, and codes that were never
 * filled in give a glyph with count 0.
 */
#include "lettering/glyph_table.h"

#include <initializer_list>

namespace quafflin {
namespace {

// x must lie in 0 to 7 and y in 0 to 13, since GPRINT uses them as indexes into its column and row
// arrays of kGlyphCellWidth and kGlyphCellHeight entries; the same holds for lines and pixels. The
// parameters are int so that the table can use plain numbers, and the casts are needed because
// braces refuse to narrow an int variable to int8_t.
constexpr GlyphPrimitive Bar(int x1, int y1, int x2, int y2) {
  return {GlyphKind::kBar, static_cast<int8_t>(x1), static_cast<int8_t>(y1),
          static_cast<int8_t>(x2), static_cast<int8_t>(y2)};
}
// Takes its points in drawing direction, which matters when the line ends a glyph: the pen stays
// at (x2, y2). Equal points give a single dot, as in Line(5, 3, 5, 3) of the "$".
constexpr GlyphPrimitive Line(int x1, int y1, int x2, int y2) {
  return {GlyphKind::kLine, static_cast<int8_t>(x1), static_cast<int8_t>(y1),
          static_cast<int8_t>(x2), static_cast<int8_t>(y2)};
}
// Stores the point twice. GPRINT draws a pixel from the first point but takes the pen position
// from the second for every kind, so a second point left at 0, 0 would put the pen in the cell's
// corner.
constexpr GlyphPrimitive Px(int x, int y) {
  return {GlyphKind::kPixel, static_cast<int8_t>(x), static_cast<int8_t>(y),
          static_cast<int8_t>(x), static_cast<int8_t>(y)};
}

using GlyphTable = std::array<StrokeGlyph, 256>;

// Evaluated while compiling: a character given twice, or a glyph longer than the room for
// it, stops the build.
constexpr void Set(GlyphTable& table, char c, std::initializer_list<GlyphPrimitive> primitives) {
  // Where char is signed, a code above 127 would be a negative index without this cast.
  StrokeGlyph& glyph = table[static_cast<unsigned char>(c)];
  // A count of 0 doubles as the mark of a character not yet given, so an entry set with an empty
  // list still looks free to a later call.
  if (glyph.count != 0) throw "a character with two glyphs";
  // Must come before the copy, which has no bound of its own. "$" and "&" both fill all 11 places;
  // a longer glyph needs a larger kMaxGlyphPrimitives, and each extra place costs a 5-byte
  // primitive in all 256 entries, 1280 bytes.
  if (primitives.size() > kMaxGlyphPrimitives) throw "a glyph too long";
  // count is the next free place during the copy and the glyph's length after it.
  for (const GlyphPrimitive& p : primitives) glyph.primitives[glyph.count++] = p;
}

// The calls may stand in any order, because each finds its entry by the character itself; only the
// order within one list matters.
constexpr GlyphTable MakeGlyphTable() {
  // The empty braces start every entry at count 0, which is what makes the space and "~", given no
  // list below, advance without drawing.
  GlyphTable table{};
  Set(table, '!', {Bar(3, 2, 4, 7), Bar(2, 3, 5, 5), Bar(3, 9, 4, 10)});
  Set(table, '"', {Bar(1, 1, 2, 3), Bar(5, 1, 6, 3), Px(2, 4), Px(5, 4)});
  Set(table, '#', {Bar(1, 2, 2, 10), Bar(4, 2, 5, 10), Line(0, 4, 6, 4), Line(0, 8, 6, 8)});
  Set(table, '$', {Bar(3, 0, 4, 2), Line(1, 2, 5, 2), Line(5, 3, 5, 3), Px(6, 4), Bar(0, 3, 1, 5),
                   Line(1, 6, 5, 6), Bar(5, 7, 6, 9), Px(0, 8), Line(0, 9, 1, 9),
                   Line(1, 10, 5, 10), Bar(3, 11, 4, 12)});
  // The two diagonals run at 45 degrees side by side: the first goes 6 columns left and 6 rows
  // down, the second 5 and 5, together making a stroke two pixels wide. Other slanted glyphs use
  // the same pairing.
  Set(table, '%', {Bar(0, 4, 1, 5), Line(6, 4, 0, 10), Line(6, 5, 1, 10), Bar(5, 9, 6, 10)});
  Set(table, '&', {Line(2, 2, 4, 2), Bar(1, 3, 2, 4), Bar(4, 3, 5, 4), Line(2, 5, 4, 5),
                   Line(1, 6, 3, 6), Line(5, 6, 6, 6), Bar(0, 7, 1, 9), Px(3, 7), Bar(4, 7, 5, 9),
                   Line(1, 10, 3, 10), Line(5, 10, 6, 10)});
  Set(table, '\'', {Bar(2, 1, 3, 3), Line(1, 4, 2, 4)});
  // The bracket pairs are mirror images about the middle of the 8-pixel cell, column x becoming 7
  // - x: the upright in columns 2 and 3 here stands in columns 4 and 5 of ")". A change to one
  // side needs the same change to its partner, and so for "<", "[" and "{".
  Set(table, '(', {Line(4, 2, 5, 2), Line(3, 3, 4, 3), Bar(2, 4, 3, 8), Line(3, 9, 4, 9),
                   Line(4, 10, 5, 10)});
  Set(table, ')', {Line(2, 2, 3, 2), Line(3, 3, 4, 3), Bar(4, 4, 5, 8), Line(3, 9, 4, 9),
                   Line(2, 10, 3, 10)});
  // The middle line reaches column 7, so neighbouring asterisks touch. Apart from "_", the other
  // glyphs end at column 6 or before, which keeps a gap between letters.
  Set(table, '*', {Line(1, 4, 2, 4), Line(5, 4, 6, 4), Bar(2, 5, 5, 7), Line(0, 6, 7, 6),
                   Line(1, 8, 2, 8), Line(5, 8, 6, 8)});
  Set(table, '+', {Bar(3, 4, 4, 8), Line(1, 6, 6, 6)});
  Set(table, ',', {Bar(3, 8, 4, 10), Line(2, 11, 3, 11)});
  // With the cell at (100, 50) this fills pixels 100 to 106 on row 56; pixel 107 stays blank and
  // the next cell begins at 108.
  Set(table, '-', {Line(0, 6, 6, 6)});
  Set(table, '.', {Bar(3, 9, 4, 10)});
  Set(table, '/', {Line(0, 8, 6, 2), Line(0, 9, 6, 3)});
  // The two short diagonals inside the ring tell the zero from the capital "O".
  Set(table, '0', {Line(1, 2, 5, 2), Bar(0, 3, 1, 9), Bar(5, 3, 6, 9), Line(1, 10, 5, 10),
                   Line(2, 6, 4, 4), Line(2, 7, 4, 5)});
  Set(table, '1', {Bar(3, 2, 4, 10), Line(2, 3, 2, 4), Px(1, 4), Line(1, 10, 6, 10)});
  Set(table, '2', {Line(1, 2, 5, 2), Line(0, 3, 1, 3), Bar(5, 3, 6, 4), Line(4, 5, 0, 9),
                   Line(5, 5, 1, 9), Line(5, 9, 6, 9), Line(0, 10, 6, 10)});
  Set(table, '3', {Line(1, 2, 5, 2), Line(0, 3, 1, 3), Bar(5, 3, 6, 5), Line(2, 6, 5, 6),
                   Bar(5, 7, 6, 9), Line(0, 9, 1, 9), Line(1, 10, 5, 10)});
  Set(table, '4', {Line(4, 2, 0, 6), Line(5, 2, 1, 6), Px(5, 3), Bar(4, 4, 5, 6), Line(0, 7, 6, 7),
                   Bar(4, 8, 5, 9), Line(3, 10, 6, 10)});
  Set(table, '5', {Line(0, 2, 6, 2), Bar(0, 3, 1, 4), Line(0, 5, 5, 5), Line(4, 6, 6, 6),
                   Bar(5, 7, 6, 9), Line(0, 9, 1, 9), Line(1, 10, 5, 10)});
  Set(table, '6', {Line(2, 2, 4, 2), Line(1, 3, 2, 3), Bar(0, 4, 1, 9), Line(2, 6, 5, 6),
                   Bar(5, 7, 6, 9), Line(1, 10, 5, 10)});
  Set(table, '7', {Line(0, 2, 6, 2), Line(0, 3, 1, 3), Line(5, 3, 6, 3), Line(5, 4, 3, 6),
                   Line(6, 4, 4, 6), Bar(2, 7, 3, 10)});
  Set(table, '8', {Line(1, 2, 5, 2), Bar(0, 3, 1, 5), Bar(5, 3, 6, 5), Line(1, 6, 5, 6),
                   Bar(0, 7, 1, 9), Bar(5, 7, 6, 9), Line(1, 10, 5, 10)});
  Set(table, '9', {Line(1, 2, 5, 2), Bar(0, 3, 1, 5), Bar(5, 3, 6, 8), Line(1, 6, 4, 6),
                   Line(4, 9, 5, 9), Line(1, 10, 4, 10)});
  Set(table, ':', {Bar(3, 3, 4, 4), Bar(3, 8, 4, 9)});
  // The colon's two dots plus a two-pixel tail on row 10; moving the colon's dots means moving
  // these as well.
  Set(table, ';', {Bar(3, 3, 4, 4), Bar(3, 8, 4, 9), Line(2, 10, 3, 10)});
  Set(table, '<', {Line(5, 2, 1, 6), Line(6, 2, 2, 6), Line(2, 7, 5, 10), Line(3, 7, 6, 10)});
  Set(table, '=', {Line(0, 5, 6, 5), Line(0, 8, 6, 8)});
  Set(table, '>', {Line(1, 2, 5, 6), Line(2, 2, 6, 6), Line(4, 7, 1, 10), Line(5, 7, 2, 10)});
  Set(table, '?', {Bar(0, 3, 1, 4), Line(1, 2, 5, 2), Bar(5, 3, 6, 4), Line(4, 5, 5, 5),
                   Bar(3, 6, 4, 7), Bar(3, 9, 4, 10)});
  Set(table, '@', {Line(1, 2, 5, 2), Bar(0, 3, 1, 9), Bar(5, 3, 6, 7), Bar(3, 5, 4, 8),
                   Line(1, 10, 5, 10)});
  Set(table, 'A', {Px(3, 2), Line(2, 3, 4, 3), Line(1, 4, 2, 4), Line(4, 4, 5, 4), Bar(0, 5, 1, 10),
                   Bar(5, 5, 6, 10), Line(2, 7, 4, 7)});
  Set(table, 'B', {Line(0, 2, 5, 2), Bar(1, 3, 2, 9), Bar(5, 3, 6, 5), Bar(5, 7, 6, 9),
                   Line(3, 6, 5, 6), Line(0, 10, 5, 10)});
  Set(table, 'C', {Line(2, 2, 5, 2), Line(5, 3, 6, 3), Px(6, 4), Line(1, 3, 2, 3), Bar(0, 4, 1, 8),
                   Line(1, 9, 2, 9), Line(2, 10, 5, 10), Line(5, 9, 6, 9), Px(6, 8)});
  Set(table, 'D', {Line(0, 2, 4, 2), Line(4, 3, 5, 3), Bar(1, 3, 2, 9), Bar(5, 4, 6, 8),
                   Line(4, 9, 5, 9), Line(0, 10, 4, 10)});
  Set(table, 'E', {Line(0, 2, 6, 2), Line(5, 3, 6, 3), Px(6, 4), Bar(1, 3, 2, 9), Px(3, 6),
                   Line(4, 5, 4, 7), Line(0, 10, 6, 10), Line(5, 9, 6, 9), Px(6, 8)});
  // The stem starts on row 2 and so crosses the top line. Overlap within a glyph does no harm, as
  // GPRINT draws all its strokes in one colour.
  Set(table, 'F', {Line(0, 2, 6, 2), Line(5, 3, 6, 3), Px(6, 4), Bar(1, 2, 2, 9), Px(3, 6),
                   Line(4, 5, 4, 7), Line(0, 10, 3, 10)});
  Set(table, 'G', {Line(2, 2, 5, 2), Line(1, 3, 2, 3), Line(5, 3, 6, 3), Px(6, 4), Bar(0, 4, 1, 8),
                   Line(1, 9, 2, 9), Line(2, 10, 4, 10), Px(6, 10), Bar(5, 8, 6, 9),
                   Line(3, 7, 6, 7)});
  Set(table, 'H', {Bar(0, 2, 1, 10), Bar(5, 2, 6, 10), Line(2, 6, 4, 6)});
  Set(table, 'I', {Line(2, 2, 5, 2), Bar(3, 3, 4, 9), Line(2, 10, 5, 10)});
  Set(table, 'J', {Line(3, 2, 6, 2), Bar(4, 3, 5, 9), Bar(0, 8, 1, 9), Line(1, 10, 4, 10)});
  Set(table, 'K', {Px(0, 2), Bar(1, 2, 2, 10), Px(0, 10), Line(3, 6, 4, 6), Bar(4, 4, 5, 5),
                   Bar(5, 2, 6, 3), Bar(4, 7, 5, 8), Bar(5, 9, 6, 10)});
  Set(table, 'L', {Line(0, 2, 3, 2), Bar(1, 3, 2, 9), Line(0, 10, 6, 10), Line(5, 9, 6, 9),
                   Px(6, 8)});
  // The middle is three upright runs, on rows 3 to 5, 4 to 6 and 3 to 5, forming a notch. "N" has
  // the same strokes but for the last, which sits two rows lower and turns the notch into a slope.
  Set(table, 'M', {Bar(0, 2, 1, 10), Bar(5, 2, 6, 10), Line(2, 3, 2, 5), Line(3, 4, 3, 6),
                   Line(4, 3, 4, 5)});
  Set(table, 'N', {Bar(0, 2, 1, 10), Bar(5, 2, 6, 10), Line(2, 3, 2, 5), Line(3, 4, 3, 6),
                   Line(4, 5, 4, 7)});
  Set(table, 'O', {Line(2, 2, 4, 2), Line(1, 3, 2, 3), Line(4, 3, 5, 3), Bar(0, 4, 1, 8),
                   Bar(5, 4, 6, 8), Line(1, 9, 2, 9), Line(4, 9, 5, 9), Line(2, 10, 4, 10)});
  Set(table, 'P', {Line(0, 2, 5, 2), Bar(1, 3, 2, 9), Line(0, 10, 3, 10), Bar(5, 3, 6, 5),
                   Line(3, 6, 5, 6)});
  Set(table, 'Q', {Line(1, 2, 5, 2), Bar(0, 3, 1, 8), Bar(5, 3, 6, 8), Line(1, 9, 5, 9), Px(3, 7),
                   Line(3, 8, 4, 8), Line(4, 10, 5, 10), Line(4, 11, 6, 11)});
  Set(table, 'R', {Line(0, 2, 5, 2), Bar(1, 3, 2, 10), Px(0, 10), Bar(5, 3, 6, 5), Line(3, 6, 5, 6),
                   Line(4, 7, 5, 7), Bar(5, 8, 6, 10)});
  Set(table, 'S', {Line(1, 2, 5, 2), Bar(5, 3, 6, 4), Bar(0, 3, 1, 4), Line(1, 5, 2, 5),
                   Line(2, 6, 4, 6), Line(4, 7, 5, 7), Bar(5, 8, 6, 9), Bar(0, 8, 1, 9),
                   Line(1, 10, 5, 10)});
  Set(table, 'T', {Bar(1, 2, 6, 3), Px(1, 4), Px(6, 4), Bar(3, 4, 4, 9), Line(2, 10, 5, 10)});
  Set(table, 'U', {Bar(0, 2, 1, 9), Bar(5, 2, 6, 9), Line(1, 10, 5, 10)});
  Set(table, 'V', {Bar(0, 2, 1, 7), Bar(5, 2, 6, 7), Line(1, 8, 2, 8), Line(4, 8, 5, 8),
                   Line(2, 9, 4, 9), Px(3, 10)});
  // Ends with a pixel halfway up, so text ending in "W" leaves the pen at offset (4, 8), not on
  // the baseline.
  Set(table, 'W', {Bar(0, 2, 1, 8), Bar(5, 2, 6, 8), Line(3, 6, 3, 9), Bar(1, 9, 2, 10),
                   Bar(4, 9, 5, 10), Px(2, 8), Px(4, 8)});
  Set(table, 'X', {Bar(0, 2, 1, 3), Bar(5, 2, 6, 3), Line(1, 4, 2, 4), Line(4, 4, 5, 4),
                   Bar(2, 5, 4, 7), Line(1, 8, 2, 8), Line(4, 8, 5, 8), Bar(0, 9, 1, 10),
                   Bar(5, 9, 6, 10)});
  Set(table, 'Y', {Bar(1, 2, 2, 5), Bar(5, 2, 6, 5), Line(2, 6, 5, 6), Bar(3, 7, 4, 9),
                   Line(2, 10, 5, 10)});
  Set(table, 'Z', {Line(0, 2, 6, 2), Line(0, 3, 1, 3), Px(0, 4), Line(5, 3, 1, 7), Line(6, 3, 2, 7),
                   Bar(0, 8, 1, 10), Line(2, 10, 6, 10), Line(5, 9, 6, 9), Px(6, 8)});
  Set(table, '[', {Bar(2, 2, 3, 10), Line(4, 2, 5, 2), Line(4, 10, 5, 10)});
  // One backslash, escaped for C++. Three parallel diagonals start on rows 2, 3 and 4, each going
  // 6 columns right and 6 rows down.
  Set(table, '\\', {Line(0, 2, 6, 8), Line(0, 3, 6, 9), Line(0, 4, 6, 10)});
  Set(table, ']', {Line(2, 2, 3, 2), Bar(4, 2, 5, 10), Line(2, 10, 3, 10)});
  Set(table, '^', {Line(0, 3, 3, 0), Line(1, 3, 3, 1), Line(4, 1, 6, 3), Line(4, 2, 5, 3)});
  // Spans all 8 columns, the width of one advance, so a run of underscores on one text line joins
  // into an unbroken rule.
  Set(table, '_', {Line(0, 12, 7, 12)});
  Set(table, '`', {Bar(2, 0, 3, 1), Line(3, 2, 4, 2)});
  Set(table, 'a', {Line(1, 5, 4, 5), Bar(4, 6, 5, 9), Line(5, 10, 6, 10), Line(1, 7, 3, 7),
                   Bar(0, 8, 1, 9), Line(1, 10, 3, 10)});
  Set(table, 'b', {Px(0, 2), Bar(1, 2, 2, 9), Line(0, 10, 1, 10), Line(3, 5, 4, 5),
                   Line(4, 6, 5, 6), Bar(5, 7, 6, 9), Line(3, 10, 5, 10)});
  Set(table, 'c', {Line(1, 5, 5, 5), Bar(0, 6, 1, 9), Line(5, 6, 6, 6), Line(1, 10, 5, 10),
                   Line(5, 9, 6, 9)});
  Set(table, 'd', {Px(3, 2), Bar(4, 2, 5, 9), Line(2, 5, 3, 5), Line(1, 6, 2, 6), Bar(0, 7, 1, 9),
                   Line(1, 10, 3, 10), Line(5, 10, 6, 10)});
  Set(table, 'e', {Line(1, 5, 5, 5), Bar(0, 6, 1, 9), Bar(5, 6, 6, 7), Line(2, 7, 4, 7),
                   Line(1, 10, 5, 10), Line(5, 9, 6, 9)});
  Set(table, 'f', {Line(2, 2, 4, 2), Line(4, 3, 5, 3), Px(5, 4), Bar(1, 3, 2, 9), Px(0, 6),
                   Px(3, 6), Line(0, 10, 3, 10)});
  // Bowl and stem are the same strokes as in "q"; the two part at the tail, which hooks left here
  // and runs right to column 6 there.
  Set(table, 'g', {Line(1, 5, 3, 5), Line(5, 5, 6, 5), Bar(0, 6, 1, 8), Bar(4, 6, 5, 11),
                   Line(1, 9, 3, 9), Line(0, 11, 1, 11), Line(1, 12, 4, 12)});
  Set(table, 'h', {Px(0, 2), Bar(1, 2, 2, 10), Px(0, 10), Px(3, 6), Line(4, 5, 5, 5),
                   Bar(5, 6, 6, 10)});
  Set(table, 'i', {Bar(3, 2, 4, 3), Px(2, 5), Bar(3, 5, 4, 9), Line(2, 10, 5, 10)});
  Set(table, 'j', {Bar(5, 1, 6, 2), Px(4, 4), Bar(5, 4, 6, 11), Bar(1, 10, 2, 11),
                   Line(2, 12, 5, 12)});
  Set(table, 'k', {Line(0, 2, 2, 2), Bar(1, 3, 2, 9), Line(0, 10, 2, 10), Line(3, 7, 5, 5),
                   Line(4, 7, 6, 5), Line(4, 8, 5, 8), Bar(5, 9, 6, 10)});
  Set(table, 'l', {Px(2, 2), Bar(3, 2, 4, 9), Line(2, 10, 5, 10)});
  Set(table, 'm', {Bar(0, 5, 1, 10), Line(2, 5, 2, 6), Line(3, 6, 3, 10), Line(4, 5, 4, 5),
                   Px(5, 5), Bar(5, 6, 6, 10)});
  Set(table, 'n', {Line(0, 5, 1, 5), Bar(1, 6, 2, 10), Line(3, 5, 5, 5), Bar(5, 6, 6, 10)});
  Set(table, 'o', {Line(1, 5, 5, 5), Bar(0, 6, 1, 9), Bar(5, 6, 6, 9), Line(1, 10, 5, 10)});
  Set(table, 'p', {Line(0, 5, 1, 5), Line(3, 5, 5, 5), Bar(1, 6, 2, 11), Line(0, 12, 3, 12),
                   Line(3, 9, 5, 9), Bar(5, 6, 6, 8)});
  Set(table, 'q', {Line(1, 5, 3, 5), Line(5, 5, 6, 5), Bar(0, 6, 1, 8), Bar(4, 6, 5, 11),
                   Line(1, 9, 3, 9), Line(3, 12, 6, 12)});
  Set(table, 'r', {Line(0, 5, 1, 5), Line(3, 5, 5, 5), Line(1, 6, 3, 6), Line(5, 6, 6, 6),
                   Bar(1, 7, 2, 9), Px(6, 7), Line(0, 10, 3, 10)});
  Set(table, 's', {Line(1, 5, 5, 5), Line(5, 6, 6, 6), Line(0, 6, 1, 6), Line(1, 7, 3, 7),
                   Line(3, 8, 5, 8), Line(5, 9, 6, 9), Line(0, 9, 1, 9), Line(1, 10, 5, 10)});
  Set(table, 't', {Px(3, 2), Line(0, 5, 5, 5), Bar(2, 3, 3, 4), Bar(2, 6, 3, 9), Line(5, 9, 6, 9),
                   Line(3, 10, 5, 10)});
  Set(table, 'u', {Bar(0, 5, 1, 9), Bar(4, 5, 5, 9), Line(1, 10, 3, 10), Line(5, 10, 6, 10)});
  Set(table, 'v', {Bar(1, 5, 2, 8), Bar(5, 5, 6, 8), Line(2, 9, 5, 9), Line(3, 10, 4, 10)});
  Set(table, 'w', {Bar(0, 5, 1, 9), Bar(5, 5, 6, 9), Line(3, 7, 3, 9), Bar(1, 9, 2, 10),
                   Bar(4, 9, 5, 10), Px(2, 8), Px(4, 8)});
  Set(table, 'x', {Line(0, 5, 1, 5), Line(5, 5, 6, 5), Line(1, 6, 2, 6), Line(4, 6, 5, 6),
                   Bar(2, 7, 4, 8), Line(1, 9, 2, 9), Line(4, 9, 5, 9), Line(0, 10, 1, 10),
                   Line(5, 10, 6, 10)});
  Set(table, 'y', {Bar(0, 5, 1, 8), Bar(5, 5, 6, 10), Line(1, 9, 4, 9), Line(4, 11, 5, 11),
                   Line(0, 12, 4, 12)});
  Set(table, 'z', {Bar(0, 5, 1, 6), Line(2, 5, 4, 5), Line(5, 5, 0, 10), Line(6, 5, 1, 10),
                   Line(2, 10, 4, 10), Bar(5, 9, 6, 10)});
  Set(table, '{', {Line(4, 2, 6, 2), Bar(3, 3, 4, 5), Line(1, 6, 3, 6), Bar(3, 7, 4, 9),
                   Line(4, 10, 6, 10)});
  // Row 6 is left empty between the two bars, which sets it apart from an unbroken stem such as
  // that of "l".
  Set(table, '|', {Bar(3, 2, 4, 5), Bar(3, 7, 4, 10)});
  Set(table, '}', {Line(1, 2, 3, 2), Bar(3, 3, 4, 5), Line(4, 6, 6, 6), Bar(3, 7, 4, 9),
                   Line(1, 10, 3, 10)});
  return table;
}

// constexpr here is what forces the table to be worked out by the compiler: MakeGlyphTable may
// also run at run time, where the throws in Set would no longer stop the build. It also means the
// glyphs are in place before any run-time initialiser can ask for one.
constexpr GlyphTable kGlyphTable = MakeGlyphTable();

}  // namespace

// Needs no range check, since an unsigned char runs from 0 to 255 and the table has 256 entries; a
// smaller table would need one. The reference stays valid for the whole run. Callers holding a
// plain char should cast it as GPRINT does.
const StrokeGlyph& StrokeGlyphOf(unsigned char code) { return kGlyphTable[code]; }

}  // namespace quafflin
