// Every glyph of the stroke font pinned pixel for pixel: each of the 93 characters is lettered
// alone on a cleared page and its 8 x 14 cell compared with the picture kept in
// tests/lettering/stroke_glyphs.txt (looked over by eye when it was made: each reads as its
// character). A changed glyph, a stray or a missing pixel shows as the character and its two
// pictures; the whole drawn set is also written to stroke_glyphs_drawn.txt (kept with
// QUAFFLIN_KEEP_TEST_FILES) in the same form, for a side-by-side look.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "display/raster.h"
#include "display/screen.h"
#include "lettering/glyph_table.h"
#include "lettering/gprint.h"
#include "tests/display/draw_test_support.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/test_files.h"

namespace quafflin {
namespace {

constexpr int kFirst = 33, kLast = 125;

// The file: for each character a line "CODE 'C'", then 14 rows of 8, "#" drawn and "." not;
// lines starting "//" are notes.
std::map<int, std::string> ReadPictures(const std::string& path) {
  std::ifstream in(path);
  std::map<int, std::string> pictures;
  std::string line;
  int code = -1;
  while (std::getline(in, line)) {
    if (line.starts_with("//") || line.empty()) continue;
    if (line.find('\'') != std::string::npos) {
      code = std::stoi(line);
      pictures[code];
    } else if (code >= 0) {
      pictures[code] += line + "\n";
    }
  }
  return pictures;
}

std::string Heading(int code) { return std::to_string(code) + " '" + std::string(1, static_cast<char>(code)) + "'"; }

class StrokeGlyphPictures : public SimTest {
 protected:
  void SetUp() override { SetScreenMode(Mode640x350, 0, 0); }
  Page& Active() { return sys.screen.pages[sys.screen.active_page]; }
  std::string Drawn(int code) {
    ClearScreen();
    GPRINT(100, 100, std::string(1, static_cast<char>(code)), 15);
    return PageArt(Active(), 100, 100, 100 + kGlyphCellWidth - 1, 100 + kGlyphCellHeight - 1);
  }
};

TEST_F(StrokeGlyphPictures, EveryGlyphMatchesItsKeptPicture) {
  std::map<int, std::string> drawn;
  std::ostringstream drawn_file;
  drawn_file << "// The stroke font's glyphs, each lettered alone in its 8 x 14 cell.\n";
  for (int code = kFirst; code <= kLast; ++code) {
    drawn[code] = Drawn(code);
    drawn_file << Heading(code) << "\n" << drawn[code];
  }
  std::ofstream(TestFilePath("stroke_glyphs_drawn.txt")) << drawn_file.str();

  const std::string path = std::string(QUAFFLIN_SOURCE_DIR) + "/tests/lettering/stroke_glyphs.txt";
  const std::map<int, std::string> kept = ReadPictures(path);
  ASSERT_EQ(kept.size(), drawn.size()) << "pictures in " << path;
  for (const auto& [code, picture] : drawn) {
    const auto it = kept.find(code);
    ASSERT_NE(it, kept.end()) << Heading(code) << " has no picture in " << path;
    EXPECT_EQ(picture, it->second) << Heading(code) << ": drawn (left of the diff) against the kept picture";
  }
}

}  // namespace
}  // namespace quafflin
