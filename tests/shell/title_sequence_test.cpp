// The title sequence in virtual time: the sprite's slide, the maker's line, the title screen's
// pictures and the tune loop that a key ends.
#include "shell/title_sequence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "display/keyboard.h"
#include "display/screen.h"
#include "tests/shell/shell_test_support.h"

namespace quafflin {
namespace {

const std::string kMakersLinePrint = "print 18 30 \"KELVARTH GAMES PRESENTS...\"";

class TitleSequenceTest : public ShellTest {
 protected:
  // As the program starts it: drawing on page 1 while page 0 is shown.
  void RunTitle() {
    SetScreenMode(Mode640x350, 1, 0);
    TitleSequence(joystick_sprite);
  }
  // The notes of the title loop, in the order the loop asked for them.
  std::vector<std::string> LoopNotes() const {
    std::vector<std::string> notes;
    for (const auto& e : Events("music ")) {
      if (e.text != "music \"ABBCD\"") notes.push_back(e.text.substr(7, e.text.size() - 8));
    }
    return notes;
  }

  BlockImage joystick_sprite;
};

// Where the sprite stands on the visible page: the leftmost lit column of its rows.
int SpriteLeft(const Page& page) {
  for (int x = 0; x < page.width; ++x) {
    for (int y = 64; y <= 220; ++y) {
      if (page.At(x, y) != 0) return x;
    }
  }
  return -1;
}

TEST_F(TitleSequenceTest, SpriteSlidesInTwentySevenStepsOfTenPixels) {
  std::vector<int> lefts;
  bool frames_match_sprite = true;
  on_event = [&](const TracedEvent& e) {
    if (e.text != "copy 1 0") return;
    const Page& shown = VisiblePage();
    const int left = SpriteLeft(shown);
    lefts.push_back(left);
    // Past the first frame the sprite is captured: the shown block is exactly it, and
    // nothing else is lit in its rows.
    const BlockImage& sprite = joystick_sprite;
    if (sprite.width == 0 || left < 0) return;
    for (int y = 64; y <= 220; ++y) {
      for (int x = 0; x < shown.width; ++x) {
        const bool in_block = x >= left && x < left + sprite.width;
        const int want = in_block ? sprite.pixels[(y - 64) * sprite.width + (x - left)] : 0;
        if (shown.At(x, y) != want) frames_match_sprite = false;
      }
    }
  };
  PressAt(10, " ");
  RunTitle();

  std::vector<int> expected = {0};
  for (int x = 10; x <= 270; x += 10) expected.push_back(x);
  EXPECT_EQ(lefts, expected);
  EXPECT_TRUE(frames_match_sprite);
  EXPECT_EQ(joystick_sprite.width, 101);
  EXPECT_EQ(joystick_sprite.height, 157);

  // Each frame waits 0.1 s on a clock that steps once a tick: two ticks, now and then three.
  const auto copies = Events("copy 1 0");
  ASSERT_EQ(copies.size(), 28u);
  EXPECT_EQ(copies[0].cycle, kNoonCycles);
  for (size_t i = 1; i < copies.size(); ++i) {
    const uint64_t ticks = copies[i].Ticks() - copies[i - 1].Ticks();
    EXPECT_TRUE(ticks == 2 || ticks == 3) << "frame " << i << " took " << ticks << " ticks";
  }
  EXPECT_NEAR(copies.back().Seconds(), 3.0, 0.15);
}

TEST_F(TitleSequenceTest, JoystickIsFilledInsideItsOutlines) {
  bool checked = false;
  on_event = [&](const TracedEvent& e) {
    if (e.text != "copy 1 0" || checked) return;
    checked = true;
    const Page& shown = VisiblePage();
    // The three faces of the base are dark grey, the socket black, knob and button red.
    for (auto [x, y] : {std::pair{40, 140}, {10, 180}, {60, 210}, {95, 125}}) {
      EXPECT_EQ(shown.At(x, y), 8) << x << "," << y;
    }
    EXPECT_EQ(shown.At(60, 160), 0);
    EXPECT_EQ(shown.At(60, 120), 0);  // the stick
    EXPECT_EQ(shown.At(54, 120), 15);
    EXPECT_EQ(shown.At(66, 120), 15);
    EXPECT_EQ(shown.At(60, 92), 4);
    EXPECT_EQ(shown.At(82, 182), 4);
    EXPECT_EQ(StrayPixels(shown, 8, {{0, 120, 100, 220}}), std::vector<std::string>{});
    EXPECT_EQ(StrayPixels(shown, 4, {{44, 80, 76, 104}, {72, 175, 92, 189}}), std::vector<std::string>{});
    EXPECT_EQ(StrayPixels(shown, 15, {{0, 80, 100, 220}}), std::vector<std::string>{});
  };
  PressAt(0, " ");
  RunTitle();
  EXPECT_TRUE(checked);
}

TEST_F(TitleSequenceTest, MakersLineBrightensInPlaceThenPlaysItsTune) {
  // The line's colours on the shown page as each next step begins.
  std::vector<std::map<int, int>> seen;
  on_event = [&](const TracedEvent& e) {
    if (e.text == kMakersLinePrint || e.text == "music \"ABBCD\"") {
      seen.push_back(ColourCensus(VisiblePage(), 29 * 8, 17 * 14, 55 * 8 - 1, 18 * 14 - 1));
    }
  };
  PressAt(20, " ");
  RunTitle();

  const auto prints = Events(kMakersLinePrint);
  ASSERT_EQ(prints.size(), 3u);
  // It begins on the sprite's last frame, drawn straight on the shown page 0.
  EXPECT_EQ(First("mode 640x350 0 0").cycle, Events("copy 1 0").back().cycle);
  EXPECT_EQ(prints[0].cycle, Events("copy 1 0").back().cycle);
  for (size_t i = 1; i < prints.size(); ++i) {
    EXPECT_NEAR(prints[i].Seconds() - prints[i - 1].Seconds(), 0.5, 0.06) << i;
  }
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].size(), 1u) << "the line's cells are empty before the first print";
  const int colours[] = {8, 7, 15};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(seen[i + 1].size(), 2u) << "print " << i;
    EXPECT_GT(seen[i + 1][colours[i]], 100) << "print " << i;
  }
  // "ABBCD" in the foreground returns as the tone of its C ends; then the screen clears.
  const TracedEvent tune = First("music \"ABBCD\"");
  EXPECT_EQ(tune.cycle, prints[2].cycle);
  const TracedEvent cls = First("cls 0");
  EXPECT_NEAR(cls.Seconds() - tune.Seconds(), 3 * 0.513 + 0.450, 0.01);
  std::vector<std::string> heard;
  for (const auto& e : Events("sound ")) {
    if (e.cycle < cls.cycle) heard.push_back(e.text.substr(0, e.text.find(' ', 6)));
  }
  EXPECT_EQ(heard, (std::vector<std::string>{"sound 1760", "sound 0", "sound 1976", "sound 0",
                                             "sound 1976", "sound 0", "sound 1047"}));
}

