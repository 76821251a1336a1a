// The card faces: every card of the deck on a card back in both graphics modes, the labels
// in their places, the emblem's fill kept inside its box, the card name, the trace, and
// galleries of all 52 faces written to quafflin_card_faces_350.png and _480.png (kept with
// QUAFFLIN_KEEP_TEST_FILES) for a look by eye.
#include "cards/card_face.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "cards/deck.h"
#include "display/draw_commands.h"
#include "display/errors.h"
#include "display/number_text.h"
#include "display/raster.h"
#include "display/screen.h"
#include "display/trace.h"
#include "games/card_table.h"
#include "lettering/gprint.h"
#include "tests/display/draw_test_support.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/test_files.h"
#include "tools/png_writer.h"

namespace quafflin {
namespace {

constexpr int kTable = 2;  // a green table under the card, so that any stray pixel shows

struct Rank {
  const char* label;
  const char* name;
};
const Rank kRanks[13] = {{"2", "2"},   {"3", "3"},   {"4", "4"},    {"5", "5"},     {"6", "6"},
                         {"7", "7"},   {"8", "8"},   {"9", "9"},    {"10", "10"},   {"J", "JACK"},
                         {"Q", "QUEEN"}, {"K", "KING"}, {"A", "ACE"}};
const char* const kSuits[4] = {"diamond", "heart", "club", "spade"};

// Points inside each emblem, from the card's corner, that its fill must reach.
const std::vector<std::pair<int, int>> kEmblemInside[4] = {
    {{35, 36}, {35, 60}, {21, 60}, {49, 60}, {35, 84}, {22, 51}},
    {{28, 45}, {42, 45}, {21, 50}, {49, 50}, {35, 55}, {35, 80}},
    {{35, 38}, {47, 65}, {23, 65}, {35, 60}, {35, 80}, {31, 84}, {39, 41}},
    {{35, 40}, {35, 64}, {22, 67}, {48, 69}, {35, 80}, {31, 84}},
};

class CardFaceTest : public ShellTest {
 protected:
  Page& Active() { return sys.screen.pages[sys.screen.active_page]; }
  // A table, then the card back at (x, y) the way the games draw it, then the face.
  void DrawOnBack(int x, int y, int card) {
    const int height = Active().height;
    FillBox(0, 0, 639, height - 1, kTable);
    DrawCommands("BM" + NumberText(x) + "," + NumberText(y) + " TA" + NumberText(0));
    DrawCommands(CardBackCommands());
    DrawCard(x, y, card);
  }
};

// What a label looks like on the grey face, lettered on its own.
std::string LabelArt(const std::string& label, int colour, int width) {
  Page& page = Display().screen.pages[Display().screen.active_page];
  const Page saved = page;
  FillBox(0, 0, 20, 20, 7);
  GPRINT(0, 0, label, colour);
  std::string art = PageArt(page, 0, 0, width - 1, 13);
  page = saved;
  return art;
}

TEST_F(CardFaceTest, EveryCardOnACardBackInBothModes) {
  const int x = 300, y = 200;
  std::array<std::vector<std::string>, 2> faces;  // per mode, per card: the frame's pixels
  for (ScreenMode mode : {Mode640x350, Mode640x480}) {
    SetScreenMode(mode, 0, 0);
    const int height = mode == Mode640x350 ? 350 : 480;
    for (int card = 1; card <= 52; ++card) {
      const int rank = (card - 1) / 4, suit = (card - 1) % 4;
      const int ink = suit <= 1 ? 4 : 0;
      const std::string label = kRanks[rank].label;
      const int label_width = 8 * static_cast<int>(label.size());
      const int lower_x = label.size() == 2 ? x + 49 : x + 57;
      const std::string where = std::string(ModeName(mode)) + " card " + std::to_string(card) +
                                " (" + label + " " + kSuits[suit] + ")";
      SetCardName("");
      const size_t events_before = events.size();
      DrawOnBack(x, y, card);
      const Page& page = Active();

      EXPECT_EQ(CardName(), kRanks[rank].name) << where;
      ASSERT_EQ(events.size(), events_before + 1) << where;
      EXPECT_EQ(events.back().text, "card 300 200 " + std::to_string(card)) << where;

      // Both labels upright, the upper at (x+5, y+5), the lower ending at x+64.
      const std::string want = LabelArt(label, ink, label_width);
      EXPECT_EQ(PageArt(page, x + 5, y + 5, x + 4 + label_width, y + 18), want) << where;
      EXPECT_EQ(PageArt(page, lower_x, y + 103, lower_x + label_width - 1, y + 116), want)
          << where;
      EXPECT_EQ(lower_x + label_width - 1, x + 64) << where;

      // The suit's colour only in the two labels and the emblem's box; the face grey
      // everywhere else; the back's white outline and the table untouched.
      const Box upper{x + 5, y + 5, x + 4 + label_width, y + 18};
      const Box lower{lower_x, y + 103, x + 64, y + 116};
      const Box emblem{x + 20, y + 34, x + 50, y + 85};
      int emblem_pixels = 0;
      std::string stray;
      for (int yy = 0; yy < height; ++yy) {
        for (int xx = 0; xx < 640; ++xx) {
          const int c = page.At(xx, yy);
          const bool in_face = xx > x && xx < x + 70 && yy > y && yy < y + 120;
          const bool on_frame = !in_face && xx >= x && xx <= x + 70 && yy >= y && yy <= y + 120;
          int allowed = kTable;
          if (on_frame) allowed = 15;
          if (in_face) {
            allowed = 7;
            if (c == ink && (upper.Holds(xx, yy) || lower.Holds(xx, yy) || emblem.Holds(xx, yy))) {
              emblem_pixels += emblem.Holds(xx, yy);
              continue;
            }
          }
          if (c != allowed && stray.size() < 200) {
            stray += "(" + std::to_string(xx - x) + "," + std::to_string(yy - y) + ")=" +
                     std::to_string(c) + " ";
          }
        }
      }
      EXPECT_EQ(stray, "") << where << ", offsets from the corner";
      EXPECT_GT(emblem_pixels, 600) << where << ": the emblem is not filled";
      for (auto [dx, dy] : kEmblemInside[suit]) {
        EXPECT_EQ(page.At(x + dx, y + dy), ink) << where << " at +" << dx << ",+" << dy;
      }
      faces[mode == Mode640x350 ? 0 : 1].push_back(PageArt(page, x, y, x + 70, y + 120));
    }
  }

  // The two modes differ only in the club's top lobe, a circle in the mode's own aspect.
  for (int card = 1; card <= 52; ++card) {
    const std::string& a = faces[0][card - 1];
    const std::string& b = faces[1][card - 1];
    const bool club = (card - 1) % 4 == 2;
    std::string outside_lobe;
    int differ = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] == b[i]) continue;
      ++differ;
      const int dx = static_cast<int>(i % 72), dy = static_cast<int>(i / 72);
      if (dx < 30 || dx > 40 || dy < 34 || dy > 40) {
        outside_lobe += "+" + std::to_string(dx) + ",+" + std::to_string(dy) + " ";
      }
    }
    EXPECT_EQ(outside_lobe, "") << "card " << card;
    if (club) {
      EXPECT_GT(differ, 0) << "card " << card << ": the lobe should be rounder at 640x480";
    } else {
      EXPECT_EQ(differ, 0) << "card " << card;
    }
  }
}

