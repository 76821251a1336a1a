#include "remote/remote_sessions.h"

#include <gtest/gtest.h>

#include <set>

namespace quafflin {
namespace {

using Id = RemoteSessions::Id;

// A party on a simulated clock: connections by number, from the addresses given, with tokens
// and codes that are told apart by their count.
class Party : public ::testing::Test {
 protected:
  explicit Party(RemoteLimits limits = {})
      : sessions_("2468", limits,
                  [this] {
                    char t[33];
                    std::snprintf(t, sizeof t, "%032x", ++tokens_made_);
                    return std::string(t);
                  },
                  [this] { return std::to_string(1000 + ++codes_made_); }) {}

  RemoteSessions::Opened Open(Id id, const std::string& address) { return sessions_.Open(id, address, now_); }
  RemoteSessions::Answer Say(Id id, const RemoteMessage& m) { return sessions_.OnMessage(id, m, now_); }
  std::string Reply(Id id, const RemoteMessage& m) { return Say(id, m).reply; }
  // A new phone joined with the right code: its token.
  std::string Joined(Id id, const std::string& address) {
    EXPECT_TRUE(Open(id, address).accepted);
    const std::string reply = Reply(id, JoinMessage{sessions_.Guard().Code()});
    EXPECT_EQ(reply.rfind("welcome ", 0), 0u) << reply;
    return reply.substr(8, kSessionTokenChars);
  }

  RemoteSessions sessions_;
  double now_ = 0;
  unsigned tokens_made_ = 0;
  int codes_made_ = 0;
};

TEST_F(Party, FourConnectionsFromOneAddressAtMost) {
  for (Id id = 1; id <= 4; ++id) EXPECT_TRUE(Open(id, "10.0.0.9").accepted);
  EXPECT_FALSE(Open(5, "10.0.0.9").accepted);
  EXPECT_TRUE(Open(6, "10.0.0.10").accepted);
  sessions_.Closed(2);
  EXPECT_TRUE(Open(7, "10.0.0.9").accepted);
  EXPECT_EQ(sessions_.Guard().CountOf(RemoteCount::kAddressFull), 1u);
}

TEST_F(Party, AConnectionThatDoesNotJoinIsLetGoAfterTwentySeconds) {
  Open(1, "10.0.0.1");
  Open(2, "10.0.0.2");
  Joined(3, "10.0.0.3");
  now_ = 15;
  Say(2, WaitingMessage{});  // the code form's own message keeps its place
  now_ = 19.9;
  EXPECT_TRUE(sessions_.TakeSilent(now_).empty());
  now_ = 20;
  EXPECT_EQ(sessions_.TakeSilent(now_), std::vector<Id>{1});
  now_ = 34.9;
  EXPECT_TRUE(sessions_.TakeSilent(now_).empty());
  now_ = 35;
  EXPECT_EQ(sessions_.TakeSilent(now_), std::vector<Id>{2});
  now_ = 1000;
  EXPECT_TRUE(sessions_.TakeSilent(now_).empty());  // a joined phone stays however quiet
  EXPECT_EQ(sessions_.ConnectionsNow(), 1);
}

TEST_F(Party, WhenEveryPlaceIsTakenTheConnectionSilentLongestAtTheCodeFormGoes) {
  for (Id id = 1; id <= 16; ++id) Joined(id, "10.0.1." + std::to_string(id));
  for (Id id = 17; id <= 64; ++id) {
    now_ = static_cast<double>(id);
    ASSERT_TRUE(Open(id, "10.0.2." + std::to_string(id)).accepted);
  }
  now_ = 70;
  Say(17, WaitingMessage{});
  const auto opened = Open(65, "10.0.3.1");
  EXPECT_TRUE(opened.accepted);
  EXPECT_EQ(opened.let_go, std::optional<Id>(18));
  EXPECT_EQ(Reply(65, JoinMessage{"2468"}), "full");  // sixteen phones already
  EXPECT_EQ(sessions_.Guard().CountOf(RemoteCount::kLetGo), 1u);
}

TEST_F(Party, ASessionHoldsOnePlaceHoweverOftenItComesBack) {
  const std::string token = Joined(1, "10.0.0.1");
  Id id = 2;
  for (int i = 0; i < 20; ++i, ++id) {
    ASSERT_TRUE(Open(id, "10.0.0." + std::to_string(2 + i % 3)).accepted);
    const auto a = Say(id, ResumeMessage{token});
    EXPECT_EQ(a.reply.rfind("welcome " + token, 0), 0u) << a.reply;
    EXPECT_EQ(a.replaced, std::optional<Id>(id - 1));
    EXPECT_EQ(sessions_.PhonesNow(), 1);
  }
  // Fifteen more phones fill the places; none is told "full".
  for (int i = 0; i < 15; ++i) Joined(100 + i, "10.0.5." + std::to_string(i));
  EXPECT_EQ(sessions_.PhonesNow(), 16);
}

TEST_F(Party, KeysAndPlayerOnlyAfterJoining) {
  Open(1, "10.0.0.1");
  EXPECT_TRUE(Say(1, KeyMessage{RemoteKey::kUp}).close);
  Open(2, "10.0.0.1");
  EXPECT_TRUE(Say(2, PlayerMessage{3}).close);
  const std::string token = Joined(3, "10.0.0.1");
  EXPECT_EQ(Reply(3, PlayerMessage{3}), "player 3");
  const auto key = Say(3, KeyMessage{RemoteKey::kEnter});
  EXPECT_EQ(key.reply, "ok");
  EXPECT_EQ(key.player, 3);
  ASSERT_TRUE(key.key_text);
  EXPECT_EQ(*key.key_text, RemoteKeyText(RemoteKey::kEnter));
  // The player number goes with the session.
  sessions_.Closed(3);
  Open(4, "10.0.0.1");
  EXPECT_EQ(Reply(4, ResumeMessage{token}), "welcome " + token + " 3");
}

TEST_F(Party, TokensAreBoundedAndExpireADayAfterTheirLastUse) {
  const std::string kept = Joined(1, "10.0.0.1");
  sessions_.Closed(1);
  const std::string quiet = Joined(2, "10.0.0.1");
  sessions_.Closed(2);
  now_ = 3600;
  Open(3, "10.0.0.1");
  EXPECT_EQ(Reply(3, ResumeMessage{kept}).rfind("welcome", 0), 0u);  // a use: its day starts again
  sessions_.Closed(3);
  now_ = 86400 + 1;
  Open(4, "10.0.0.1");
  EXPECT_EQ(Reply(4, ResumeMessage{quiet}), "expired");
  EXPECT_EQ(Reply(4, ResumeMessage{kept}).rfind("welcome", 0), 0u);
  sessions_.Closed(4);
  // 100,000 joins keep at most 64 sessions; the most recent are the ones kept.
  std::string last;
  for (int i = 0; i < 100000; ++i) {
    now_ += 0.001;
    last = Joined(10 + i, "10.0.0.1");
    sessions_.Closed(10 + i);
  }
  EXPECT_LE(sessions_.TokensKept(), 64u);
  Open(5, "10.0.0.1");
  EXPECT_EQ(Reply(5, ResumeMessage{last}).rfind("welcome", 0), 0u);
}

TEST_F(Party, ARightCodeClearsOnlyItsOwnAddressesWrongCodes) {
  Open(1, "10.0.0.1");
  Open(2, "10.0.0.2");
  for (int i = 0; i < 4; ++i) Reply(2, JoinMessage{"1111"});
  Reply(1, JoinMessage{"1111"});
  EXPECT_EQ(Reply(1, JoinMessage{"2468"}).rfind("welcome", 0), 0u);
  EXPECT_EQ(Reply(2, JoinMessage{"1111"}), "locked 60");
}

// A guard that makes codes from a count, for guessing at from many addresses.
struct Guessed {
  int codes = 0;
  RemoteGuard guard{"2468", {}, [this] { return std::to_string(1000 + ++codes); }};