TEST_F(TitleSequenceTest, TitleScreenShowsBottleDeckAndTexts) {
  PressAt(0, "x");
  RunTitle();
  const Page& shown = VisiblePage();
  EXPECT_EQ(Display().screen.active_page, 0);
  EXPECT_EQ(Display().screen.visible_page, 0);
  EXPECT_EQ(Display().screen.text_colour, 15);

  const auto prints = Events("print ");
  ASSERT_GE(prints.size(), 6u);
  EXPECT_EQ(prints[3].text.substr(0, 12), "print 7 25 \"");
  EXPECT_EQ(prints[4].text, "print 22 28 \"PRESS ANY KEY TO PLAY...\"");
  EXPECT_EQ(prints[5].text.substr(0, 13), "print 23 26 \"");
  // The subtitle and the credit sit centred under the title, in capitals.
  for (const auto& p : {prints[3], prints[5]}) {
    const std::string text = p.text.substr(p.text.find('"') + 1, p.text.size() - p.text.find('"') - 2);
    EXPECT_NEAR(static_cast<double>(text.size()), 30, 2) << text;
    for (char c : text) EXPECT_FALSE(c >= 'a' && c <= 'z') << text;
  }

  // The bottle: brown, a cyan label crossed by two red bands, a dark grey cap.
  struct Probe {
    int x, y, colour;
    const char* what;
  };
  const Probe probes[] = {
      {220, 160, 6, "body"},          {240, 140, 6, "neck"},         {240, 270, 6, "foot"},
      {205, 220, 3, "label, left"},   {275, 220, 3, "label, right"}, {240, 185, 3, "label, top"},
      {240, 220, 4, "crossing"},      {255, 205, 4, "second band, upper half"},
      {220, 240, 4, "second band, lower half"},                      {210, 195, 4, "first band"},
      {240, 112, 8, "cap"},           {240, 110, 15, "mouth"},
      // The deck: a blue top card with framed squares, stacked edges grey and white.
      {385, 200, 1, "top card"},      {355, 150, 1, "top card corner"},
      {360, 145, 15, "square frame"}, {362, 147, 1, "inside a frame"},
      {365, 150, 15, "inner square"}, {370, 155, 15, "dot"},         {371, 155, 15, "dot"},
  };
  for (const Probe& p : probes) EXPECT_EQ(shown.At(p.x, p.y), p.colour) << p.what;
  for (int x = 340; x <= 349; ++x) EXPECT_EQ(shown.At(x, 200), x % 2 ? 8 : 15) << "edge " << x;
  for (int y = 261; y <= 270; ++y) EXPECT_EQ(shown.At(380, y), y % 2 ? 8 : 15) << "edge " << y;

  // Every fill stays inside its outline.
  const Box bottle{200, 110, 280, 282}, label{200, 180, 280, 260}, cap{225, 110, 255, 115};
  const Box deck{338, 138, 422, 272};
  const Box title_letters{80, 10, 545, 70};
  EXPECT_EQ(StrayPixels(shown, 6, {bottle}), std::vector<std::string>{});
  EXPECT_EQ(StrayPixels(shown, 3, {label}), std::vector<std::string>{});
  EXPECT_EQ(StrayPixels(shown, 4, {label}), std::vector<std::string>{});
  EXPECT_EQ(StrayPixels(shown, 8, {cap, deck}), std::vector<std::string>{});
  EXPECT_EQ(StrayPixels(shown, 1, {deck, title_letters}), std::vector<std::string>{});
  EXPECT_EQ(StrayPixels(shown, 2, {title_letters}), std::vector<std::string>{});
  EXPECT_EQ(ColourCensus(shown, 200, 180, 280, 260)[3], ColourCensus(shown, 0, 0, 639, 349)[3]);
}

