#include "remote/remote_guard.h"

#include <gtest/gtest.h>

namespace quafflin {
namespace {

using Join = RemoteGuard::Join;

TEST(RemoteGuardJoin, FiveWrongCodesLockTheAddressOutForAMinute) {
  RemoteGuard guard("4321");
  for (int i = 1; i <= 4; ++i) {
    const auto a = guard.TryJoin("10.0.0.5", "1111", 0, i);
    EXPECT_EQ(a.result, Join::kWrong);
    EXPECT_EQ(a.tries_left, 5 - i);
  }
  EXPECT_EQ(guard.TryJoin("10.0.0.5", "1111", 0, 5).result, Join::kLocked);
  // Locked: even the right code is refused, until the minute is over.
  const auto locked = guard.TryJoin("10.0.0.5", "4321", 0, 64.9);
  EXPECT_EQ(locked.result, Join::kLocked);
  EXPECT_NEAR(locked.wait_s, 0.1, 1e-9);
  // Another address is not affected.
  EXPECT_EQ(guard.TryJoin("10.0.0.6", "4321", 0, 6).result, Join::kWelcome);
  // After the minute, a fresh start: the right code joins.
  EXPECT_EQ(guard.TryJoin("10.0.0.5", "4321", 0, 65).result, Join::kWelcome);
  EXPECT_EQ(guard.CountOf(RemoteCount::kWrongCode), 5u);
  EXPECT_EQ(guard.CountOf(RemoteCount::kLockedOut), 1u);
  EXPECT_EQ(guard.CountOf(RemoteCount::kRefusedWhileLocked), 1u);
}

TEST(RemoteGuardJoin, ARightCodeForgetsEarlierWrongOnes) {
  RemoteGuard guard("0000");
  for (int i = 0; i < 4; ++i) guard.TryJoin("a", "9999", 0, i);
  EXPECT_EQ(guard.TryJoin("a", "0000", 0, 4).result, Join::kWelcome);
  EXPECT_EQ(guard.TryJoin("a", "9999", 0, 5).tries_left, 4);
}

TEST(RemoteGuardJoin, SixteenPhonesAtMost) {
  RemoteGuard guard("1234");
  EXPECT_EQ(guard.TryJoin("a", "1234", 15, 0).result, Join::kWelcome);
  EXPECT_EQ(guard.TryJoin("a", "1234", 16, 0).result, Join::kFull);
  EXPECT_EQ(guard.CountOf(RemoteCount::kPhonesFull), 1u);
}

TEST(RemoteGuardKeyRate, TwentyKeysASecondWithABurstOfThree) {
  RemoteGuard::KeyRate rate;
  int admitted = 0;
  for (int i = 0; i < 30; ++i) admitted += rate.Admit(20, 3, 0.001 * i);  // 30 keys in 0.03 s
  EXPECT_EQ(admitted, 3);
  EXPECT_FALSE(rate.Admit(20, 3, 0.04));
  EXPECT_TRUE(rate.Admit(20, 3, 0.079));   // one key's worth again after 0.05 s
  EXPECT_FALSE(rate.Admit(20, 3, 0.08));
  // A flood for ten seconds is cut to the rate.
  RemoteGuard::KeyRate flood;
  admitted = 0;
  for (int i = 0; i <= 10000; ++i) admitted += flood.Admit(20, 3, 0.001 * i);
  EXPECT_EQ(admitted, 3 + 200);
}

TEST(RemoteGuardKeyRate, AnEvenTwentyASecondLosesNothingEvenWithJitter) {
  RemoteGuard::KeyRate steady;
  for (int i = 0; i < 2000; ++i) EXPECT_TRUE(steady.Admit(20, 3, i * 0.05)) << i;
  // Each key up to 20 ms early or late against its beat, as a phone's network delivers them.
  RemoteGuard::KeyRate jittered;
  uint32_t seed = 12345;
  for (int i = 0; i < 2000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double jitter = (static_cast<int>((seed >> 8) % 41) - 20) / 1000.0;
    EXPECT_TRUE(jittered.Admit(20, 3, 1 + i * 0.05 + jitter)) << i;
  }
}

TEST(RemoteGuardSummary, NamesEveryNonZeroCount) {
  RemoteGuard guard("1234");
  EXPECT_EQ(guard.Summary(), "nothing refused");
  guard.Count(RemoteCount::kKeysDropped, 12);
  guard.Count(RemoteCount::kForeignOrigin);
  EXPECT_EQ(guard.Summary(), "keys over the rate 12, foreign origins 1");
}

}  // namespace
}  // namespace quafflin
