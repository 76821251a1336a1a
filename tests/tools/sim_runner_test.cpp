// The headless runner: scripts, shots, trace, exit statuses.
#include "tools/sim_runner.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display/keyboard.h"
#include "tools/sim_script.h"

namespace quafflin {
namespace {

namespace fs = std::filesystem;

class SimRunnerTest : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() /
                 ("quafflin-sim-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const std::string& name) const { return (dir / name).string(); }

  int Run(const std::string& script, SimOptions o = {}) {
    o.script = script;
    o.script_name = "--keys";
    std::ostringstream err;
    const int status = RunSim(o, err);
    errors = err.str();
    return status;
  }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string errors;
};

TEST_F(SimRunnerTest, ClosingScreenShotAndTrace) {
  SimOptions o;
  o.trace_path = Path("t.txt");
  const std::string pgm = Path("a.pgm"), png = Path("a.png");
  // Through the title and the menu's "EXIT" to the closing screen.
  ASSERT_EQ(Run("wait 8 space wait 1 up wait 0.5 enter wait 1 shot " + png + " shot " + pgm +
                    " space until-exit",
                o),
            0)
      << errors;

  const std::string image = Slurp(pgm);
  const std::string header = "P5\n640 350\n15\n";
  ASSERT_EQ(image.substr(0, header.size()), header);
  ASSERT_EQ(image.size(), header.size() + 640u * 350u);
  int lit = 0;
  for (size_t i = 0; i < 640u * 350u; ++i) {
    const int colour = static_cast<unsigned char>(image[header.size() + i]);
    const int x = static_cast<int>(i % 640), y = static_cast<int>(i / 640);
    if (colour == 0) continue;
    ASSERT_EQ(colour, 15) << "at " << x << "," << y;
    ASSERT_TRUE(y >= 17 * 14 && y < 18 * 14 && x < 24 * 8) << "lit pixel outside the prompt at " << x << "," << y;
    ++lit;
  }
  EXPECT_GT(lit, 100);
  EXPECT_EQ(Slurp(png).substr(1, 3), "PNG");

  const std::string trace = Slurp(o.trace_path);
  for (const char* line : {"0.000 mode 640x350 1 0\n", "9.500 print 18 1 \"Press any key to exit...\"\n",
                           "9.500 copy 1 0\n", "10.500 mode text 0 0\n", "10.500 exit 0\n"}) {
    EXPECT_NE(trace.find(line), std::string::npos) << "missing: " << line << "in\n" << trace;
  }
}

TEST_F(SimRunnerTest, ScriptEndWithoutUntilExitStopsTheRun) {
  EXPECT_EQ(Run("wait 5"), 0) << errors;
}

TEST_F(SimRunnerTest, VirtualTimeLimitIsStatus3) {
  SimOptions o;
  o.max_seconds = 10;
  EXPECT_EQ(Run("until-exit", o), kSimTimeLimit);
  EXPECT_NE(errors.find("limit"), std::string::npos);
  EXPECT_EQ(Run("wait 20", o), kSimTimeLimit);
}

TEST_F(SimRunnerTest, BadScriptsAreRefusedBeforeAnythingRuns) {
  struct Case {
    std::string script;
    std::string message;
  };
  const Case cases[] = {
      {"wait 1\n  jump", "line 2: step 'jump': unknown step"},
      {"wait", "line 1: step 'wait'"},
      {"wait soon", "line 1: step 'wait'"},
      {"wait -1", "line 1: step 'wait'"},
      {"# a comment\nwait 1 shot", "line 2: step 'shot'"},
      {"shot a.jpg", "line 1: step 'shot'"},
      {"code:256", "line 1: step 'code:256'"},
      {"until-exit space", "line 1: step 'space'"},
  };
  for (const Case& c : cases) {
    SimOptions o;
    o.trace_path = Path("never.txt");
    EXPECT_EQ(Run(c.script, o), kSimBadUsage) << c.script;
    EXPECT_NE(errors.find(c.message), std::string::npos) << c.script << " gave: " << errors;
    EXPECT_FALSE(fs::exists(o.trace_path)) << "nothing runs for " << c.script;
  }
}

TEST(SimScript, KeyNames) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"enter", kEnterKey},      {"esc", kEscapeKey},          {"space", " "},
      {"tab", "\t"},            {"backspace", "\b"},      {"a", "a"},
      {"7", "7"},               {"?", "?"},               {"code:0", std::string(1, '\0')},
      {"code:27", kEscapeKey},  {"up", kUpKey},           {"down", kDownKey},
      {"left", kLeftKey},       {"right", kRightKey},
      {"f1", std::string("\0;", 2)},   {"f10", std::string("\0D", 2)},
      {"del", std::string("\0S", 2)},  {"scan:59", std::string("\0;", 2)},
  };
  for (const Case& c : cases) {
    auto text = KeyTextOfName(c.name);
    ASSERT_TRUE(text.has_value()) << c.name;
    EXPECT_EQ(*text, c.text) << c.name;
  }
  for (const char* bad : {"", "enterx", "code:", "code:x", "scan:300", "F1"}) {
    EXPECT_FALSE(KeyTextOfName(bad).has_value()) << bad;
  }
}

TEST(SimArgs, OptionsAndErrors) {
  SimOptions o;
  std::string error;
  ASSERT_TRUE(ParseSimArgs({"--start", "23:59:59.95", "--seed", "7", "--max-seconds", "60",
                            "--keys", "wait 1"},
                           &o, &error))
      << error;
  EXPECT_DOUBLE_EQ(o.start_seconds, 86399.95);
  EXPECT_EQ(o.seed, 7.0);
  EXPECT_EQ(o.max_seconds, 60.0);
  EXPECT_EQ(o.script, "wait 1");

  for (std::vector<std::string> bad :
       {std::vector<std::string>{}, {"--start", "25:00:00", "--keys", "x"}, {"--start", "12:00"},
        {"--seed"}, {"--frobnicate", "--keys", "x"}, {"/no/such/script/file"},
        {"--keys", "a", "--keys", "b"}, {"--max-seconds", "0", "--keys", "a"}}) {
    SimOptions ignored;
    EXPECT_FALSE(ParseSimArgs(bad, &ignored, &error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(SimBinary, UnreadableScriptFileIsStatus2) {
  const std::string command = std::string(QUAFFLIN_SIM_PATH) + " /no/such/file 2>/dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
}  // namespace quafflin
