// Every test on the simulated machine is bounded in virtual time: a wait that never ends
// fails its test at the limit, in a moment of real time, and a long game may raise it.
#include <gtest/gtest.h>

#include <optional>

#include "display/keyboard.h"
#include "machine/sim/sim_machine.h"
#include "tests/support/sim_fixture.h"

namespace quafflin {
namespace {

constexpr double TicksToSeconds(double ticks) { return ticks * kCyclesPerClockTick / kTimerHz; }

struct LimitCase {
  const char* name;
  int sleep_s;                       // SleepSeconds(n); 0 waits for a key that never comes
  std::optional<double> limit_s;     // raised limit, or the default
  bool ends_at_limit;
  double elapsed_s;                  // where virtual time stands afterwards, within a tick
};

class SimTimeLimitTest : public SimTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(SimTimeLimitTest, AWaitPastTheLimitFailsThere) {
  const LimitCase& c = GetParam();
  if (c.limit_s) LimitVirtualTime(*c.limit_s);
  if (c.ends_at_limit) {
    EXPECT_THROW(SleepSeconds(c.sleep_s), SimTimeLimitExceeded);
  } else {
    EXPECT_NO_THROW(SleepSeconds(c.sleep_s));
  }
  EXPECT_NEAR(ElapsedSeconds(), c.elapsed_s, 0.06);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, SimTimeLimitTest,
    ::testing::Values(LimitCase{"EndlessKeyWaitStopsAtTheDefault", 0, std::nullopt, true, kDefaultVirtualTimeLimit_s},
                      LimitCase{"LongSleepStopsAtTheDefault", 3900, std::nullopt, true, kDefaultVirtualTimeLimit_s},
                      LimitCase{"ARaisedLimitLetsAnHourAndMorePass", 3900, 2 * 3600.0, false, TicksToSeconds(18 * 3900 + 3902 / 5)},
                      LimitCase{"ARaisedLimitStillStopsAnEndlessWait", 0, 2 * 3600.0, true, 2 * 3600.0},
                      LimitCase{"AShortWaitIsUntouched", 5, std::nullopt, false, TicksToSeconds(18 * 5 + 7 / 5)}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quafflin
