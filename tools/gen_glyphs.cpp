// gen_glyphs: rasterises the PC's code page 437 glyphs from the outline copies of its EGA 8x14
// and VGA 8x16 ROM fonts into the tables of display/glyphs.h.
//
//   gen_glyphs <8x14 font.ttf> <8x16 font.ttf> <out.cpp>
//
// The outlines sit on a grid of whole pixels, so at the size where one grid step is one pixel
// monochrome rendering gives back the ROM's bits exactly. The tables are checked before anything
// is written; on any failure the output file is removed and the exit status is non-zero.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "machine/code_page_437.h"

using quafflin::kCp437High;
using quafflin::kCp437House;
using quafflin::kCp437Pictures;

namespace {

constexpr int kCellWidth = 8;
constexpr int kMaxRows = 16;

using Glyph = std::array<uint8_t, kMaxRows>;  // one byte per row, bit 7 leftmost
using GlyphTable = std::array<Glyph, 256>;

// The code points under which a font may keep each code page 437 position, best first.
// Control codes 0x01..0x1F and 0x7F show as the PC's pictures; fonts of this family also keep
// those pictures under the control code points themselves. Where the usual Unicode character
// for a Greek or mathematical position has been redrawn in these fonts, the ROM's own shape
// lives under a rarer code point, which therefore comes first.
std::vector<std::vector<char32_t>> CodePointCandidates() {
  std::vector<std::vector<char32_t>> c(256);
  c[0x00] = {0x0000, 0x0020};
  for (int i = 1; i < 32; ++i) c[i] = {kCp437Pictures[i], static_cast<char32_t>(i)};
  for (int i = 0x20; i < 0x7F; ++i) c[i] = {static_cast<char32_t>(i)};
  c[0x7F] = {kCp437House, 0x007F};

  for (int i = 0; i < 128; ++i) c[0x80 + i] = {kCp437High[i]};

  // The ROM's own shapes where the usual character has been redrawn.
  struct RomShape {
    int position;
    char32_t code_point;
  };
  static constexpr RomShape kRomShapes[] = {
      {0xE0, 0x0251}, {0xE2, 0x1D26}, {0xE3, 0x1D28}, {0xE4, 0x2211},
      {0xE5, 0x01A1}, {0xE7, 0x1D1B}, {0xE8, 0x0278}, {0xE9, 0x03F4},
      {0xEA, 0x2126}, {0xED, 0x2205}, {0xEE, 0x2208},
  };
  for (const RomShape& r : kRomShapes) c[r.position].insert(c[r.position].begin(), r.code_point);

  // Other names for the same shapes.
  c[0xE1].push_back(0x03B2);  // sharp s drawn as beta
  c[0xE6].push_back(0x03BC);  // micro sign / mu
  c[0xED].push_back(0x03D5);  // phi symbol
  c[0xFA].push_back(0x22C5);  // dot operator
  c[0xFF].push_back(0x0020);  // no-break space
  return c;
}

std::string Hex(unsigned value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
  return buffer;
}

std::string CodePointName(char32_t cp) { return "U+" + Hex(static_cast<unsigned>(cp), 4); }
std::string PositionName(int position) { return "0x" + Hex(static_cast<unsigned>(position), 2); }

// FreeType's own texts for its error codes (FT_Error_String is empty in most builds).
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {e, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, nullptr}};
const struct {
  int code;
  const char* text;
} kFreeTypeErrors[] =
#include FT_ERRORS_H

std::string FreeTypeError(FT_Error error) {
  for (const auto& e : kFreeTypeErrors)
    if (e.text && e.code == error) return e.text;
  return "FreeType error " + std::to_string(error);
}

struct FontTables {
  int rows = 0;
  GlyphTable glyphs{};
};

