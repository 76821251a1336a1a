// The headless runner: scripts, shots, trace, exit statuses.
#include "tools/sim_runner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "display/keyboard.h"
#include "machine/sim/sim_machine.h"
#include "shell/start_options.h"
#include "display/music.h"
#include "display/display_state.h"
#include "tests/support/test_files.h"
#include "tools/sim_help.h"
#include "tools/sim_script.h"

namespace quafflin {
namespace {

namespace fs = std::filesystem;

// Fixture that runs the runner inside the test process through RunSim. Each test gets a folder of
// its own, made before the test body and removed with its contents after it, so shots and traces
// need no clean-up in the tests.
class SimRunnerTest : public ::testing::Test {
 protected:
  // Set while the fixture object is built, when gtest already knows the current test. The name
  // holds the test's name but not its suite's, so two tests of one name in this class and in a
  // class derived from it would use the same folder.
  fs::path dir = TestFilePath(std::string("sim-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const std::string& name) const { return (dir / name).string(); }

  // Takes the options by value, so a test can pass the same `o` to several runs and only the
  // script and its name change in the copy. What the runner says on its error stream replaces
  // `errors`, which therefore describes the last run only.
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

// The waits add up to the times in the trace: space at 8 s, up at 9 s, Enter at 9.5 s, which
// prints the prompt, then both shots and the last space at 10.5 s. The shots stand before that
// space in the script because the space ends the program.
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
  // A binary PGM: size, then the highest value (15, for 16 colours), then one byte a pixel. The
  // header is 14 bytes, so the whole file must be 14 + 640 * 350 = 224014 bytes. The size is
  // asserted before the loop, which indexes the pixels unchecked.
  const std::string header = "P5\n640 350\n15\n";
  ASSERT_EQ(image.substr(0, header.size()), header);
  ASSERT_EQ(image.size(), header.size() + 640u * 350u);
  int lit = 0;
  for (size_t i = 0; i < 640u * 350u; ++i) {
    const int colour = static_cast<unsigned char>(image[header.size() + i]);
    const int x = static_cast<int>(i % 640), y = static_cast<int>(i / 640);
    if (colour == 0) continue;
    ASSERT_EQ(colour, 15) << "at " << x << "," << y;
    // The prompt is printed at row 18, column 1, counted from 1, in cells 8 wide and 14 high. Row
    // 18 covers y 238 to 251, and the 24 characters of "Press any key to exit..." cover x 0 to
    // 191.
    ASSERT_TRUE(y >= 17 * 14 && y < 18 * 14 && x < 24 * 8) << "lit pixel outside the prompt at " << x << "," << y;
    ++lit;
  }
  // A wholly black picture would pass the loop above, so some lit pixels are asked for as well.
  EXPECT_GT(lit, 100);
  // The PNG signature starts with a byte that is not text, and the letters follow it at index 1.
  EXPECT_EQ(Slurp(png).substr(1, 3), "PNG");

  const std::string trace = Slurp(o.trace_path);
  // Each line is searched for by itself with its newline, so the ends of the lines count but their
  // order and what lies between them do not.
  for (const char* line : {"0.000 mode 640x350 1 0\n", "9.500 print 18 1 \"Press any key to exit...\"\n",
                           "9.500 copy 1 0\n", "10.500 mode text 0 0\n", "10.500 exit 0\n"}) {
    EXPECT_NE(trace.find(line), std::string::npos) << "missing: " << line << "in\n" << trace;
  }
}

TEST_F(SimRunnerTest, ScriptEndWithoutUntilExitStopsTheRun) {
  EXPECT_EQ(Run("wait 5"), 0) << errors;
}

// Both ways of running past the limit of 10 s give the same status: waiting for an exit that no
// key brings about, and a plain wait of 20 s.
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
    // The trace file stands for the run: had the program started, a file would lie at this path.
    EXPECT_FALSE(fs::exists(o.trace_path)) << "nothing runs for " << c.script;
  }
}

TEST(SimScript, KeyNames) {
  struct Case {
    const char* name;
    std::string text;
  };
  // Function and editing keys are two characters, a zero byte and the scan code. The length 2 must
  // be given, since a string made from a plain literal would stop at the zero byte. ';' is
  // character 59, so "f1" and "scan:59" give the same text; 'D' is 68 for F10 and 'S' is 83 for
  // Del.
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
  // Names must match in full and in case: "enterx" and "F1" are refused though "enter" and "f1"
  // are keys. A number must follow "code:" and fit its range, as "scan:300" does not.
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
  // 23 * 3600 + 59 * 60 + 59.95 = 86399.95 s after midnight.
  EXPECT_DOUBLE_EQ(o.start_seconds, 86399.95);
  EXPECT_EQ(o.seed, 7.0);
  EXPECT_EQ(o.max_seconds, 60.0);
  EXPECT_EQ(o.script, "wait 1");

  // The first element spells out its type because the list's element type is deduced from it; the
  // braced lists after it have no type of their own.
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
  // std::system returns a wait status, not the exit status, so it has to be taken apart with the W
  // macros.
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

// --- every way a run can go wrong: one line, the right status -----------------------------------

struct Outcome {
  // Stays -1 for a run that did not exit by itself, such as one ended by a signal, so it cannot be
  // mistaken for an exit status.
  int status = -1;
  std::string err;
  std::string out;
};

// Runs the runner's binary in `dir` with `args`, as a user would (no shell in between).
Outcome RunBinary(const fs::path& dir, const std::vector<std::string>& args) {
  // Output goes to files, not pipes, so the parent can wait for the child to end and read
  // afterwards, with no full pipe to stall a talkative run.
  const fs::path err_path = dir / "stderr.txt", out_path = dir / "stdout.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    // The child changes folder first, so that relative names in `args` such as "full.png" are
    // found in the test's folder. It leaves by _exit on failure, because returning would run the
    // remaining tests a second time in the child. 127 then shows up as the run's status.
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, 2) < 0) _exit(127);
    const int out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out_fd < 0 || dup2(out_fd, 1) < 0) _exit(127);
    // argv[0] is the program's path and a null pointer ends the list. The pointers refer to the
    // strings in `args`, which live until execv replaces the process; execv returns only when it
    // fails.
    std::vector<char*> argv{const_cast<char*>(QUAFFLIN_SIM_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(QUAFFLIN_SIM_PATH, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Outcome out;
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(err_path, std::ios::binary);
  out.err.assign(std::istreambuf_iterator<char>(in), {});
  std::ifstream stdout_in(out_path, std::ios::binary);
  out.out.assign(std::istreambuf_iterator<char>(stdout_in), {});
  // Both files go before the return, so a test that looks into `dir` afterwards sees only what the
  // runner left there.
  fs::remove(err_path);
  fs::remove(out_path);
  return out;
}

// Shares the folder and Slurp with its base, but its tests start the built binary through
// RunBinary, so they see the real exit status and the text of both output streams.
class SimRunnerRefusesTest : public SimRunnerTest {};

TEST_F(SimRunnerRefusesTest, EachFaultIsOneLineWithItsStatus) {
  // Files that take no writes, and a script file for each shape of text.
  fs::create_symlink("/dev/full", dir / "full.png");
  // /dev/full can be opened, but writes to it fail for lack of space. Through these links the
  // fault appears only once the run writes the file, unlike folder.png, which is refused before
  // the start.
  fs::create_symlink("/dev/full", dir / "full.pgm");
  fs::create_symlink("/dev/full", dir / "full.wav");
  fs::create_directory(dir / "folder.png");
  std::ofstream(dir / "empty.txt").flush();
  std::ofstream(dir / "comments.txt") << "# only a comment\n\n";
  std::ofstream(dir / "binary.txt", std::ios::binary) << std::string("wait 1\n\x01\xfe\x7f", 10);
  // One word of 10 MiB, to show that the message is cut to 40 characters however long the step is.
  std::ofstream(dir / "huge.txt") << std::string(10 << 20, 'x');
  // The last space ends the program at 8 + 1 + 0.5 + 1 = 10.5 s, and the script waits 2 s more. A
  // shot added after it is due at 12.5 s, when there is no screen left to take.
  const std::string to_the_end = "wait 8 space wait 1 up wait 0.5 enter wait 1 space wait 2";

  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;   // a part of the one line on standard error
    // Compared only for cases that give no --trace of their own, since only those get the
    // trace.txt that shows a run.
    bool runs;             // whether the program runs at all (writing the trace)
  };
  // In this table a fault met while the program runs gives kSimIncomplete, and one found
  // beforehand gives kSimBadUsage with `runs` false.
  const Case cases[] = {
      // Files that fail while the run writes them.
      {{"--trace", "/dev/full", "--keys", "wait 1"}, kSimIncomplete,
       "--trace: cannot write /dev/full: No space left on device", true},
      {{"--keys", "wait 1 shot full.png"}, kSimIncomplete,
       "script line 1: step 'shot': cannot write full.png: No space left on device", true},
      {{"--keys", "wait 1 shot full.pgm"}, kSimIncomplete, "cannot write full.pgm: No space", true},
      {{"--wav", "full.wav", "--keys", "wait 1"}, kSimIncomplete,
       "--wav: cannot write full.wav: No space left on device", true},
      // A shot the program never reached.
      {{"--keys", to_the_end + "\nshot late.png"}, kSimIncomplete,
       "script line 2: step 'shot' at 12.500 s: the program had ended at 10.500 s", true},
      // Files found unwritable before anything runs.
      {{"--keys", "wait 1 shot no/such/folder/a.png"}, kSimBadUsage,
       "script line 1: step 'shot': cannot write no/such/folder/a.png: No such file", false},
      {{"--keys", "wait 1 shot folder.png"}, kSimBadUsage, "cannot write folder.png: it is a folder",
       false},
      {{"--wav", "no/such/folder/a.wav", "--keys", "wait 1"}, kSimBadUsage,
       "--wav: cannot write no/such/folder/a.wav: No such file", false},
      {{"--wav", "a.wav", "--keys", "wait 3601"}, kSimBadUsage,
       "--wav records at most 3600 s of sound, and the script runs for 3601.000 s", false},
      // An option without its value does not take the next option as one.
      {{"--trace", "--keys", "wait 1"}, kSimBadUsage, "--trace needs a file name, not the option --keys",
       false},
      {{"--wav", "--trace", "t.txt", "--keys", "wait 1"}, kSimBadUsage,
       "--wav needs a file name, not the option --trace", false},
      {{"--keys"}, kSimBadUsage, "--keys needs a script", false},
      // No steps, however the script is given.
      {{"--keys", ""}, kSimBadUsage, "--keys: the script has no steps", false},
      {{"--keys", " # nothing\n"}, kSimBadUsage, "--keys: the script has no steps", false},
      {{"empty.txt"}, kSimBadUsage, "empty.txt: the script has no steps", false},
      {{"comments.txt"}, kSimBadUsage, "comments.txt: the script has no steps", false},
      {{"."}, kSimBadUsage, "cannot read the script file .: it is a folder", false},
      // Times of day: two digits each, nothing around them.
      {{"--start", " 1:00:00", "--keys", "wait 1"}, kSimBadUsage, "not ' 1:00:00'", false},
      {{"--start", "+1:+0:+0", "--keys", "wait 1"}, kSimBadUsage, "not '+1:+0:+0'", false},
      {{"--start", "1:2:3", "--keys", "wait 1"}, kSimBadUsage, "not '1:2:3'", false},
      {{"--start", "12:00:00.5", "--keys", "wait 1"}, kSimBadUsage, "not '12:00:00.5'", false},
      {{"--start", "12:00:00 ", "--keys", "wait 1"}, kSimBadUsage, "not '12:00:00 '", false},
      {{"--start", "24:00:00", "--keys", "wait 1"}, kSimBadUsage, "not '24:00:00'", false},
      {{"--seed", " 5", "--keys", "wait 1"}, kSimBadUsage, "--seed wants a number, not ' 5'", false},
      // What the user gave is shown escaped and cut short.
      {{"binary.txt"}, kSimBadUsage, "binary.txt: script line 2: step '\\x01\\xFE\\x7F': unknown step",
       false},
      {{"huge.txt"}, kSimBadUsage, "step '" + std::string(40, 'x') + "...': unknown step", false},
      {{"--start", std::string("\x1b[2J", 4), "--keys", "x"}, kSimBadUsage, "not '\\x1B[2J'", false},
      {{"--frobnicate\x01", "--keys", "x"}, kSimBadUsage, "unknown option --frobnicate\\x01", false},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += "[" + a.substr(0, 60) + "] ";
    SCOPED_TRACE(shown);
    std::vector<std::string> args = c.args;
    if (std::find(args.begin(), args.end(), "--trace") == args.end()) {
      // Put in front, not at the end: after a lone "--keys" it would stand where that option's
      // missing script belongs and change the case. `args` is a copy, so `c.args` still tells
      // below whether the case had its own --trace.
      args.insert(args.begin(), {"--trace", "trace.txt"});
    }
    const Outcome out = RunBinary(dir, args);
    EXPECT_EQ(out.status, c.status) << out.err;
    EXPECT_NE(out.err.find(c.message), std::string::npos) << out.err;
    // One newline means one line, even where the user's text held control characters; these must
    // come out escaped.
    EXPECT_EQ(std::count(out.err.begin(), out.err.end(), '\n'), 1) << out.err;
    EXPECT_LT(out.err.size(), 200u);
    const bool ran = fs::exists(dir / "trace.txt");
    if (std::find(c.args.begin(), c.args.end(), "--trace") == c.args.end()) {
      EXPECT_EQ(ran, c.runs) << "whether anything ran";
    }
    // In the case "--trace --keys", taking the second option as the first one's value would write
    // a trace to a file of that name.
    EXPECT_FALSE(fs::exists(dir / "--keys")) << "an option taken as a file name";
    // Left in place, trace.txt would make the next case look as if it had run. Removing a file
    // that is not there is no error.
    fs::remove(dir / "trace.txt");
    fs::remove(dir / "a.wav");
    fs::remove(dir / "late.png");
  }
}

TEST_F(SimRunnerRefusesTest, AWrittenTraceIsWholeAndAShotBeforeTheEndIsTaken) {
  // The shot falls at 10.5 s like the space after it, but comes first in the script, so the
  // program is still there to be drawn.
  const Outcome out = RunBinary(
      dir, {"--trace", "t.txt", "--keys",
            "wait 8 space wait 1 up wait 0.5 enter wait 1 shot close.png space until-exit"});
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.err, "");
  EXPECT_TRUE(fs::exists(dir / "close.png"));
  const std::string trace = Slurp(Path("t.txt"));
  EXPECT_TRUE(trace.ends_with("10.500 exit 0\n")) << trace.substr(trace.size() - 100);
}

// Standard output, even when it is a file, is written to as it is and never replaced.
TEST_F(SimRunnerRefusesTest, ATraceToStandardOutputGoesWhereStandardOutputGoes) {
  // Standard output is a file here, opened by RunBinary. Had the runner put a new file in its
  // place, the text read back through the old name would differ or a leftover would remain in the
  // folder.
  const Outcome out = RunBinary(dir, {"--trace", "/dev/stdout", "--keys", "wait 8 space wait 1"});
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_TRUE(out.out.starts_with("0.000 mode 640x350 1 0\n")) << out.out.substr(0, 100);
  EXPECT_NE(out.out.find(" key \" \"\n"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(dir)) << "nothing left beside standard output's file";
}

// --- what the runner says about itself -------------------------------------------------------

TEST_F(SimRunnerRefusesTest, HelpAndVersionAnswerAndNoArgumentsIsAnError) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;           // the whole of standard output
    std::string err_part;      // a part of the one line on standard error, or "" for none
  };
  const std::string version = std::string("quafflin-sim ") + VersionNumber() + "\n";
  // --help wins over --version and over a missing script, whatever the order, but an unknown
  // option is still refused after it.
  const Case cases[] = {
      {{"--help"}, 0, SimHelpText(), ""},
      {{"-h"}, 0, SimHelpText(), ""},
      {{"--version"}, 0, version, ""},
      {{"--version", "--help"}, 0, SimHelpText(), ""},
      {{"--seed", "3", "--help"}, 0, SimHelpText(), ""},
      {{}, kSimBadUsage, "", "usage: quafflin-sim ["},
      {{"--seed", "3"}, kSimBadUsage, "", "(--help tells more)"},
      {{"--help", "--frobnicate"}, kSimBadUsage, "", "unknown option --frobnicate"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += "[" + a + "] ";
    SCOPED_TRACE(shown);
    const Outcome out = RunBinary(dir, c.args);
    EXPECT_EQ(out.status, c.status) << out.err;
    EXPECT_EQ(out.out, c.out);
    if (c.err_part.empty()) {
      EXPECT_EQ(out.err, "");
    } else {
      EXPECT_NE(out.err.find(c.err_part), std::string::npos) << out.err;
      EXPECT_EQ(std::count(out.err.begin(), out.err.end(), '\n'), 1) << out.err;
    }
  }
  // An answer that cannot be written is said, not lost.
  const std::string command = std::string(QUAFFLIN_SIM_PATH) + " --help >/dev/full 2>" + Path("err.txt");
  // This run goes through a shell, unlike the others, because RunBinary sends standard output to a
  // file that accepts writes and here it has to fail.
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kSimIncomplete);
  EXPECT_EQ(Slurp(Path("err.txt")), "quafflin-sim: cannot write to standard output: No space left on device\n");
}

