// The program's own outlines hold their fills: the joystick of the title, the cocktail glass
// of the main menu, the four card emblems and the card back at every angle of the dealing
// slide, in each mode where the program draws them. A fill that slips through a gap floods
// the page up to its edge; each test says so when it happens. The pictures are also written
// (quafflin_*.png, kept with QUAFFLIN_KEEP_TEST_FILES) for a look by eye.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cards/card_face.h"
#include "display/circle.h"
#include "display/draw_commands.h"
#include "display/paint.h"
#include "display/raster.h"
#include "display/screen.h"
#include "display/display_state.h"
#include "display/trace.h"
#include "tools/png_writer.h"
#include "tests/display/draw_test_support.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/test_files.h"
#include "display/number_text.h"
#include "games/card_table.h"

namespace quafflin {
namespace {

struct Box {
  int x0, y0, x1, y1;
  bool Holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// "" when every pixel of `colour` lies in one of the boxes; otherwise where it escaped, whether
// it reached the page edge, and the page around the first stray pixel.
std::string Leak(const Page& page, int colour, const std::vector<Box>& allowed) {
  int count = 0, fx = -1, fy = -1;
  bool edge = false;
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      if (page.At(x, y) != colour) continue;
      if (std::any_of(allowed.begin(), allowed.end(), [&](const Box& b) { return b.Holds(x, y); })) {
        continue;
      }
      if (count++ == 0) fx = x, fy = y;
      edge |= x == 0 || y == 0 || x == page.width - 1 || y == page.height - 1;
    }
  }
  if (count == 0) return "";
  return std::to_string(count) + " pixels of colour " + std::to_string(colour) +
         " outside the outline, the first at (" + std::to_string(fx) + ", " + std::to_string(fy) +
         ")" + (edge ? "; the fill leaked to the page edge" : "") + "\n" +
         PageArt(page, fx - 30, fy - 10, fx + 30, fy + 10);
}

std::string Painted(const Page& page, int colour, const std::vector<std::pair<int, int>>& points) {
  std::string out;
  for (auto [x, y] : points) {
    if (page.At(x, y) != colour) {
      out += "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
             std::to_string(page.At(x, y)) + ", not " + std::to_string(colour) + "\n" +
             PageArt(page, x - 12, y - 6, x + 12, y + 6);
    }
  }
  return out;
}

std::string T(int v) { return std::to_string(v); }

class OutlineFillTest : public SimTest {
 protected:
  const Page& Active() { return sys.screen.pages[sys.screen.active_page]; }
  void Picture(const std::string& name) {
    std::string error;
    const std::string path = TestFilePath("quafflin_" + name + ".png");
    EXPECT_TRUE(WritePng(path, VisiblePicture(), &error)) << error;
  }
};

TEST_F(OutlineFillTest, TheTitlesJoystick) {
  SetScreenMode(Mode640x350, 1, 0);
  DrawCommands(
      "BM0,220 C30 U80 E20 D80 G20 R80 E20 L80 U80 R80 D80 BH2 P8,15 BG4 P8,15 BL80 P8,15");
  const Page& page = Active();
  const Box base{0, 120, 100, 220};
  EXPECT_EQ(Leak(page, 8, {base}), "");
  EXPECT_EQ(Leak(page, 15, {base}), "");
  // The square face, the bottom face and the side face are filled; the corners of the box
  // around the base outside its outline are not.
  EXPECT_EQ(Painted(page, 8, {{21, 121}, {98, 198}, {60, 160}, {94, 202}, {30, 215}, {10, 200},
                              {2, 150}, {18, 124}}),
            "");
  EXPECT_EQ(Painted(page, 0, {{5, 125}, {10, 121}, {95, 215}, {99, 218}}), "");

  // The rest of the sprite: socket, stick, knob and button.
  DrawCircle(60, 160, 16, 15);
  PaintRegion(60, 160, 0, 15);
  const Box square_face{21, 121, 99, 199};
  const Box socket{44, 148, 76, 172};
  for (int y = square_face.y0; y <= square_face.y1; ++y) {
    for (int x = square_face.x0; x <= square_face.x1; ++x) {
      if (page.At(x, y) == 0) {
        ASSERT_TRUE(socket.Holds(x, y)) << "socket leaked at " << x << "," << y;
      }
    }
  }
  FillBox(54, 160, 66, 80, 0);
  DrawCommands("BM54,150 C15 U46 BR12 D46");
  DrawCircle(60, 92, 16, 15);
  PaintRegion(60, 92, 4, 15);
  DrawCircle(82, 182, 10, 15);
  PaintRegion(82, 182, 4, 15);
  EXPECT_EQ(Leak(page, 4, {{44, 80, 76, 104}, {72, 175, 92, 189}}), "");
  EXPECT_EQ(Painted(page, 4, {{60, 92}, {60, 81}, {45, 92}, {82, 182}, {73, 182}}), "");
  CopyPage(1, 0);
  Picture("title_joystick");
}

TEST_F(OutlineFillTest, TheMainMenusGlass) {
  SetScreenMode(Mode640x350, 0, 0);
  ClearScreen();
  DrawBox(135, 30, 460, 320, 15);
  DrawCommands("BM340,260 R60 H20 U120 E40 L100 F40 R20 L20 BE1 P5,15 BG1 C15 D120 G20");
  EXPECT_EQ(PenX(), 340);
  EXPECT_EQ(PenY(), 260);
  DrawCommands("BR5 BU1 P7,15");
  const Page& page = Active();
  EXPECT_EQ(Leak(page, 5, {{320, 80, 420, 120}}), "");
  EXPECT_EQ(Leak(page, 7, {{340, 120, 400, 260}}), "");
  EXPECT_EQ(Painted(page, 5, {{323, 82}, {417, 82}, {370, 100}, {361, 119}, {379, 119}}), "");
  EXPECT_EQ(Painted(page, 7, {{361, 121}, {379, 121}, {370, 200}, {345, 259}, {398, 259}}), "");
  EXPECT_EQ(Painted(page, 0, {{330, 100}, {410, 100}, {350, 200}, {390, 200}, {341, 250}}), "");
  Picture("menu_glass");
}

// The four card emblems, each on a grey face laid on a green table, so that a black fill
// escaping the face would show.
struct EmblemCase {
  const char* name;
  int suit;
  int colour;
  std::vector<std::pair<int, int>> inside;  // points of the emblem, from the card's corner
};

TEST_F(OutlineFillTest, TheFourCardEmblemsInBothModes) {
  const std::vector<EmblemCase> cases = {
      {"diamond", 0, 4, {{35, 36}, {35, 60}, {21, 60}, {49, 60}, {35, 84}, {22, 51}}},
      {"heart", 1, 4, {{28, 45}, {42, 45}, {21, 50}, {49, 50}, {35, 55}, {35, 80}}},
      {"club", 2, 0, {{35, 38}, {47, 65}, {23, 65}, {35, 60}, {35, 80}, {31, 84}, {39, 41}}},
      {"spade", 3, 0, {{35, 40}, {35, 64}, {22, 67}, {48, 69}, {35, 80}, {31, 84}}},
  };
  for (ScreenMode mode : {Mode640x350, Mode640x480}) {
    SetScreenMode(mode, 0, 0);
    const int height = mode == Mode640x350 ? 350 : 480;
    FillBox(0, 0, 639, height - 1, 2);
    for (const auto& c : cases) {
      const int x = 60 + 100 * c.suit, y = 100;
      DrawBox(x, y, x + 70, y + 120, 15);
      FillBox(x + 1, y + 1, x + 69, y + 119, 7);
      DrawCardEmblem(x, y, c.suit);
      const Page& page = Active();
      const std::string where = std::string(c.name) + " in " + ModeName(mode);
      std::vector<Box> emblems;
      for (const auto& other : cases) {
        if (other.colour == c.colour && other.suit <= c.suit) {
          const int ox = 60 + 100 * other.suit;
          emblems.push_back({ox + 20, y + 34, ox + 50, y + 85});
        }
      }
      EXPECT_EQ(Leak(page, c.colour, emblems), "") << where;
      std::vector<std::pair<int, int>> inside;
      for (auto [dx, dy] : c.inside) inside.emplace_back(x + dx, y + dy);
      EXPECT_EQ(Painted(page, c.colour, inside), "") << where;
      // The face around the emblem keeps its grey.
      EXPECT_EQ(Painted(page, 7, {{x + 1, y + 1}, {x + 69, y + 119}, {x + 19, y + 60},
                                  {x + 51, y + 60}, {x + 35, y + 33}, {x + 35, y + 87}}),
                "")
          << where;
    }
    Picture(std::string("emblems_") + (mode == Mode640x350 ? "350" : "480"));
  }
}

// Upright, the back is exactly the picture its description gives: a white 70 x 120 outline,
// blue inside, eight white 20 x 20 squares each with a 10 x 10 square and a two-pixel dot.
TEST_F(OutlineFillTest, TheCardBackUprightFollowsItsCoordinates) {
  for (ScreenMode mode : {Mode640x350, Mode640x480}) {
    SetScreenMode(mode, 0, 0);
    const int px = 300, py = 200;
    DrawCommands("BM" + NumberText(px) + "," + T(py) + " TA" + NumberText(0));
    DrawCommands(CardBackCommands());
    Page want(640, mode == Mode640x350 ? 350 : 480);
    DrawDescribedCardBack(want, px, py);
    EXPECT_EQ(PageArt(Active(), px - 1, py - 1, px + 71, py + 121),
              PageArt(want, px - 1, py - 1, px + 71, py + 121))
        << ModeName(mode);
  }
}

// Every frame of the dealing slide, in both modes: the turned outline holds its blue fill.
TEST_F(OutlineFillTest, TheCardBackHoldsItsFillAtEveryAngleOfTheSlide) {
  for (ScreenMode mode : {Mode640x350, Mode640x480}) {
    SetScreenMode(mode, 0, 0);
    const int height = mode == Mode640x350 ? 350 : 480;
    const int y = mode == Mode640x350 ? 200 : 280;
    for (int x = 480; x >= 300; x -= 10) {
      const int angle = (x - 300) / 2;
      FillBox(0, 0, 639, height - 1, 0);
      DrawCommands("BM" + NumberText(x) + "," + T(y) + " TA" + NumberText(angle));
      DrawCommands(CardBackCommands());
      const Page& page = Active();
      Box white{639, height - 1, 0, 0};
      int blue = 0;
      for (int yy = 0; yy < height; ++yy) {
        for (int xx = 0; xx < 640; ++xx) {
          if (page.At(xx, yy) == 15) {
            white = {std::min(white.x0, xx), std::min(white.y0, yy), std::max(white.x1, xx),
                     std::max(white.y1, yy)};
          }
          blue += page.At(xx, yy) == 1;
        }
      }
      const std::string where = std::string(ModeName(mode)) + " angle " + T(angle);
      EXPECT_EQ(Leak(page, 1, {white}), "") << where;
      EXPECT_GT(blue, 3000) << where;
      EXPECT_EQ(sys.screen.draw.turn_angle, angle) << where;
      // Turned counter-clockwise about its corner: at 90 degrees it lies on its side above
      // and to the right of the corner.
      if (angle == 90 && mode == Mode640x480) {
        EXPECT_EQ(white.x0, x);
        EXPECT_EQ(white.x1, x + 120);
        EXPECT_EQ(white.y0, y - 70);
        EXPECT_EQ(white.y1, y);
      }
    }
    // A picture of three of the angles side by side.
    FillBox(0, 0, 639, height - 1, 0);
    for (auto [x, angle] : {std::pair{40, 90}, {260, 45}, {480, 0}}) {
      DrawCommands("BM" + NumberText(x) + "," + T(y) + " TA" + NumberText(angle));
      DrawCommands(CardBackCommands());
    }
    DrawCommands("TA0");
    Picture(std::string("card_backs_") + (mode == Mode640x350 ? "350" : "480"));
  }
}

}  // namespace
}  // namespace quafflin