class Rasteriser {
 public:
  Rasteriser() {
    if (FT_Error e = FT_Init_FreeType(&library_)) {
      library_ = nullptr;
      error_ = "cannot start FreeType: " + FreeTypeError(e);
    }
  }
  ~Rasteriser() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }
  Rasteriser(const Rasteriser&) = delete;
  Rasteriser& operator=(const Rasteriser&) = delete;

  // Rasterises all 256 positions from the font at `path`, whose cell must be `rows` high.
  // Returns nothing and sets `error` on failure.
  std::optional<FontTables> Rasterise(const std::string& path, int rows, std::string* error) {
    if (!library_) return Fail(error, error_);
    if (face_) {
      FT_Done_Face(face_);
      face_ = nullptr;
    }
    path_ = path;
    if (FT_Error e = FT_New_Face(library_, path.c_str(), 0, &face_)) {
      face_ = nullptr;
      return Fail(error, "cannot open: " + FreeTypeError(e));
    }
    if (!FT_IS_SCALABLE(face_)) return Fail(error, "not an outline font");
    if (FT_Select_Charmap(face_, FT_ENCODING_UNICODE) != 0)
      return Fail(error, "has no Unicode character map");

    // The cell spans ascender to descender; one pixel is the grid step that divides it into
    // `rows`, and the em must be a whole number of such steps for the scale to be exact.
    const int cell_units = face_->ascender - face_->descender;
    const int em = face_->units_per_EM;
    if (cell_units <= 0 || cell_units % rows != 0 || em % (cell_units / rows) != 0) {
      return Fail(error, "ascender " + std::to_string(face_->ascender) + " and descender " +
                             std::to_string(face_->descender) + " (" + std::to_string(em) +
                             " units per em) do not make a cell of " + std::to_string(rows) +
                             " whole pixels");
    }
    units_per_pixel_ = cell_units / rows;
    if (face_->ascender % units_per_pixel_ != 0)
      return Fail(error, "the baseline does not lie on a pixel boundary");
    baseline_row_ = face_->ascender / units_per_pixel_;
    if (FT_Error e = FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(em / units_per_pixel_)))
      return Fail(error, "cannot set the pixel size: " + FreeTypeError(e));

    FontTables tables;
    tables.rows = rows;
    const auto candidates = CodePointCandidates();
    for (int position = 0; position < 256; ++position) {
      FT_UInt index = 0;
      char32_t used = 0;
      for (char32_t cp : candidates[position]) {
        index = FT_Get_Char_Index(face_, cp);
        if (index != 0) {
          used = cp;
          break;
        }
      }
      if (index == 0) {
        std::string tried;
        for (char32_t cp : candidates[position]) tried += " " + CodePointName(cp);
        return Fail(error, "has no glyph for " + PositionName(position) + " (tried" + tried + ")");
      }
      if (used != candidates[position].front()) {
        std::cerr << "gen_glyphs: note: " << path_ << ": " << PositionName(position) << " taken from "
                  << CodePointName(used) << "\n";
      }
      std::string why;
      if (!RenderGlyph(index, rows, &tables.glyphs[position], &why))
        return Fail(error, PositionName(position) + " (" + CodePointName(used) + "): " + why);
    }
    return tables;
  }

 private:
  std::nullopt_t Fail(std::string* error, const std::string& why) {
    *error = path_.empty() ? why : path_ + ": " + why;
    return std::nullopt;
  }

  bool RenderGlyph(FT_UInt index, int rows, Glyph* glyph, std::string* why) {
    // No hinting: the outlines are already on the grid, and hints could only move them off it.
    if (FT_Error e = FT_Load_Glyph(face_, index, FT_LOAD_NO_HINTING | FT_LOAD_TARGET_MONO)) {
      *why = "cannot load: " + FreeTypeError(e);
      return false;
    }
    FT_GlyphSlot slot = face_->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) {
      *why = "not an outline";
      return false;
    }
    if (slot->metrics.horiAdvance != kCellWidth * 64) {
      char advance[32];
      std::snprintf(advance, sizeof advance, "%g", slot->metrics.horiAdvance / 64.0);
      *why = std::string("advance is ") + advance + " pixels, not " + std::to_string(kCellWidth);
      return false;
    }
    // Only points on whole pixels rasterise to exactly the ROM's bits.
    const FT_Outline& outline = slot->outline;
    for (int i = 0; i < outline.n_points; ++i) {
      if (outline.points[i].x % 64 != 0 || outline.points[i].y % 64 != 0) {
        *why = "outline point off the pixel grid";
        return false;
      }
    }
    if (FT_Error e = FT_Render_Glyph(slot, FT_RENDER_MODE_MONO)) {
      *why = "cannot render: " + FreeTypeError(e);
      return false;
    }
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO && bitmap.rows > 0) {
      *why = "rendering is not monochrome";
      return false;
    }
    glyph->fill(0);
    for (unsigned y = 0; y < bitmap.rows; ++y) {
      const unsigned char* line =
          bitmap.pitch >= 0 ? bitmap.buffer + static_cast<size_t>(y) * bitmap.pitch
                            : bitmap.buffer + static_cast<size_t>(bitmap.rows - 1 - y) * -bitmap.pitch;
      for (unsigned x = 0; x < bitmap.width; ++x) {
        if (!(line[x / 8] & (0x80 >> (x % 8)))) continue;
        const int row = baseline_row_ - slot->bitmap_top + static_cast<int>(y);
        const int column = slot->bitmap_left + static_cast<int>(x);
        if (row < 0 || row >= rows || column < 0 || column >= kCellWidth) {
          *why = "pixel outside the cell at row " + std::to_string(row) + ", column " +
                 std::to_string(column);
          return false;
        }
        (*glyph)[row] |= static_cast<uint8_t>(0x80 >> column);
      }
    }
    return true;
  }

  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  std::string error_;
  std::string path_;
  int units_per_pixel_ = 1;
  int baseline_row_ = 0;
};