// The help and the manual page name every word of the script and every word a trace holds:
// the key names the script takes, and the words of a trace through the title, the menu, a card
// game, POWER HOUR and the closing screen.
TEST_F(SimRunnerTest, HelpAndManualNameEveryScriptWordAndTraceWord) {
  SimOptions o;
  o.trace_path = Path("t.txt");
  ASSERT_EQ(Run("wait 8 space wait 1 enter wait 1 enter wait 3 space wait 3 space wait 2 esc "
                "wait 2 down down down enter wait 2 esc wait 2 shot " + Path("m.png") +
                " up wait 0.5 enter wait 1 space until-exit", o), 0) << errors;
  std::set<std::string> trace_words;
  std::ifstream trace(o.trace_path);
  // Takes the time and the event's word from each line and drops the rest, so "10.500 mode text 0
  // 0" adds only "mode".
  for (std::string time, word, rest; trace >> time >> word && std::getline(trace, rest);) {
    trace_words.insert(word);
  }
  // The checks below go through the words found here, so a run that showed fewer kinds of event
  // would make them weaker without failing.
  EXPECT_GE(trace_words.size(), 14u) << "the run shows every kind of event";

  // The manual page with its font changes and escapes taken out.
  std::string manual = Slurp(std::string(QUAFFLIN_SOURCE_DIR) + "/data/man/quafflin-sim.6");
  // "\e" is replaced last, since the backslash it yields could otherwise join the letters after it
  // and be taken for another escape.
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"\\fB", ""}, {"\\fI", ""}, {"\\fR", ""}, {"\\fP", ""}, {"\\-", "-"},
           {"\\(dq", "\""}, {"\\e", "\\"}}) {
    // The search goes on behind the replacement. Where that is empty it goes on at the same place,
    // so two font changes in a row are both removed.
    for (size_t at = manual.find(from); at != std::string::npos; at = manual.find(from, at + to.size())) {
      manual.replace(at, from.size(), to);
    }
  }
  const std::string help = SimHelpText();
  const auto words_of = [](const std::string& text) {
    std::set<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) {
      // The word is kept as it stands too, so one that ends in a dot or comma by right is still
      // found; "enter," gives both "enter," and "enter".
      words.insert(w);
      // A word at the end of a sentence or list in the manual.
      while (!w.empty() && (w.back() == ',' || w.back() == '.')) w.pop_back();
      words.insert(w);
    }
    return words;
  };
  const std::set<std::string> help_words = words_of(help), manual_words = words_of(manual);
  std::vector<std::string> script_words = {"wait", "shot", "until-exit", "code:N", "scan:N", "#"};
  // The key names come from the runner's own list, so a key added there fails this test until the
  // help and the manual name it.
  for (std::string_view key : NamedKeys()) script_words.emplace_back(key);
  for (const std::set<std::string>* words : {&help_words, &manual_words}) {
    SCOPED_TRACE(words == &help_words ? "--help" : "the manual page");
    for (const std::string& w : script_words) EXPECT_TRUE(words->count(w)) << "script word " << w;
    for (const std::string& w : trace_words) EXPECT_TRUE(words->count(w)) << "trace word " << w;
    for (const char* option : {"--keys", "--start", "--seed", "--trace", "--wav", "--max-seconds",
                               "--help", "--version"}) {
      EXPECT_TRUE(words->count(option)) << option;
    }
  }
  // The trace's words each open a line of their own in the help's list.
  for (const std::string& w : trace_words) {
    // Stricter than the word check above, which a mention anywhere in the text would satisfy: the
    // word must follow a line's two leading blanks.
    EXPECT_NE(help.find("\n  " + w + " "), std::string::npos) << w;
  }
}

TEST(SimMachineSpeakerLog, KeptOnlyWhenAsked) {
  // The run with the log kept shows that this tone does leave entries, so the empty log of the
  // other run comes from the switch and not from silence.
  for (bool keep : {true, false}) {
    SimMachine machine(0);
    DisplayState sys(machine);
    machine.KeepSpeakerLog(keep);
    SoundTone(440, 2);
    // AdvanceTo takes a point in time, not a length; from a start at cycle 0, kTimerHz is one
    // second on.
    machine.AdvanceTo(kTimerHz);
    EXPECT_EQ(machine.SpeakerLog().empty(), !keep);
  }
}

}  // namespace
}  // namespace quafflin