// The club's top lobe: 5 pixels high where pixels are square, 4 in the 350-line mode.
TEST_F(CardFaceTest, TheClubsTopLobeFollowsTheModesAspect) {
  for (auto [mode, top] : {std::pair{Mode640x350, 36}, {Mode640x480, 35}}) {
    SetScreenMode(mode, 0, 0);
    DrawOnBack(300, 200, 35);
    int highest = 99;
    for (int dy = 30; dy <= 40; ++dy) {
      for (int dx = 28; dx <= 42; ++dx) {
        if (Active().At(300 + dx, 200 + dy) == 0) highest = std::min(highest, dy);
      }
    }
    EXPECT_EQ(highest, top) << ModeName(mode);
  }
}

// A face drawn over another replaces it whole; the same call twice draws the same picture;
// the card name is the last rank drawn.
TEST_F(CardFaceTest, AFaceReplacesTheOneUnderItAndTheNameIsTheLastRank) {
  SetScreenMode(Mode640x480, 0, 0);
  DrawOnBack(100, 50, 1);
  const Page fresh = Active();
  EXPECT_EQ(CardName(), "2");
  DrawOnBack(100, 50, 52);
  EXPECT_EQ(CardName(), "ACE");
  DrawCard(100, 50, 1);
  EXPECT_EQ(Active().pixels, fresh.pixels);
  EXPECT_EQ(CardName(), "2");
  DrawCard(100, 50, 1);
  EXPECT_EQ(Active().pixels, fresh.pixels);
  DrawCard(100, 50, 43);
  EXPECT_EQ(CardName(), "QUEEN");
}