bool IsBlank(const Glyph& g, int rows) {
  for (int r = 0; r < rows; ++r)
    if (g[r]) return false;
  return true;
}

// The triangle pointing right: every drawn row is one run of pixels from the same left column,
// the runs first growing, then shrinking, and the drawn rows adjacent.
bool IsRightTriangle(const Glyph& g, int rows) {
  int left = -1;
  int previous_width = 0;
  bool grew = false;
  bool shrank = false;
  bool ended = false;
  for (int r = 0; r < rows; ++r) {
    const unsigned bits = g[r];
    if (bits == 0) {
      if (left >= 0) ended = true;
      continue;
    }
    if (ended) return false;
    int first = 0;
    while (!(bits & (0x80u >> first))) ++first;
    int width = 0;
    while (first + width < kCellWidth && (bits & (0x80u >> (first + width)))) ++width;
    const unsigned run = (0xFFu >> first) & ~(0xFFu >> (first + width)) & 0xFFu;
    if (bits != run) return false;
    if (left < 0) {
      left = first;
    } else {
      if (first != left) return false;
      if (width > previous_width) {
        if (shrank) return false;
        grew = true;
      } else if (width < previous_width) {
        shrank = true;
      }
    }
    previous_width = width;
  }
  return grew && shrank;
}

