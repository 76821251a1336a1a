// The announcements' one written form: each kind to its JSON object and back, texts that are
// not one refused, and the drink tally counted from a stream of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/announcement.h"
#include "tests/support/case_names.h"

namespace quafflin {
namespace {

// Checks announcements in both directions between value and JSON text, then the counting of drinks
// from a series of them. A table pairs each announcement with its exact JSON, and one
// parameterized test runs over every row. Separate tests feed the parser reordered and malformed
// text, and the last adds a mixed list to a tally and compares its counts, JSON and summary.
struct JsonCase {
  Announcement announcement;
  const char* json;
};

class AnnouncementJsonTable : public ::testing::TestWithParam<JsonCase> {};

// The value read back is judged by writing it again, so the comparison is between JSON texts and
// not between announcements.
TEST_P(AnnouncementJsonTable, WritesTheObjectAndReadsItBack) {
  const JsonCase& c = GetParam();
  EXPECT_EQ(AnnouncementJson(c.announcement), c.json);
  const auto back = ParseAnnouncementJson(c.json);
  // Must stop the test here: the next line dereferences the optional, which is invalid when
  // parsing gave nothing.
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(AnnouncementJson(*back), c.json);
}

// The rows also fix what is left out: zero seconds, an empty beer and false flags have no key, so
// a false BetsCall is just its kind, while an empty player list is still written as [].
INSTANTIATE_TEST_SUITE_P(
    Kinds, AnnouncementJsonTable,
    ::testing::Values(
        JsonCase{MenuShown{}, R"({"kind":"menu"})"},
        JsonCase{MenuMarked{3, "HORSE RACES"}, R"({"kind":"marked","item":3,"text":"HORSE RACES"})"},
        JsonCase{GameBegun{"THIRTEEN BEERS"}, R"({"kind":"game","game":"THIRTEEN BEERS"})"},
        JsonCase{GameLeft{"WAR"}, R"({"kind":"left","game":"WAR"})"},
        JsonCase{Turn{2}, R"({"kind":"turn","player":2})"},
        JsonCase{Guess{1, 3, 2}, R"({"kind":"guess","dealer":1,"guesser":3,"try":2})"},
        JsonCase{Battle{7}, R"({"kind":"battle","number":7})"},
        JsonCase{WarCalled{}, R"({"kind":"war"})"},
        JsonCase{Drink{{2}, 7}, R"({"kind":"drink","players":[2],"seconds":7})"},
        JsonCase{Drink{.players = {1, 2, 3}, .seconds = 7, .everybody = true},
                 R"({"kind":"drink","players":[1,2,3],"seconds":7,"everybody":true})"},
        JsonCase{Drink{.players = {4}, .beer = "KING", .finishes = true},
                 R"({"kind":"drink","players":[4],"beer":"KING","finishes":true})"},
        JsonCase{Drink{.players = {}, .everybody = true}, R"({"kind":"drink","players":[],"everybody":true})"},
        JsonCase{Drink{.players = {1}, .beer = "A \"quoted\\\" \x01"},
                 R"({"kind":"drink","players":[1],"beer":"A \"quoted\\\" \u0001"})"},
        JsonCase{Minute{12, 60}, R"({"kind":"minute","minute":12,"seconds":60})"},
        JsonCase{BetsCall{true}, R"({"kind":"bets","open":true})"},
        JsonCase{BetsCall{false}, R"({"kind":"bets"})"},
        JsonCase{HorseHome{3, 1}, R"({"kind":"home","horse":3,"place":1})"}),
    [](const ::testing::TestParamInfo<JsonCase>& info) {
      // The index keeps names unique, which GoogleTest requires, even if two JSON texts reduce to
      // the same name.
      return CamelCaseName(info.param.json) + std::to_string(info.index);
    });

TEST(AnnouncementJson, ReadsKeysInAnyOrderWithSpaces) {
  // The unknown key "x" is skipped, and writing the result restores the fixed order with kind
  // first.
  const auto a = ParseAnnouncementJson(R"( { "seconds" : 5 , "players":[ 2 , 3 ], "kind":"drink", "x":"y" } )");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(AnnouncementJson(*a), R"({"kind":"drink","players":[2,3],"seconds":5})");
}

// Covers cut-off text, a missing or unknown kind, an absent value, text after the closing brace,
// trailing commas, an array at the top level and an unknown escape.
TEST(AnnouncementJson, RefusesWhatIsNotAnAnnouncement) {
  for (const char* text : {"", "{", "{}", R"({"kind":"nothing"})", R"({"kind":"turn","player":})",
                           R"({"kind":"turn"} x)", R"({"kind":"drink","players":[1,}")", R"({"kind":"turn)",
                           R"({"kind":"turn","player":2,})", R"([1,2])", R"({"kind":"a\q"})"}) {
    EXPECT_FALSE(ParseAnnouncementJson(text).has_value()) << text;
  }
}

TEST(DrinkTally, CountsEachNamedPlayerAndEverybodyApart) {
  DrinkTally tally;
  const std::vector<Announcement> told = {
      Turn{1},
      Drink{{1}, 7},
      Drink{.players = {1, 2, 3}, .seconds = 7, .everybody = true},
      Drink{.players = {3}, .beer = "KING", .finishes = true},
      Drink{.players = {}, .everybody = true},  // POWER HOUR's
      Drink{.players = {}},                     // names nobody and not everybody: nothing
      Drink{{0}, 4},                            // no such player
      Minute{1, 60},
  };
  for (const Announcement& a : told) tally.Add(a);
  // A player's count includes the drinks for everybody: player 1 has 7 + 7 seconds from two named
  // drinks, plus one untimed drink for everybody, giving 3 and 14.
  EXPECT_EQ(tally.OfPlayer(1), (DrinkTally::Count{3, 14}));
  EXPECT_EQ(tally.OfPlayer(2), (DrinkTally::Count{2, 7}));
  EXPECT_EQ(tally.OfPlayer(3), (DrinkTally::Count{3, 7}));
  // Player 4 is never named, so only the drink for everybody counts.
  EXPECT_EQ(tally.OfPlayer(4), (DrinkTally::Count{1, 0}));
  EXPECT_EQ(tally.Players(), (std::vector<int>{1, 2, 3}));
  // Here the shared drink stays apart, so player 1 shows 2 drinks, not 3. The drink naming 1, 2
  // and 3 counts under those players, though its everybody flag is set.
  EXPECT_EQ(tally.Json(),
            R"({"kind":"tally","players":{"1":{"drinks":2,"seconds":14},"2":{"drinks":1,"seconds":7},)"
            R"("3":{"drinks":2,"seconds":7}},"everybody":{"drinks":1,"seconds":0}})");
  EXPECT_EQ(tally.Summary(), "player 1 2 drinks 14 s, player 2 1 drink 7 s, player 3 2 drinks 7 s, everybody 1 drink");
  EXPECT_EQ(DrinkTally().Summary(), "no drinks");
}

}  // namespace
}  // namespace quafflin
