// The way of every real machine's keys to the program: each press kept in order, a held
// key's repeats only while no key waits, none after the key is let go.
#include "machine/key_input.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quafflin {
namespace {

struct Step {
  enum Op { kPress, kRepeat, kRelease, kTake } op;
  std::string text;     // pressed or repeated; for kTake the key expected, "" for none
  int number = 0;       // the source for kRepeat and kRelease, the program's waiting keys for kTake
};

Step Press(std::string text) { return {Step::kPress, std::move(text)}; }
Step Repeat(std::string text, int source) { return {Step::kRepeat, std::move(text), source}; }
Step Release(int source) { return {Step::kRelease, "", source}; }
// The program, with `waiting` keys in its buffer, takes the next key: `want`, or none for "".
Step Take(int waiting, std::string want) { return {Step::kTake, std::move(want), waiting}; }

struct Case {
  const char* name;
  std::vector<Step> steps;
};
std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

class KeyInputRule : public ::testing::TestWithParam<Case> {};

TEST_P(KeyInputRule, HandsOverWhatTheRuleKeeps) {
  KeyInput input;
  int i = 0;
  for (const Step& s : GetParam().steps) {
    switch (s.op) {
      case Step::kPress: input.Press(s.text); break;
      case Step::kRepeat: input.Repeat(s.text, s.number); break;
      case Step::kRelease: input.Release(s.number); break;
      case Step::kTake: {
        if (!s.text.empty()) EXPECT_TRUE(input.HasKey()) << "before step " << i;
        const std::optional<std::string> got = input.Take(static_cast<size_t>(s.number));
        EXPECT_EQ(got.value_or(""), s.text) << "step " << i;
        break;
      }
    }
    ++i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, KeyInputRule,
    ::testing::Values(
        Case{"PressesAllKeptInOrder",
             {Press("a"), Press("b"), Press("c"), Take(0, "a"), Take(1, "b"), Take(2, "c"), Take(3, "")}},
        Case{"PressesKeptHoweverManyWait", {Take(14, ""), Press("a"), Press("b"), Take(14, "a"), Take(15, "b")}},
        Case{"ARepeatIsKeptWhenNothingWaits", {Repeat("x", 1), Take(0, "x")}},
        Case{"ARepeatBehindAWaitingPressIsDropped", {Press("a"), Repeat("a", 1), Take(0, "a"), Take(1, "")}},
        Case{"ARepeatWhileTheProgramHoldsKeysIsDropped", {Take(2, ""), Repeat("x", 1), Take(2, "")}},
        Case{"TheKeyHandedOverCountsAsWaiting",
             {Press("a"), Take(0, "a"), Repeat("a", 1), Take(1, ""), Repeat("a", 1), Take(0, "")}},
        Case{"RepeatsComeAgainOnceTheProgramHasReadItsKeys",
             {Take(1, ""), Repeat("x", 1), Take(0, ""), Repeat("x", 1), Take(0, "x")}},
        Case{"OneRepeatWaitsAtMost", {Repeat("x", 1), Repeat("x", 1), Repeat("x", 1), Take(0, "x"), Take(1, "")}},
        Case{"ARepeatOvertakenByTheProgramsBufferIsDropped", {Repeat("x", 1), Take(3, "")}},
        Case{"APressAfterARepeatComesBehindIt", {Repeat("x", 1), Press("b"), Take(0, "x"), Take(1, "b")}},
        Case{"APressBehindADroppedRepeatStillComes",
             {Press("a"), Repeat("a", 1), Press("b"), Take(0, "a"), Take(1, "b"), Take(2, "")}},
        Case{"LettingGoDropsTheRepeatNotYetHandedOver", {Repeat("x", 1), Release(1), Take(0, "")}},
        Case{"LettingGoKeepsTheKeysPress", {Press("x"), Release(1), Take(0, "x")}},
        Case{"LettingGoOfAnotherKeyKeepsTheRepeat", {Repeat("x", 1), Release(2), Take(0, "x")}},
        Case{"LettingGoAfterTheRepeatWasTakenChangesNothing",
             {Repeat("x", 1), Take(0, "x"), Release(1), Press("b"), Take(0, "b")}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quafflin