std::vector<std::string> CheckTables(const FontTables& t, const std::string& name) {
  std::vector<std::string> problems;
  const int rows = t.rows;
  const int half = rows / 2;
  auto problem = [&](int position, const std::string& what) {
    problems.push_back(name + " " + PositionName(position) + ": " + what);
  };
  for (int position = 0; position < 256; ++position) {
    const bool blank = IsBlank(t.glyphs[position], rows);
    const bool should_be_blank = position == 0x00 || position == 0x20 || position == 0xFF;
    if (blank && !should_be_blank) problem(position, "is blank");
    if (!blank && should_be_blank) problem(position, "should be blank");
  }
  // Whole rows from..to-1 set, every other row clear.
  auto is_band = [&](int position, int from, int to) {
    for (int r = 0; r < rows; ++r)
      if (t.glyphs[position][r] != ((r >= from && r < to) ? 0xFF : 0x00)) return false;
    return true;
  };
  if (!is_band(0xDB, 0, rows)) problem(0xDB, "is not the full block");
  // The half blocks meet at the middle row; the VGA ROM draws its lower half one row taller
  // than its upper half (rows 7..15 and 0..6), so either split next to the middle is the ROM's.
  bool halves = false;
  for (int split : {half, half - 1})
    if (is_band(0xDC, split, rows) && is_band(0xDF, 0, split)) halves = true;
  if (!halves) {
    problems.push_back(name + " 0xDC and 0xDF: are not the lower and upper half blocks " +
                       "meeting at the middle row");
  }
  if (!IsRightTriangle(t.glyphs[0x10], rows)) problem(0x10, "is not a triangle pointing right");
  return problems;
}

void WriteTable(std::ostream& out, const char* name, const FontTables& t) {
  out << "const uint8_t " << name << "[256][" << t.rows << "] = {\n";
  for (int position = 0; position < 256; ++position) {
    out << "    {";
    for (int r = 0; r < t.rows; ++r) out << (r ? ", " : "") << "0x" << Hex(t.glyphs[position][r], 2);
    out << "},  // " << PositionName(position) << "\n";
  }
  out << "};\n";
}

bool WriteOutput(const std::filesystem::path& out_path, const FontTables& ega,
                 const FontTables& vga, const std::string& ega_name, const std::string& vga_name,
                 std::string* error) {
  std::ostringstream text;
  text << "// Generated by gen_glyphs from " << ega_name << " and " << vga_name
       << ". Do not edit.\n"
       << "#include \"display/glyphs.h\"\n\n"
       << "namespace quafflin {\n\n";
  WriteTable(text, "kGlyphs8x14", ega);
  text << "\n";
  WriteTable(text, "kGlyphs8x16", vga);
  text << "\n}  // namespace quafflin\n";

  // Written beside the target and renamed over it, so the build never sees half a file.
  std::filesystem::path temp = out_path;
  temp += ".tmp";
  {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    file << text.str();
    file.close();
    if (!file) {
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      *error = "cannot write " + temp.string();
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, out_path, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    *error = "cannot rename " + temp.string() + " to " + out_path.string() + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: gen_glyphs <8x14 font.ttf> <8x16 font.ttf> <out.cpp>\n";
    return 2;
  }
  const std::string ega_path = argv[1];
  const std::string vga_path = argv[2];
  const std::filesystem::path out_path = argv[3];

  // A failed run leaves no table behind, not even an old one, so nothing stale gets built.
  auto fail = [&](const std::vector<std::string>& problems) {
    for (const std::string& p : problems) std::cerr << "gen_glyphs: " << p << "\n";
    std::error_code ignored;
    std::filesystem::remove(out_path, ignored);
    return 1;
  };

  Rasteriser rasteriser;
  std::string error;
  const std::optional<FontTables> ega = rasteriser.Rasterise(ega_path, 14, &error);
  if (!ega) return fail({error});
  const std::optional<FontTables> vga = rasteriser.Rasterise(vga_path, 16, &error);
  if (!vga) return fail({error});

  const std::string ega_name = std::filesystem::path(ega_path).filename().string();
  const std::string vga_name = std::filesystem::path(vga_path).filename().string();
  std::vector<std::string> problems = CheckTables(*ega, ega_name);
  for (std::string& p : CheckTables(*vga, vga_name)) problems.push_back(std::move(p));
  if (!problems.empty()) return fail(problems);

  if (!WriteOutput(out_path, *ega, *vga, ega_name, vga_name, &error)) return fail({error});
  return 0;
}
