// The ways the program ends: a programming error, a closed window, the closing screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/errors.h"
#include "display/keyboard.h"
#include "display/screen.h"
#include "machine/sim/sim_machine.h"
#include "shell/quafflin.h"
#include "tests/support/sim_fixture.h"

namespace quafflin {
namespace {

// A simulated machine that remembers its trace and what it was asked to report.
class RecordingMachine : public TestMachine {
 public:
  RecordingMachine() { SetTraceSink([this](uint64_t, std::string_view e) { events.emplace_back(e); }); }
  void ReportFatal(std::string_view message) override { reported = message; }
  std::vector<std::string> events;
  std::string reported;
};

TEST(ProgramEnd, AProgrammingErrorEndsTheRunWithStatus1AndItsMessage) {
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* message;
  };
  const Case cases[] = {
      {"a row outside the screen", [] { LocateCursor(40, 1); }, "Illegal function call"},
      {"a coordinate beyond the integers", [] { RoundCoord(1e6); }, "Overflow"},
  };
  for (const Case& c : cases) {
    RecordingMachine machine;
    RunOptions options;
    options.main_module = [&c] {
      SetScreenMode(Mode640x350, 0, 0);
      c.call();
      ADD_FAILURE() << c.what << ": the program went on";
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunQuafflin(machine, options), 1) << c.what;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(c.message) + "\n") << c.what;
    EXPECT_EQ(machine.reported, c.message) << c.what;
    ASSERT_FALSE(machine.events.empty());
    EXPECT_EQ(machine.events.back(), "exit 1") << c.what;
  }
}

// The real machine throws this from any wait once its window is closed.
class ClosingMachine : public RecordingMachine {
 public:
  void IdleToNextTick(uint64_t) override { throw QuitRequest{}; }
};

TEST(ProgramEnd, AClosedWindowEndsTheRunAtOnceWithStatus0) {
  ClosingMachine machine;
  RunOptions options;
  bool returned = false;
  options.main_module = [&returned] {
    SetScreenMode(Mode640x350, 0, 0);
    SleepSeconds(0);
    returned = true;
  };
  EXPECT_EQ(RunQuafflin(machine, options), 0);
  EXPECT_FALSE(returned);
  EXPECT_EQ(machine.events.back(), "exit 0");
  EXPECT_EQ(machine.reported, "");
}

}  // namespace
}  // namespace quafflin