TEST_F(TitleSequenceTest, TuneLoopsThroughFifteenNotesUntilAKey) {
  PressAt(16, "a");
  RunTitle();
  const std::vector<std::string> tune = {"B", "B", "A", "F", "G", "C", "D", "E",
                                         "F", "B", "C", "A", "B", "A", "B"};
  const auto notes = LoopNotes();
  ASSERT_GT(notes.size(), 15u);
  for (size_t i = 0; i < notes.size(); ++i) EXPECT_EQ(notes[i], tune[i % 15]) << "note " << i + 1;

  // What is heard: the D that ends the maker's tune, then the loop's notes back to back,
  // each a quarter note at tempo 120 (262 ticks of tone and 37 of gap).
  const std::map<std::string, int> hz = {{"A", 1760}, {"B", 1976}, {"C", 1047}, {"D", 1175},
                                         {"E", 1319}, {"F", 1397}, {"G", 1568}};
  std::vector<TracedEvent> heard;
  for (const auto& e : Events("sound ")) {
    if (e.cycle > First("cls 0").cycle && e.text.substr(0, 8) != "sound 0 ") heard.push_back(e);
  }
  // The last note asked for is still to start when the loop ends.
  ASSERT_EQ(heard.size(), notes.size());
  auto sounding = [&hz](const std::string& note) {
    std::string text = "sound ";
    text += std::to_string(hz.at(note));
    text += ' ';
    text += std::to_string(262 * kCyclesPerPlayerTick);
    return text;
  };
  EXPECT_EQ(heard[0].text, sounding("D"));
  for (size_t i = 1; i < heard.size(); ++i) {
    EXPECT_EQ(heard[i].text, sounding(notes[i - 1])) << i;
    EXPECT_EQ(heard[i].cycle - heard[i - 1].cycle, 299 * kCyclesPerPlayerTick) << i;
  }
  // The key ends the loop at the end of the pass it came in, and is consumed.
  ASSERT_EQ(Events("key ").size(), 1u);
  EXPECT_EQ(Events("key ")[0].text, "key \"a\"");
  EXPECT_GE(Events("key ")[0].cycle, CyclesAt(16));
  EXPECT_LT(Events("key ")[0].cycle, CyclesAt(16.6));
  EXPECT_EQ(ReadKey(), "");
}

struct EarlyKeyCase {
  const char* name;
  double press_at_s;
  std::string key;
};
void PrintTo(const EarlyKeyCase& c, std::ostream* os) { *os << c.name; }

class TitleEarlyKeyTest : public TitleSequenceTest,
                          public ::testing::WithParamInterface<EarlyKeyCase> {};

// Keys wait in the buffer through the sprite and the maker's line; the loop's first read
// takes the first of them, after one note.
TEST_P(TitleEarlyKeyTest, EndsTheTitleAfterItsFirstNote) {
  PressAt(GetParam().press_at_s, GetParam().key);
  RunTitle();
  EXPECT_EQ(LoopNotes(), std::vector<std::string>{"B"});
  ASSERT_EQ(Events("key ").size(), 1u);
  EXPECT_EQ(ReadKey(), "") << "the key is consumed";
  // The title screen was drawn whole before the key was read, as its first note returned.
  EXPECT_EQ(Events("print ").size(), 6u);
  const TracedEvent key = Events("key ")[0];
  EXPECT_GT(key.cycle, First("music \"B\"").cycle);
  EXPECT_LT(key.Seconds() - First("cls 0").Seconds(), 0.6);

}

INSTANTIATE_TEST_SUITE_P(
    Keys, TitleEarlyKeyTest,
    ::testing::Values(EarlyKeyCase{"SpaceDuringTheSprite", 1.0, " "},
                      EarlyKeyCase{"ArrowDuringTheSprite", 0.5, kUpKey},
                      EarlyKeyCase{"FunctionKeyDuringTheMakersLine", 3.5, ExtendedKey(59)},
                      EarlyKeyCase{"EscapeDuringTheMakersTune", 5.0, kEscapeKey},
                      EarlyKeyCase{"EnterBeforeTheStart", 0.0, kEnterKey}),
    [](const ::testing::TestParamInfo<EarlyKeyCase>& info) { return std::string(info.param.name); });

TEST_F(TitleSequenceTest, SecondEarlyKeyStaysForTheMenu) {
  PressAt(1, "x");
  PressAt(2, kDownKey);
  RunTitle();
  EXPECT_EQ(ReadKey(), kDownKey);
}

}  // namespace
}  // namespace quafflin
