// The generated code page 437 tables: shapes that only come out right when every position is
// mapped to the PC's own glyph and every glyph is placed on the one cell grid.
#include "display/glyphs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace quafflin {
namespace {

struct CellSize {
  const char* name;
  int rows;
  int last_capital_row;  // the row capitals and digits stand on
  std::span<const uint8_t> (*glyph)(int code);
};

void PrintTo(const CellSize& size, std::ostream* out) { *out << size.name; }

std::span<const uint8_t> Glyph8x14(int code) { return kGlyphs8x14[code]; }
std::span<const uint8_t> Glyph8x16(int code) { return kGlyphs8x16[code]; }

const CellSize kCellSizes[] = {
    {"8x14", 14, 10, Glyph8x14},
    {"8x16", 16, 11, Glyph8x16},
};

std::string Art(std::span<const uint8_t> glyph) {
  std::string art = "\n";
  for (uint8_t row : glyph) {
    for (int column = 0; column < 8; ++column) art += (row & (0x80 >> column)) ? '#' : '.';
    art += '\n';
  }
  return art;
}

bool Pixel(uint8_t row, int column) { return row & (0x80 >> column); }

// The runs of set pixels in one row, as (first column, width).
std::vector<std::pair<int, int>> Runs(uint8_t row) {
  std::vector<std::pair<int, int>> runs;
  for (int column = 0; column < 8; ++column) {
    if (!Pixel(row, column)) continue;
    int width = 0;
    while (column + width < 8 && Pixel(row, column + width)) ++width;
    runs.push_back({column, width});
    column += width;
  }
  return runs;
}

class GlyphsTest : public testing::TestWithParam<CellSize> {
 protected:
  std::span<const uint8_t> Glyph(int code) const { return GetParam().glyph(code); }
  int Rows() const { return GetParam().rows; }
};

TEST_P(GlyphsTest, OnlyTheThreeBlanksAreBlankOrAlike) {
  // A position mapped to a missing or wrong character shows up as a blank or as a copy of
  // another glyph; the PC's set has neither apart from its three blanks.
  std::map<std::vector<uint8_t>, int> seen;
  for (int code = 0; code < 256; ++code) {
    const std::span<const uint8_t> g = Glyph(code);
    const bool blank = std::all_of(g.begin(), g.end(), [](uint8_t row) { return row == 0; });
    const bool should_be_blank = code == 0x00 || code == 0x20 || code == 0xFF;
    EXPECT_EQ(blank, should_be_blank) << "code " << code << Art(g);
    if (blank) continue;
    auto [it, fresh] = seen.emplace(std::vector<uint8_t>(g.begin(), g.end()), code);
    EXPECT_TRUE(fresh) << "code " << code << " repeats code " << it->second << Art(g);
  }
}

TEST_P(GlyphsTest, CapitalALooksLikeAnA) {
  const std::span<const uint8_t> a = Glyph('A');
  int apex = -1;
  int crossbar = -1;
  int bottom = -1;
  for (int r = 0; r < Rows(); ++r) {
    if (!a[r]) continue;
    if (apex < 0) apex = r;
    bottom = r;
    if (a[r] == 0xFE) crossbar = r;  // one run over columns 0..6
    // Mirror-symmetric about column 3, column 7 left as the gap to the next cell.
    for (int column = 0; column < 7; ++column)
      EXPECT_EQ(Pixel(a[r], column), Pixel(a[r], 6 - column)) << "row " << r << Art(a);
    EXPECT_FALSE(Pixel(a[r], 7)) << "row " << r << Art(a);
  }
  ASSERT_GE(apex, 0) << Art(a);
  EXPECT_EQ(a[apex], 0x10) << "a single-pixel apex" << Art(a);
  EXPECT_GT(crossbar, apex + 2) << "a crossbar below the apex" << Art(a);
  EXPECT_LT(crossbar, bottom) << "legs below the crossbar" << Art(a);
  EXPECT_EQ(Runs(a[bottom]).size(), 2u) << "two legs" << Art(a);
  EXPECT_EQ(bottom, GetParam().last_capital_row) << Art(a);
}

TEST_P(GlyphsTest, CapitalsAndDigitsShareOneBaselineAndHeight) {
  // Glyphs placed by their own bounding boxes instead of the font's baseline would wander.
  std::string text = "0123456789ABCDEFGHIJKLMNOPRSTUVWXYZ";  // Q's tail hangs below
  for (char c : text) {
    const std::span<const uint8_t> g = Glyph(static_cast<unsigned char>(c));
    int top = -1;
    int bottom = -1;
    for (int r = 0; r < Rows(); ++r) {
      if (!g[r]) continue;
      if (top < 0) top = r;
      bottom = r;
    }
    EXPECT_EQ(top, 2) << c << Art(g);
    EXPECT_EQ(bottom, GetParam().last_capital_row) << c << Art(g);
  }
  for (char c : std::string("gjpqy")) {
    const std::span<const uint8_t> g = Glyph(static_cast<unsigned char>(c));
    bool below = false;
    for (int r = GetParam().last_capital_row + 1; r < Rows(); ++r) below |= g[r] != 0;
    EXPECT_TRUE(below) << c << " has a descender" << Art(g);
  }
}

TEST_P(GlyphsTest, SingleLineBoxPiecesJoinTheirNeighbours) {
  // The horizontal line lies on one row across the whole cell and the vertical line runs
  // through every row, so the pieces join the cells beside, above and below them.
  const std::span<const uint8_t> horizontal = Glyph(0xC4);
  int line_row = -1;
  for (int r = 0; r < Rows(); ++r) {
    if (horizontal[r] == 0xFF) {
      EXPECT_EQ(line_row, -1) << Art(horizontal);
      line_row = r;
    } else {
      EXPECT_EQ(horizontal[r], 0) << Art(horizontal);
    }
  }
  ASSERT_GE(line_row, 0) << Art(horizontal);
  const std::span<const uint8_t> vertical = Glyph(0xB3);
  const uint8_t stroke = vertical[0];
  EXPECT_EQ(std::popcount(stroke), 2) << Art(vertical);
  EXPECT_EQ(Runs(stroke).size(), 1u) << Art(vertical);
  for (int r = 0; r < Rows(); ++r) EXPECT_EQ(vertical[r], stroke) << "row " << r << Art(vertical);

  struct Piece {
    int code;
    bool left, right, up, down;
  };
  const Piece kPieces[] = {
      {0xC4, true, true, false, false}, {0xB3, false, false, true, true},
      {0xC5, true, true, true, true},   {0xDA, false, true, false, true},
      {0xBF, true, false, false, true}, {0xC0, false, true, true, false},
      {0xD9, true, false, true, false}, {0xC3, false, true, true, true},
      {0xB4, true, false, true, true},  {0xC2, true, true, false, true},
      {0xC1, true, true, true, false},
  };
  for (const Piece& p : kPieces) {
    const std::span<const uint8_t> g = Glyph(p.code);
    SCOPED_TRACE(testing::Message() << "code " << p.code << Art(g));
    EXPECT_EQ(g[0], p.up ? stroke : 0);
    EXPECT_EQ(g[Rows() - 1], p.down ? stroke : 0);
    for (int r = 0; r < Rows(); ++r) {
      EXPECT_EQ(Pixel(g[r], 0), p.left && r == line_row) << "row " << r;
      EXPECT_EQ(Pixel(g[r], 7), p.right && r == line_row) << "row " << r;
    }
  }
}

TEST_P(GlyphsTest, BlocksFillExactlyTheirPartOfTheCell) {
  const std::span<const uint8_t> full = Glyph(0xDB);
  const std::span<const uint8_t> lower = Glyph(0xDC);
  const std::span<const uint8_t> left = Glyph(0xDD);
  const std::span<const uint8_t> right = Glyph(0xDE);
  const std::span<const uint8_t> upper = Glyph(0xDF);
  // The halves meet at the middle; the VGA's lower half is the taller by one row.
  int split = 0;
  while (split < Rows() && upper[split] == 0xFF) ++split;
  EXPECT_TRUE(split == Rows() / 2 || split == Rows() / 2 - 1) << Art(upper);
  for (int r = 0; r < Rows(); ++r) {
    EXPECT_EQ(full[r], 0xFF) << "row " << r << Art(full);
    EXPECT_EQ(upper[r], r < split ? 0xFF : 0x00) << "row " << r << Art(upper);
    EXPECT_EQ(lower[r], r < split ? 0x00 : 0xFF) << "row " << r << Art(lower);
    EXPECT_EQ(left[r], 0xF0) << "row " << r << Art(left);
    EXPECT_EQ(right[r], 0x0F) << "row " << r << Art(right);
  }
}

TEST_P(GlyphsTest, MenuMarkerIsATrianglePointingRight) {
  // Each drawn row is one run from the same left column; the runs grow to a single widest
  // row, the tip, and shrink again, with no gaps between the rows.
  const std::span<const uint8_t> g = Glyph(0x10);
  std::vector<int> widths;
  int left = -1;
  int first_row = -1;
  int last_row = -1;
  for (int r = 0; r < Rows(); ++r) {
    if (!g[r]) continue;
    const auto runs = Runs(g[r]);
    ASSERT_EQ(runs.size(), 1u) << "row " << r << Art(g);
    if (left < 0) left = runs[0].first;
    EXPECT_EQ(runs[0].first, left) << "row " << r << Art(g);
    if (first_row < 0) first_row = r;
    last_row = r;
    widths.push_back(runs[0].second);
  }
  ASSERT_EQ(static_cast<int>(widths.size()), last_row - first_row + 1) << Art(g);
  const size_t tip = std::max_element(widths.begin(), widths.end()) - widths.begin();
  ASSERT_GT(tip, 0u) << Art(g);
  ASSERT_LT(tip, widths.size() - 1) << Art(g);
  for (size_t i = 1; i < widths.size(); ++i) {
    if (i <= tip) {
      EXPECT_GT(widths[i], widths[i - 1]) << "row " << first_row + i << Art(g);
    } else {
      EXPECT_LT(widths[i], widths[i - 1]) << "row " << first_row + i << Art(g);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothCellSizes, GlyphsTest, testing::ValuesIn(kCellSizes),
                         [](const testing::TestParamInfo<CellSize>& info) {
                           return std::string("Cell") + info.param.name;
                         });

}  // namespace
}  // namespace quafflin
