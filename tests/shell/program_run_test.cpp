// The whole program on the headless runner, from the first frame of the title to the exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tests/support/trace_file.h"
#include "tools/sim_runner.h"

namespace quafflin {
namespace {

namespace fs = std::filesystem;

class ProgramRunTest : public ::testing::Test {
 protected:
  fs::path trace_path = TestFilePath(std::string("trace-") +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
  void TearDown() override { fs::remove(trace_path); }

  // Runs the script; returns the runner's status and fills `trace`.
  int Run(const std::string& script) {
    SimOptions o;
    o.script = script;
    o.script_name = "--keys";
    return RunSimTraced(o, trace_path, trace);
  }
  std::vector<TraceLine> Lines(const std::string& prefix) const {
    std::vector<TraceLine> out;
    for (const auto& l : trace) {
      if (l.text.starts_with(prefix)) out.push_back(l);
    }
    return out;
  }
  // The trace without the speaker's own lines, from the first line starting with `from`.
  std::vector<std::string> TextsFrom(const std::string& from) const {
    std::vector<std::string> out;
    bool on = false;
    for (const auto& l : trace) {
      on = on || l.text.starts_with(from);
      if (on && !l.text.starts_with("sound ")) out.push_back(l.text);
    }
    return out;
  }
  std::string Dump() const {
    std::string out;
    for (const auto& l : trace) out += std::to_string(l.seconds) + " " + l.text + "\n";
    return out;
  }

  std::vector<TraceLine> trace;
};

TEST_F(ProgramRunTest, FromTheTitleThroughTheMenuToTheExit) {
  ASSERT_EQ(Run("wait 8 space wait 1 up wait 0.4 down wait 0.4 down wait 0.4 up wait 0.4 up "
                "wait 0.4 enter wait 1 space until-exit"),
            0);
  ASSERT_GE(trace.size(), 10u);
  EXPECT_EQ(trace[0].text, "mode 640x350 1 0");
  EXPECT_EQ(trace[0].seconds, 0);

  // The sprite: 28 frames shown, the slide taking about 3 s.
  const auto copies = Lines("copy 1 0");
  ASSERT_EQ(copies.size(), 29u) << "28 frames and the closing screen\n" << Dump();
  EXPECT_NEAR(copies[27].seconds, 3.0, 0.15);
  // The maker's line and its tune, then the title screen.
  const auto makers = Lines("print 18 30 \"KELVARTH GAMES PRESENTS...\"");
  ASSERT_EQ(makers.size(), 3u);
  EXPECT_EQ(makers[0].seconds, copies[27].seconds);
  EXPECT_NEAR(makers[2].seconds - makers[0].seconds, 1.0, 0.12);
  EXPECT_EQ(Lines("music \"ABBCD\"").at(0).seconds, makers[2].seconds);
  const auto clears = Lines("cls 0");
  ASSERT_EQ(clears.size(), 2u) << "the title screen and the menu";
  EXPECT_NEAR(clears[0].seconds - makers[2].seconds, 1.99, 0.01);
  EXPECT_EQ(Lines("print 22 28 \"PRESS ANY KEY TO PLAY...\"").at(0).seconds, clears[0].seconds);
  // The tune loop until the space, which the menu does not see.
  const auto space = Lines("key \" \"");
  ASSERT_EQ(space.size(), 1u);
  EXPECT_GE(space[0].seconds, 8.0);
  EXPECT_LT(space[0].seconds, 8.52);
  EXPECT_GE(Lines("music ").size(), 4u);
  EXPECT_EQ(clears[1].seconds, space[0].seconds);

  // The menu: up wraps to "EXIT", down wraps back, then down, up, up; one beep a move, and the
  // marked item told as the marker shows on it.
  const auto Marked = [](int item) {
    static const char* const kTexts[] = {"THIRTEEN BEERS", "SCREW THE DEALER", "HORSE RACES", "POWER HOUR",
                                         "DRINKING SEVEN", "LINKS", "WAR", "EXIT"};
    return "tell {\"kind\":\"marked\",\"item\":" + std::to_string(item) + ",\"text\":\"" + kTexts[item - 1] + "\"}";
  };
  const std::string marker = " 19 \"\\x10\"";
  const std::string up = "key \"\\x00H\"", down = "key \"\\x00P\"";
  std::vector<std::string> expected = {"cls 0",
                                       "print 4 19 \"TODAY'S SPECIALS\"",
                                       "tell {\"kind\":\"menu\"}",
                                       "print 6" + marker,
                                       "print 6 20 \"THIRTEEN BEERS\"",
                                       Marked(1),
                                       "print 7 20 \"SCREW THE DEALER\"",
                                       "print 8 20 \"HORSE RACES\"",
                                       "print 9 20 \"POWER HOUR\"",
                                       "print 10 20 \"DRINKING SEVEN\"",
                                       "print 11 20 \"LINKS\"",
                                       "print 12 20 \"WAR\"",
                                       "print 13 20 \"EXIT\""};
  const std::pair<const std::string*, std::pair<int, int>> moves[] = {
      {&up, {6, 13}}, {&down, {13, 6}}, {&down, {6, 7}}, {&up, {7, 6}}, {&up, {6, 13}}};
  for (const auto& [key, rows] : moves) {
    expected.push_back(*key);
    expected.push_back("print " + std::to_string(rows.first) + " 19 \" \"");
    expected.push_back("print " + std::to_string(rows.second) + marker);
    expected.push_back("tone 500 3");
    expected.push_back(Marked(rows.second - 5));
  }
  // Enter on "EXIT": the closing screen, and the space ends the program.
  for (const char* line : {"key \"\\x0D\"", "mode 640x350 1 0", "cls 1",
                           "print 18 1 \"Press any key to exit...\"", "copy 1 0", "sleep 0",
                           "palette reset", "mode text 0 0", "exit 0"}) {
    expected.push_back(line);
  }
  auto menu_on = TextsFrom("key \" \"");
  menu_on.erase(menu_on.begin());
  EXPECT_EQ(menu_on, expected) << Dump();
  EXPECT_DOUBLE_EQ(Lines("exit 0").at(0).seconds, Lines("mode text").at(0).seconds);
  EXPECT_NEAR(Lines("exit 0").at(0).seconds, Lines("key \"\\x0D\"").at(0).seconds + 1, 0.001);
}

// An arrow pressed during the sprite ends the title after its first note and never reaches
// the menu: the marker waits on item 1 until the next key.
TEST_F(ProgramRunTest, ArrowDuringTheSpriteEndsTheTitleOnly) {
  ASSERT_EQ(Run("wait 1 up wait 9 up wait 0.4 enter wait 0.4 space until-exit"), 0);
  const auto music = Lines("music ");
  ASSERT_EQ(music.size(), 2u) << "\"ABBCD\" and the loop's first note\n" << Dump();
  EXPECT_EQ(music[1].text, "music \"B\"");
  const auto tones = Lines("tone ");
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NEAR(tones[0].seconds, 10.0, 0.001);
  EXPECT_EQ(Lines("print 13" + std::string(" 19 \"\\x10\"")).size(), 1u);
  EXPECT_EQ(Lines("print 13 19 \"\\x10\"")[0].seconds, tones[0].seconds);
  EXPECT_EQ(Lines("exit 0").size(), 1u);
}

}  // namespace
}  // namespace quafflin
