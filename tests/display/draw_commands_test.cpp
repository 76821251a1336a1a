// Drawing-command strings: the lexer's rules, what each command draws from a given state,
// the turn with its aspect factor and rounding, and the state a string leaves for the next.
#include "display/draw_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display/raster.h"
#include "display/screen.h"
#include "tests/display/draw_test_support.h"
#include "tests/support/sim_fixture.h"

namespace quafflin {
namespace {

constexpr double kAspect350 = 187.0 / 256.0;

// The commands read, separated by blanks, with "!" where reading failed.
std::string Lexed(std::string_view text) {
  const ParsedCommands parsed = ParseDrawCommands(text);
  std::string out;
  for (const auto& c : parsed.commands) {
    if (!out.empty()) out += ' ';
    out += DescribeDrawCommand(c);
  }
  if (parsed.failed) out += out.empty() ? "!" : " !";
  return out;
}

struct LexCase {
  std::string_view text;
  std::string_view want;
};

TEST(DrawLexer, ReadsTheProgramsNotation) {
  const std::vector<LexCase> cases = {
      {"", ""},
      {" \t ", ""},
      // Blanks anywhere, even inside a number; either case; numbers end at the next letter.
      {"U1 0", "U10"},
      {"u5r3", "U5 R3"},
      {"R20D20", "R20 D20"},
      {"BM 480,130 TA 90", "B M480,130 TA90"},
      {"m 4 8 0 , 1 3 0", "M480,130"},
      {"T A 45", "TA45"},
      // A count left out is 1.
      {"U R5", "U1 R5"},
      {"E F G H", "E1 F1 G1 H1"},
      {"D", "D1"},
      // Signs.
      {"U+5", "U5"},
      {"U-5", "U-5"},
      {"U - 5", "U-5"},
      {"U+-5", "!"},
      {"U-", "!"},
      // Four digits, a fifth only as the text's last character.
      {"U9999", "U9999"},
      {"U12345", "U12345"},
      {"U-1234 5", "U-12345"},
      {"U12345 ", "!"},
      {"U12345R", "!"},
      {"U123456", "!"},
      {"R5 U12345R", "R5 !"},
      // One semicolon right after a number is dropped; anywhere else it is no command.
      {"U5;R5", "U5 R5"},
      {"U5 ; R5", "U5 R5"},
      {"U5;;R5", "U5 !"},
      {";U5", "!"},
      {"U;", "!"},
      // No decimal point.
      {"U5.5", "U5 !"},
      // M: absolute, or relative when a sign comes first; both numbers and the comma needed.
      {"M10,20", "M10,20"},
      {"M+10,-20", "M+10,-20"},
      {"M -3, +4", "M-3,4"},
      {"M 3,-4", "M3,-4"},
      {"M10", "!"},
      {"M10,", "!"},
      {"M10 20", "!"},
      {"M,5", "!"},
      {"MR", "!"},
      // C, P and TA need their numbers.
      {"C4", "C4"},
      {"C-1", "C-1"},
      {"C", "!"},
      {"C R5", "!"},
      {"P1,15", "P1,15"},
      {"P1", "!"},
      {"P1,", "!"},
      {"P1 15", "!"},
      {"TA90", "TA90"},
      {"ta -90", "TA270"},
      {"TA360", "TA360"},
      {"TA-360", "TA0"},
      {"TA361", "!"},
      {"TA-361", "!"},
      {"TA", "!"},
      {"T90", "!"},
      // B takes no number; other letters and characters are no commands.
      {"B", "B"},
      {"B5", "B !"},
      {"X", "!"},
      {"N U5", "!"},
      {"S4 U5", "!"},
      {"A1", "!"},
      {"U5\nR5", "U5 !"},
      {"R5 Z R5", "R5 !"},
  };
  for (const auto& c : cases) EXPECT_EQ(Lexed(c.text), c.want) << '"' << c.text << '"';
}

std::vector<std::string> Drawn(const DrawPlan& plan) {
  std::vector<std::string> out;
  for (const auto& a : plan.actions) out.push_back(DescribeDrawAction(a));
  return out;
}

struct PlanCase {
  std::string_view text;
  double aspect;
  std::vector<std::string> want;  // from the pen at (100, 100) in colour 15
  int end_x, end_y;
};

TEST(DrawPlan, WhatEachCommandDraws) {
  const std::vector<PlanCase> cases = {
      {"U R5", 1, {"line 100,100-100,99 c15", "line 100,99-105,99 c15"}, 105, 99},
      {"U-5", 1, {"line 100,100-100,105 c15"}, 100, 105},
      {"E3 F3 G3 H3", 1,
       {"line 100,100-103,97 c15", "line 103,97-106,100 c15", "line 106,100-103,103 c15",
        "line 103,103-100,100 c15"},
       100, 100},
      {"M+3,-4 M-3,4", 1, {"line 100,100-103,96 c15", "line 103,96-100,100 c15"}, 100, 100},
      {"M 7,-9", 1, {"line 100,100-7,-9 c15"}, 7, -9},
      {"BM 480,130 TA 90", kAspect350, {}, 480, 130},
      {"C30 U5", 1, {"line 100,100-100,95 c15"}, 100, 95},
      {"C-1 U5 C256 U5", 1, {"line 100,100-100,95 c15", "line 100,95-100,90 c0"}, 100, 90},
      {"P1,15 R20", 1, {"paint 100,100 c1 b15", "line 100,100-120,100 c1"}, 120, 100},
      {"P30,270", 1, {"paint 100,100 c15 b14"}, 100, 100},
      {"B C4 R5 R5", 1, {"line 105,100-110,100 c4"}, 110, 100},
      {"BM5,-5 P3,15", 1, {"paint 5,-5 c3 b15"}, 5, -5},
      {"BM-5,-5 P3,15", 1, {"paint 95,95 c3 b15"}, 95, 95},  // a sign first: relative
      // Turned: with TA 90, R10 goes up and D10 right, by the aspect factor in the 350-line
      // mode: 10 * 0.7305 = 7.30 and 10 / 0.7305 = 13.69.
      {"TA90 R10", kAspect350, {"line 100,100-100,93 c15"}, 100, 93},
      {"TA90 D10", kAspect350, {"line 100,100-114,100 c15"}, 114, 100},
      {"TA90 M+10,0", kAspect350, {"line 100,100-100,93 c15"}, 100, 93},
      {"TA90 R10", 1, {"line 100,100-100,90 c15"}, 100, 90},
      {"TA90 D10", 1, {"line 100,100-110,100 c15"}, 110, 100},
      {"TA180 R10 U10", 1, {"line 100,100-90,100 c15", "line 90,100-90,110 c15"}, 90, 110},
      // An absolute move is never turned.
      {"TA90 M120,100", kAspect350, {"line 100,100-120,100 c15"}, 120, 100},
  };
  for (const auto& c : cases) {
    DrawState state = DrawStateAt(100, 100, 15, c.aspect);
    const DrawPlan plan = PlanDrawCommands(c.text, state);
    EXPECT_TRUE(plan.ok) << c.text;
    EXPECT_EQ(Drawn(plan), c.want) << c.text;
    EXPECT_EQ(state.PenX(), c.end_x) << c.text;
    EXPECT_EQ(state.PenY(), c.end_y) << c.text;
  }
}

TEST(DrawPlan, NegativeAnglesAreTheirTurnFromZero) {
  for (double aspect : {kAspect350, 1.0}) {
    DrawState a = DrawStateAt(300, 200, 15, aspect);
    DrawState b = a;
    const DrawPlan pa = PlanDrawCommands("TA-90 R10 D7 E3 M+5,9", a);
    const DrawPlan pb = PlanDrawCommands("TA270 R10 D7 E3 M+5,9", b);
    EXPECT_EQ(Drawn(pa), Drawn(pb));
    EXPECT_EQ(a.turn_angle, 270);
    EXPECT_EQ(a.pen_x_fix, b.pen_x_fix);
    EXPECT_EQ(a.pen_y_fix, b.pen_y_fix);
  }
}

TEST(DrawPlan, AFaultStopsAfterWhatCameBefore) {
  DrawState state = DrawStateAt(100, 100, 15, 1);
  SetTurnAngle(state, 90);
  const DrawPlan plan = PlanDrawCommands("BR5 TA361 R5", state);
  EXPECT_FALSE(plan.ok);
  EXPECT_TRUE(plan.actions.empty());
  EXPECT_EQ(state.PenX(), 100);
  EXPECT_EQ(state.PenY(), 95);
  EXPECT_EQ(state.turn_angle, 90);
}

TEST(DrawPlan, UnturnedMovesKeepThePensFraction) {
  DrawState state = DrawStateAt(10, 10, 15, kAspect350);
  state.pen_x_fix = 256 * 10 + 7;
  state.pen_y_fix = 256 * 10 + 250;
  PlanDrawCommands("R3 TA0 D4 TA360 E1", state);
  EXPECT_EQ(state.pen_x_fix, 256 * 14 + 7);
  EXPECT_EQ(state.pen_y_fix, 256 * 13 + 250);
  // An absolute move puts the pen back on the middle of its pixel.
  PlanDrawCommands("M5,6", state);
  EXPECT_EQ(state.pen_x_fix, 256 * 5 + 128);
  EXPECT_EQ(state.pen_y_fix, 256 * 6 + 128);
}

// At 30 degrees in the 350-line mode the y factor is exactly -0.5 * 187/256, so 256 times a
// step of R1 is -93.5 and of R3 -280.5: both halves go to the even neighbour.
TEST(DrawPlan, TurnedStepsRoundHalfToEven) {
  DrawState state = DrawStateAt(100, 100, 15, kAspect350);
  SetTurnAngle(state, 30);
  ASSERT_EQ(state.turn_neg_sin_times_aspect, -0.365234375f);
  const int64_t y0 = state.pen_y_fix;
  PlanDrawCommands("R1", state);
  EXPECT_EQ(state.pen_y_fix - y0, -94);
  PlanDrawCommands("R3", state);
  EXPECT_EQ(state.pen_y_fix - y0, -94 - 280);
}

// Every turned outline of R and D moves closes on its start exactly, in both modes, so a
// turned card back holds its fill.
TEST(DrawPlan, TurnedOutlinesCloseExactly) {
  for (double aspect : {kAspect350, 1.0}) {
    for (int angle = 0; angle <= 360; ++angle) {
      DrawState state = DrawStateAt(300, 280, 15, aspect);
      SetTurnAngle(state, angle);
      const int64_t x0 = state.pen_x_fix, y0 = state.pen_y_fix;
      PlanDrawCommands("R70 D120 L70 U120 BF5 R10 D10 L10 U10 BH5", state);
      ASSERT_EQ(state.pen_x_fix, x0) << angle;
      ASSERT_EQ(state.pen_y_fix, y0) << angle;
    }
  }
}

class DrawCommandsTest : public SimTest {
 protected:
  void SetUp() override { SetScreenMode(Mode640x350, 0, 0); }
  const Page& Active() { return sys.screen.pages[sys.screen.active_page]; }
  int Count(int colour) {
    return static_cast<int>(std::count(Active().pixels.begin(), Active().pixels.end(), colour));
  }
};

TEST_F(DrawCommandsTest, TurnsInTheModesAspect) {
  DrawCommands("BM100,100 TA90 R10");
  EXPECT_EQ(PenX(), 100);
  EXPECT_EQ(PenY(), 93);
  DrawCommands("BM100,100 D10");  // the angle carries over to the next string
  EXPECT_EQ(PenX(), 114);
  EXPECT_EQ(PenY(), 100);
  EXPECT_EQ(Active().At(100, 96), 15);
  SetScreenMode(Mode640x480, 0, 0);  // a new mode turns the rotation off
  DrawCommands("BM100,100 D10");
  EXPECT_EQ(PenX(), 100);
  EXPECT_EQ(PenY(), 110);
  DrawCommands("TA90 BM100,100 R10");
  EXPECT_EQ(PenY(), 90);
  ClearScreen();  // and so does clearing the screen
  DrawCommands("BM100,100 D10");
  EXPECT_EQ(PenY(), 110);
}

TEST_F(DrawCommandsTest, AStringContinuesFromThePenTheLastOneLeft) {
  // A small room around (345, 259), the point the glass's second string fills from.
  DrawBox(342, 256, 348, 262, 15);
  DrawCommands("BM330,250 C15 BM340,260");
  DrawCommands("BR5 BU1 P7,15");
  EXPECT_EQ(PenX(), 345);
  EXPECT_EQ(PenY(), 259);
  EXPECT_EQ(Active().At(345, 259), 7);
  EXPECT_EQ(Count(7), 5 * 5);
  EXPECT_EQ(sys.screen.draw.draw_colour, 7);
}

TEST_F(DrawCommandsTest, StrokesUseTheColourTheLastOperationLeft) {
  SetTextColour(3);
  ClearScreen();
  DrawCommands("R10");  // from the centre, in the text colour
  for (int x = 320; x <= 330; ++x) EXPECT_EQ(Active().At(x, 175), 3) << x;
  DrawBox(10, 10, 20, 20, 15);
  DrawCommands("D5");
  EXPECT_EQ(Active().At(20, 25), 15);
  DrawCommands("BM50,50 P1,15 R20");  // the fill sets the colour of later strokes
  EXPECT_EQ(Active().At(70, 50), 1);
}

TEST_F(DrawCommandsTest, PaintWithThePenOffThePageOnlySetsTheColour) {
  DrawCommands("BM640,10 P3,15");
  EXPECT_EQ(Count(3), 0);
  EXPECT_EQ(Count(0), 640 * 350);
  EXPECT_EQ(sys.screen.draw.draw_colour, 3);
}

TEST_F(DrawCommandsTest, TheNoDrawPrefixWaitsForTheNextMove) {
  DrawCommands("BM10,10 B");
  DrawCommands("C4 R5 R5");
  EXPECT_EQ(Active().At(12, 10), 0);
  EXPECT_EQ(Active().At(15, 10), 4);
  EXPECT_EQ(Active().At(20, 10), 4);
}

TEST_F(DrawCommandsTest, AFaultIsAnIllegalFunctionCallAfterTheStrokesBeforeIt) {
  EXPECT_EQ(ErrorOf([] { DrawCommands("BM10,10 C2 R5 X R5"); }), "Illegal function call");
  EXPECT_EQ(Active().At(15, 10), 2);
  EXPECT_EQ(Active().At(16, 10), 0);
  EXPECT_EQ(PenX(), 15);
  EXPECT_EQ(sys.screen.draw.draw_colour, 2);
  for (std::string_view bad : {"TA361", "C", "P1", "M1", "U5.5", "U123456", "Q"}) {
    EXPECT_EQ(ErrorOf([&] { DrawCommands(bad); }), "Illegal function call") << bad;
  }
  EXPECT_EQ(ErrorOf([] { DrawCommands(""); }), "");
}

// Strings far larger than the page draw only what lands on it, quickly.
TEST_F(DrawCommandsTest, HugeMovesAndRepeatedFillsStayCheap) {
  std::string far = "BM0,5";
  for (int i = 0; i < 3000; ++i) far += "R9999";
  for (int i = 0; i < 3000; ++i) far += "M+9999,-9999";
  DrawCommands(far);
  for (int x = 0; x < 640; ++x) ASSERT_EQ(Active().At(x, 5), 15) << x;
  EXPECT_EQ(Count(15), 640);

  std::string fills = "BM320,175";
  for (int i = 0; i < 200; ++i) fills += i % 2 ? "P1,15" : "P2,15";
  for (int i = 0; i < 3000; ++i) fills += "P1,2";
  DrawCommands(fills);
  EXPECT_EQ(Count(1), 640 * (350 - 6));  // all below the white row
}

}  // namespace
}  // namespace quafflin
