#pragma once
// Helpers for the drawing tests. Pages as text: small pages written as rows of characters,
// and regions of a page printed the same way in failure messages ('.' is colour 0, '#' colour
// 15, the hex digits 1..e the other colours). And the message of the program's error a call
// raises.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "display/errors.h"
#include "display/page.h"
#include "display/raster.h"

namespace quafflin {

inline char ArtChar(int colour) {
  if (colour == 0) return '.';
  if (colour == 15) return '#';
  return "0123456789abcdef"[colour & 15];
}

inline int ArtColour(char c) {
  if (c == '.') return 0;
  if (c == '#') return 15;
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  ADD_FAILURE() << "no colour for '" << c << "'";
  return 0;
}

inline Page PageFromArt(std::initializer_list<std::string_view> rows) {
  Page page(static_cast<int>(rows.begin()->size()), static_cast<int>(rows.size()));
  int y = 0;
  for (std::string_view row : rows) {
    for (int x = 0; x < page.width; ++x) page.At(x, y) = static_cast<uint8_t>(ArtColour(row[x]));
    ++y;
  }
  return page;
}

// Rows x0..x1 by y0..y1 (clipped to the page), each line ending in a newline.
inline std::string PageArt(const Page& page, int x0, int y0, int x1, int y1) {
  std::string out;
  for (int y = std::max(y0, 0); y <= std::min(y1, page.height - 1); ++y) {
    for (int x = std::max(x0, 0); x <= std::min(x1, page.width - 1); ++x) {
      out += ArtChar(page.At(x, y));
    }
    out += '\n';
  }
  return out;
}
inline std::string PageArt(const Page& page) {
  return PageArt(page, 0, 0, page.width - 1, page.height - 1);
}

inline std::string ArtOf(std::initializer_list<std::string_view> rows) {
  std::string out;
  for (std::string_view row : rows) {
    out += row;
    out += '\n';
  }
  return out;
}

// "Illegal function call", "Overflow", or "" when the call raised nothing.
inline std::string ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const ProgramError& e) {
    return e.what();
  }
  return "";
}

// The upright card back as its description gives it, drawn straight onto `page` from the
// corner (px, py): the white 70 x 120 outline, blue inside, and eight framed 20 x 20 squares in
// two columns and four rows, each holding a 10 x 10 square inset by 5 and a two-pixel dot.
inline void DrawDescribedCardBack(Page& page, int px, int py) {
  FillBox(page, px, py, px + 70, py + 120, 1);
  DrawBox(page, px, py, px + 70, py + 120, 15);
  for (int sx : {10, 40}) {
    for (int sy : {5, 35, 65, 95}) {
      DrawBox(page, px + sx, py + sy, px + sx + 20, py + sy + 20, 15);
      DrawBox(page, px + sx + 5, py + sy + 5, px + sx + 15, py + sy + 15, 15);
      DrawLine(page, px + sx + 10, py + sy + 10, px + sx + 11, py + sy + 10, 15);
    }
  }
}

}  // namespace quafflin
