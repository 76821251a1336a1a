// Random keys through every game of the menu for a long stretch of virtual time: the program
// may only end normally, and every game is reached, left and played again and again.
//
// QUAFFLIN_SOAK_KEYS (keys inside games) and QUAFFLIN_SOAK_SEED lengthen or vary the run;
// scripts/soak runs a long one in the sanitizer build.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/product/key_soak.h"

namespace quafflin {
namespace {

uint64_t FromEnvironment(const char* name, uint64_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

TEST(KeySoak, RandomKeysThroughEveryGameEndOnlyNormally) {
  SoakOptions options;
  options.seed = FromEnvironment("QUAFFLIN_SOAK_SEED", 1);
  options.game_keys = FromEnvironment("QUAFFLIN_SOAK_KEYS", 20000);
  const SoakReport report = RunSoak(options);
  std::printf("key soak, seed %llu:\n%s", static_cast<unsigned long long>(options.seed), report.Table().c_str());
  // One line per item and one of totals, for scripts/soak to add up over several seeds.
  for (size_t i = 0; i < report.games.size(); ++i) {
    const GameTally& g = report.games[i];
    std::printf("soak-game %zu %llu %llu %llu %llu %llu %llu %s\n", i + 1, static_cast<unsigned long long>(g.entered),
                static_cast<unsigned long long>(g.escaped), static_cast<unsigned long long>(g.finished),
                static_cast<unsigned long long>(g.returned_without_key),
                static_cast<unsigned long long>(g.returned_otherwise), static_cast<unsigned long long>(g.keys),
                g.name.c_str());
  }
  std::printf("soak-total %llu %llu %llu %llu %llu %llu %zu\n", static_cast<unsigned long long>(report.keys_total),
              static_cast<unsigned long long>(report.keys_in_games), static_cast<unsigned long long>(report.bursts),
              static_cast<unsigned long long>(report.program_runs), static_cast<unsigned long long>(report.normal_ends),
              static_cast<unsigned long long>(report.virtual_cycles), report.faults.size());

  for (const std::string& fault : report.faults) ADD_FAILURE() << fault;
  EXPECT_EQ(report.normal_ends, report.program_runs) << "every run ends at the closing screen";
  EXPECT_GE(report.keys_in_games, options.game_keys);
  for (size_t i = 0; i < report.games.size(); ++i) {
    const GameTally& g = report.games[i];
    EXPECT_FALSE(g.name.empty()) << "item " << i + 1 << " never printed by the menu";
    EXPECT_GE(g.entered, 3u) << g.name;
    // Every way back to the menu is one of the game's own.
    EXPECT_EQ(g.entered, g.escaped + g.finished + g.returned_without_key + g.returned_otherwise) << g.name;
  }
}

// The waits that a real machine sleeps through to their moment (a key, a pause, a tune's end,
// POWER HOUR's minute) take in the same keys at the same cycles as waits stepped tick by tick:
// the trace of random keys through every game is the same to the cycle.
TEST(KeySoak, WaitsSleptThroughTheTicksGoAsThoseSteppedByThem) {
  for (const uint64_t seed : {uint64_t{3}, uint64_t{4}}) {
    SoakOptions options;
    options.seed = seed;
    options.game_keys = 3000;
    const SoakReport stepped = RunSoak(options);
    options.sleep_through_ticks = true;
    const SoakReport slept = RunSoak(options);
    EXPECT_TRUE(stepped.faults.empty() && slept.faults.empty()) << "seed " << seed;
    EXPECT_EQ(slept.trace_digest, stepped.trace_digest) << "seed " << seed;
    EXPECT_EQ(slept.virtual_cycles, stepped.virtual_cycles) << "seed " << seed;
    EXPECT_EQ(slept.keys_total, stepped.keys_total) << "seed " << seed;
  }
}

}  // namespace
}  // namespace quafflin