// A card half off the page is clipped like any drawing, and its fill stops at the edge.
TEST_F(CardFaceTest, ACardPastTheRightEdgeIsClipped) {
  SetScreenMode(Mode640x350, 0, 0);
  FillBox(0, 0, 639, 349, kTable);
  DrawCard(600, 100, 50);  // the ace of hearts: its fill starts at x+35
  int red = 0;
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (x > 600 && x <= 639 && y > 100 && y < 220) continue;
      ASSERT_EQ(Active().At(x, y), kTable) << x << "," << y;
    }
  }
  for (int y = 134; y <= 185; ++y) {
    for (int x = 620; x <= 639; ++x) red += Active().At(x, y) == 4;
  }
  EXPECT_GT(red, 300);
}

TEST_F(CardFaceTest, OnlyCardsOneToFiftyTwoHaveAFace) {
  SetScreenMode(Mode640x480, 0, 0);
  for (int card : {0, 53, -1}) {
    EXPECT_THROW(DrawCard(100, 100, card), ProgramError) << card;
  }
}

// The runner's trace tells the games' checks which card came out and where its face went.
TEST_F(CardFaceTest, DealingAndDrawingAreTraced) {
  SetScreenMode(Mode640x480, 0, 0);
  ResetDeck();
  const int card = DealCard();
  DrawCard(300, 280, card);
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[events.size() - 2].text, "deal " + std::to_string(card));
  EXPECT_EQ(events.back().text, "card 300 280 " + std::to_string(card));
}

// All 52 faces on their backs, ranks across and suits down, in the mode's own colours.
TEST_F(CardFaceTest, GalleriesOfAllFaces) {
  for (ScreenMode mode : {Mode640x350, Mode640x480}) {
    SetScreenMode(mode, 0, 0);
    constexpr int kPitchX = 76, kPitchY = 126;
    const int width = 13 * kPitchX + 4, height = 4 * kPitchY + 4;
    std::vector<uint8_t> gallery(static_cast<size_t>(width) * height, kTable);
    for (int card = 1; card <= 52; ++card) {
      DrawOnBack(300, 200, card);
      const int gx = 4 + kPitchX * ((card - 1) / 4), gy = 4 + kPitchY * ((card - 1) % 4);
      for (int dy = 0; dy <= 120; ++dy) {
        for (int dx = 0; dx <= 70; ++dx) {
          gallery[static_cast<size_t>(gy + dy) * width + gx + dx] = Active().At(300 + dx, 200 + dy);
        }
      }
    }
    ShownPicture picture = VisiblePicture();
    picture.pixels = gallery.data();
    picture.width = width;
    picture.height = height;
    std::string error;
    const std::string path =
        TestFilePath(std::string("quafflin_card_faces_") + (mode == Mode640x350 ? "350" : "480") + ".png");
    EXPECT_TRUE(WritePng(path, picture, &error)) << error;
  }
}

}  // namespace
}  // namespace quafflin