  // One join from address number `a`: true when the code was compared at all.
  bool Compared(int a, const std::string& code, double now_s, RemoteGuard::Join* result = nullptr) {
    const auto j = guard.TryJoin("10.1." + std::to_string(a / 250) + "." + std::to_string(a % 250), code, 0, now_s);
    if (result != nullptr) *result = j.result;
    return j.result == RemoteGuard::Join::kWrong || j.result == RemoteGuard::Join::kWelcome ||
           (j.result == RemoteGuard::Join::kLocked && j.wait_s == guard.Limits().lockout_s);
  }
};

TEST(RemoteGuardAcrossAddresses, ManyAddressesGuessNoFasterThanTheLimit) {
  // 2,000 addresses taking turns, each trying the next code as fast as answers come (20 a
  // second in all), for ten minutes and five seconds.
  Guessed g;
  int compared = 0;
  for (int step = 0; step < 605 * 20; ++step) {
    char code[5];
    std::snprintf(code, sizeof code, "%04d", 3000 + compared);  // never the code: 2468 or 10xx
    if (g.Compared(step % 2000, code, step / 20.0)) ++compared;
  }
  EXPECT_GE(compared, 20 + 600 / 10 - 1);  // twenty at once, then one every ten seconds
  EXPECT_LE(compared, 20 + 600 / 10 + 1);
  EXPECT_EQ(g.guard.CountOf(RemoteCount::kWrongCode), static_cast<uint64_t>(compared));
  EXPECT_TRUE(g.guard.Card(600).someone_guessing);
  // While the limit holds, even the right code is not compared; once it has refilled a phone
  // with it joins, and a minute after the last join held back the card says nothing more.
  RemoteGuard::Join result;
  EXPECT_FALSE(g.Compared(7, g.guard.Code(), 605, &result));
  EXPECT_EQ(result, RemoteGuard::Join::kBusy);
  EXPECT_TRUE(g.Compared(7, g.guard.Code(), 610, &result));
  EXPECT_EQ(result, RemoteGuard::Join::kWelcome);
  EXPECT_TRUE(g.guard.Card(664.9).someone_guessing);
  EXPECT_FALSE(g.guard.Card(665).someone_guessing);
}

TEST(RemoteGuardAcrossAddresses, QuietAddressesAreForgottenAndLockedOnesKept) {
  // 3,000 addresses, one wrong code each over five minutes (the limit from everywhere set
  // aside), one of them locked out near the end.
  RemoteLimits limits;
  limits.wrong_codes_at_once = 1000000;
  limits.wrong_codes_to_change = 1000000;
  RemoteGuard guard("2468", limits);
  for (int a = 1; a <= 3000; ++a) {
    guard.TryJoin("10.9." + std::to_string(a / 250) + "." + std::to_string(a % 250), "1111", 0, a * 0.1);
    if (a == 2500) {
      for (int i = 0; i < 5; ++i) guard.TryJoin("10.8.0.1", "1111", 0, 250);
    }
  }
  EXPECT_LE(guard.AddressesKept(), 1024u + 600u);  // those of the last minute, and a few
  EXPECT_EQ(guard.TryJoin("10.8.0.1", "2468", 0, 300).result, RemoteGuard::Join::kLocked);
}

TEST(RemoteGuardAcrossAddresses, AFewWrongCodesAtAPartyHoldNobodyBack) {
  Guessed g;
  for (int a = 0; a < 19; ++a) EXPECT_TRUE(g.Compared(a, "1111", a * 0.1));
  EXPECT_FALSE(g.guard.Card(2).someone_guessing);
  RemoteGuard::Join result;
  EXPECT_TRUE(g.Compared(100, "2468", 2, &result));
  EXPECT_EQ(result, RemoteGuard::Join::kWelcome);
}

TEST_F(Party, AHundredWrongCodesChangeTheCode) {
  const RemoteCardState before = sessions_.Guard().Card(0);
  int wrong = 0;
  for (Id id = 1; wrong < 100; ++id) {
    now_ += 10;  // at the limit's pace
    Open(id, "10.2.0." + std::to_string(id % 250));
    const std::string reply = Reply(id, JoinMessage{"1111"});
    ASSERT_TRUE(reply.rfind("wrong", 0) == 0 || reply == "locked 60") << reply;
    ++wrong;
    sessions_.Closed(id);
  }
  const RemoteCardState after = sessions_.Guard().Card(now_);
  EXPECT_NE(after.code, before.code);
  EXPECT_GT(after.changes, before.changes);
  EXPECT_EQ(sessions_.Guard().CountOf(RemoteCount::kCodeChanged), 1u);
  Open(999, "10.3.0.1");
  EXPECT_NE(Reply(999, JoinMessage{before.code}).rfind("welcome", 0), 0u);
  EXPECT_EQ(Reply(999, JoinMessage{after.code}).rfind("welcome", 0), 0u);
}

// The figure in the README: how many codes the best strategy gets compared per hour, from many
// addresses and from one, and the expected time to the code, on a simulated day.
TEST(RemoteGuardAcrossAddresses, TheBestStrategyNeedsMoreThanADay) {
  const auto compared_in_an_hour = [](int addresses) {
    Guessed g;
    int compared = 0;
    // 100 tries a second for two hours; the second hour is counted, the first twenty long spent.
    for (int step = 0; step < 2 * 3600 * 100; ++step) {
      if (g.Compared(step % addresses, "1111", step / 100.0) && step >= 3600 * 100) ++compared;
    }
    return compared;
  };
  const int many = compared_in_an_hour(500);
  const int one = compared_in_an_hour(1);
  EXPECT_EQ(many, 360);
  EXPECT_EQ(one, 300);
  // The code changes after every 100 wrong codes, so each run of 100 distinct guesses finds it
  // with probability 1/100: 99 runs fail on average, then half a run.
  const double expected_guesses = 99 * 100 + 50.5;
  const double hours = (expected_guesses - 20) / many;
  EXPECT_GT(hours, 24);
  std::printf("codes compared an hour: %d from many addresses, %d from one; expected time to "
              "the code %.1f h (from one address %.1f h)\n",
              many, one, hours, expected_guesses / one);
}

}  // namespace
}  // namespace quafflin
