// What each game tells the players, over many deals: the trace's "tell" lines against the
// game's rules read from the same trace (the deals, the messages, the marker), each at the
// moment its message appears on the screen. A table of seeds for every game.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cards/card.h"
#include "display/keyboard.h"
#include "display/random.h"
#include "games/games.h"
#include "machine/announcement.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/case_names.h"

namespace quafflin {
namespace {

// (cycle, the announcement's JSON) in the order told.
using Told = std::vector<std::pair<uint64_t, std::string>>;

enum class Game { kThirteenBeers, kScrewTheDealer, kHorseRaces, kPowerHour, kDrinkingSeven, kLinks, kWar };

struct Case {
  const char* name;
  Game game;
  int players;  // chosen at the count; 0 where the game has no choice
  double seed;
};

const std::vector<Case> kCases = [] {
  struct G {
    const char* name;
    Game game;
    std::vector<int> players;
  };
  const std::vector<G> games = {
      {"ThirteenBeers", Game::kThirteenBeers, {2, 3, 4, 5, 6, 6}},
      {"ScrewTheDealer", Game::kScrewTheDealer, {2, 3, 4, 2, 3, 4}},
      {"HorseRaces", Game::kHorseRaces, {0, 0, 0, 0, 0, 0}},
      {"PowerHour", Game::kPowerHour, {0}},
      {"DrinkingSeven", Game::kDrinkingSeven, {2, 3, 4, 5, 6, 6}},
      {"Links", Game::kLinks, {0, 0, 0, 0, 0, 0}},
      {"War", Game::kWar, {0, 0, 0, 0, 0, 0}},
  };
  std::vector<Case> out;
  static std::vector<std::string> names;
  names.reserve(64);
  for (const G& g : games) {
    for (size_t i = 0; i < g.players.size(); ++i) {
      names.push_back(std::string(g.name) + "Seed" + std::to_string(i + 1));
      out.push_back({names.back().c_str(), g.game, g.players[i], 17.0 + 31.0 * static_cast<double>(i)});
    }
  }
  return out;
}();

std::string J(const Announcement& a) { return AnnouncementJson(a); }

// The number after `prefix` in a quoted message ("PLAYER 3 ..." -> 3), or 0.
int NumberAfter(const std::string& text, const std::string& prefix) {
  const size_t at = text.find(prefix);
  return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + prefix.size());
}

std::vector<int> OneTo(int n) {
  std::vector<int> out;
  for (int p = 1; p <= n; ++p) out.push_back(p);
  return out;
}

// DRINKING SEVEN's sevens pairs by rank index, first card then second.
bool SevensPair(int r1, int r2) {
  static constexpr std::array<std::pair<int, int>, 7> kPairs = {
      {{0, 3}, {1, 2}, {4, 9}, {3, 10}, {2, 11}, {4, 12}, {1, 12}}};
  for (const auto& [a, b] : kPairs) {
    if ((r1 == a && r2 == b) || (r1 == b && r2 == a)) return true;
  }
  return false;
}

class AnnouncementsTest : public ShellTest, public ::testing::WithParamInterface<Case> {
 protected:
  AnnouncementsTest() { machine.TraceAnnouncements(true); }

  // Plays the game: the player count chosen, then keys at a steady pace that answer every
  // prompt (arrows and Enter for SCREW THE DEALER's guesses), never Escape.
  void Play(const Case& c) {
    SeedRandom(c.seed);
    double t = 0.3;
    if (c.players > 0) {
      for (int i = 2; i < c.players; ++i, t += 0.2) PressAt(t, ExtendedKey(kScanRight));
      PressAt(t, "\r");
    }
    std::mt19937 pick(static_cast<unsigned>(c.seed));
    const std::array<std::string, 4> guess_keys = {ExtendedKey(kScanRight), ExtendedKey(kScanRight),
                                                   ExtendedKey(kScanLeft), "\r"};
    double end_s = 900;
    if (c.game == Game::kPowerHour) end_s = 3700;
    if (c.game != Game::kPowerHour && c.game != Game::kHorseRaces) {
      for (t += 0.5; t < end_s - 10; t += 0.35) {
        PressAt(t, c.game == Game::kScrewTheDealer ? guess_keys[pick() % guess_keys.size()] : " ");
      }
    }
    LimitVirtualTime(end_s + 60);
    machine.StopAt(CyclesAt(end_s), false);
    try {
      switch (c.game) {
        case Game::kThirteenBeers: ThirteenBeers(); break;
        case Game::kScrewTheDealer: ScrewTheDealer(); break;
        case Game::kHorseRaces: HorseRaces(); break;
        case Game::kPowerHour: PowerHour(); break;
        case Game::kDrinkingSeven: DrinkingSeven(); break;
        case Game::kLinks: Links(); break;
        case Game::kWar: War(); break;
      }
    } catch (const SimTimeUp&) {
      // A long WAR is checked as far as it went.
    }
  }

  Told TellLines() const {
    Told out;
    for (const auto& e : events) {
      if (e.text.starts_with("tell ")) out.push_back({e.cycle, e.text.substr(5)});
    }
    return out;
  }

  // The cycle of the first "copy 1 0" at or after event i: the moment a hidden page's
  // message shows.
  uint64_t ShownAt(size_t i) const {
    for (; i < events.size(); ++i) {
      if (events[i].text == "copy 1 0") return events[i].cycle;
    }
    ADD_FAILURE() << "a message never shown";
    return 0;
  }

  Told ThirteenBeersRules(int players) const {
    Told out;
    std::array<int, kRanks> out_of_rank{};
    int turn = 0, card = 0;
    for (const auto& e : events) {
      if (e.text.starts_with("deal ")) {
        card = std::stoi(e.text.substr(5));
        ++out_of_rank[RankOf(card)];
        ++turn;
      } else if (e.text.starts_with("print 27 25 \"PLAYER")) {
        const int player = (turn - 1) % players + 1;
        out.push_back({e.cycle, J(Turn{player})});
        out.push_back({e.cycle, J(Drink{.players = {player},
                                        .beer = RankName(RankOf(card)),
                                        .finishes = out_of_rank[RankOf(card)] == kCardsOfRank})});
      }
    }
    EXPECT_EQ(turn, kCardsInDeck);
    return out;
  }

  Told ScrewTheDealerRules(int players) const {
    Told out;
    int dealer = 0, guesser = 0, tries = 0, marked = 0, card = 0, drinks = 0;
    for (const auto& e : events) {
      if (e.text.starts_with("deal ")) {
        card = std::stoi(e.text.substr(5));
      } else if (e.text.starts_with("print 22 30 \"DEALER: PLAYER")) {
        dealer = NumberAfter(e.text, "PLAYER");
      } else if (e.text.starts_with("print 23 30 \"PLAYER")) {
        guesser = NumberAfter(e.text, "PLAYER");
        tries = 1;
        EXPECT_NE(guesser, dealer);
        out.push_back({e.cycle, J(Guess{dealer, guesser, 1})});
      } else if (e.text.starts_with("print 23 30 \"GUESS ")) {
        tries = 2;
        out.push_back({e.cycle, J(Guess{dealer, guesser, 2})});
      } else if (e.text.starts_with("print 24 ") && e.text.ends_with("\"\\x10\"")) {
        marked = (NumberAfter(e.text, "print 24 ") - 30) / 3;  // the marker of rank index v at 3 v + 30
      } else if (e.text.starts_with("print 27 25 \"PLAYER")) {
        // A right guess makes the dealer drink 10 s at the first try, 5 at the second; a wrong
        // second guess makes the guesser drink a second a rank between.
        const int wrong_by = std::abs(marked - RankOf(card));
        const int who = wrong_by == 0 ? dealer : guesser;
        const int seconds = wrong_by == 0 ? (tries == 1 ? 10 : 5) : wrong_by;
        EXPECT_TRUE(wrong_by == 0 || tries == 2) << e.text;
        EXPECT_EQ(NumberAfter(e.text, "PLAYER"), who) << e.text;
        out.push_back({e.cycle, J(Drink{{who}, seconds})});
        ++drinks;
      }
    }
    EXPECT_GE(dealer, 1);
    EXPECT_LE(dealer, players);
    EXPECT_EQ(drinks, 52);
    return out;
  }

  Told HorseRacesRules() const {
    Told out;
    std::array<int, kSuits> steps{};
    int home = 0;
    bool called = false;
    for (const auto& e : events) {
      if (e.text == "sleep 2" && !called) {
        out.push_back({e.cycle, J(BetsCall{true})});
        called = true;
      } else if (e.text.starts_with("music \"MB T240")) {
        out.push_back({e.cycle, J(BetsCall{false})});  // the notice goes as the fanfare starts
      } else if (e.text.starts_with("deal ")) {
        const int card = std::stoi(e.text.substr(5));
        EXPECT_LT(RankOf(card), kRankOfQueens);
        if (steps[SuitOf(card)] < 8 && ++steps[SuitOf(card)] == 8) {
          out.push_back({e.cycle, J(HorseHome{SuitOf(card) + 1, ++home})});
        }
      }
    }
    EXPECT_EQ(home, 4);
    return out;
  }

  Told PowerHourRules(const Told& told) const {
    Told out;
    uint64_t minute_begun = told.empty() ? 0 : told.front().first;  // the grid's last glass
    int minute = 0;
    for (const auto& e : events) {
      if (e.text == "print 27 35 \"DRINK!\"") {
        out.push_back({minute_begun, J(Minute{++minute, 60})});
        // The minute ends at the first clock tick that reads 60 seconds on.
        EXPECT_GE(e.cycle - minute_begun, 60 * kTimerHz - kCyclesPerClockTick) << minute;
        EXPECT_LE(e.cycle - minute_begun, 60 * kTimerHz + 2 * kCyclesPerClockTick) << minute;
        out.push_back({e.cycle, J(Drink{.players = {}, .everybody = true})});
      } else if (e.text == "print 27 35 \"      \"") {
        minute_begun = e.cycle;
      }
    }
    EXPECT_EQ(minute, 60);
    return out;
  }

  Told DrinkingSevenRules(int players, const Told& told) const {
    Told out;
    // The first player is drawn by chance; from there the turn goes round.
    int player = told.empty() ? 0 : NumberAfter(told.front().second, "\"player\":");
    EXPECT_GE(player, 1);
    EXPECT_LE(player, players);
    std::vector<int> cards;
    for (size_t i = 0; i < events.size(); ++i) {
      const auto& e = events[i];
      if (e.text.starts_with("deal ")) cards.push_back(std::stoi(e.text.substr(5)));
      if (e.text != "print 23 16 \"PRESS ANY KEY TO CONTINUE...\"") continue;
      const uint64_t at = ShownAt(i);
      const int r1 = RankOf(cards[cards.size() - 2]);
      const int r2 = RankOf(cards.back());
      out.push_back({at, J(Turn{player})});
      if (r1 == kRankOfSevens) {
        out.push_back({at, J(Drink{{player}, 7})});
      } else if (SevensPair(r1, r2)) {
        out.push_back({at, J(Drink{.players = OneTo(players), .seconds = 7, .everybody = true})});
      }
      player = player % players + 1;
    }
    EXPECT_EQ(cards.size(), 52u);
    return out;
  }

  Told LinksRules() const {
    Told out;
    int turn = 0, card = 0, previous = 0, chain = 0;
    for (size_t i = 0; i < events.size(); ++i) {
      const auto& e = events[i];
      if (e.text.starts_with("deal ")) {
        previous = card;
        card = std::stoi(e.text.substr(5));
        ++turn;
      }
      if (e.text != "print 23 26 \"PRESS ANY KEY TO CONTINUE...\"") continue;
      const uint64_t at = ShownAt(i);
      const int player = (turn - 1) % 4 + 1;
      const bool links = turn > 1 && (RankOf(card) == RankOf(previous) || SuitOf(card) == SuitOf(previous));
      chain = links ? chain + 1 : 1;
      out.push_back({at, J(Turn{player})});
      if (links) {
        // Everyone who took a card of the chain drinks.
        std::vector<int> holders;
        for (int p = 1; p <= 4; ++p) {
          for (int back = 0; back < chain; ++back) {
            if ((turn - 1 - back) % 4 + 1 == p) {
              holders.push_back(p);
              break;
            }
          }
        }
        out.push_back({at, J(Drink{.players = holders, .everybody = holders.size() == 4})});
      }
    }
    EXPECT_EQ(turn, 52);
    return out;
  }

  Told WarRules() const {
    Told out;
    int battle = 0, face1 = 0, face2 = 0;
    bool war = false;
    for (size_t i = 0; i < events.size(); ++i) {
      const auto& e = events[i];
      if (e.text.starts_with("card 220 130 ")) face1 = std::stoi(e.text.substr(13));
      if (e.text.starts_with("card 330 130 ")) face2 = std::stoi(e.text.substr(13));
      if (e.text == "print 22 28 \"WAR!\"") {
        out.push_back({ShownAt(i), J(WarCalled{})});
        war = true;
      }
      const bool one = e.text.ends_with("\"PLAYER ONE DRINKS!\"");
      if (!one && !e.text.ends_with("\"PLAYER TWO DRINKS!\"")) continue;
      // A battle's lower card drinks; a war can also be lost by a pile that runs out.
      if (!war) {
        EXPECT_EQ(one, RankOf(face1) < RankOf(face2)) << e.text;
      }
      out.push_back({ShownAt(i), J(Battle{++battle})});
      out.push_back({ShownAt(i), J(Drink{{one ? 1 : 2}})});
      war = false;
    }
    EXPECT_GT(battle, 10);
    return out;
  }
};

TEST_P(AnnouncementsTest, TellWhatTheRulesSayWhenTheMessageShows) {
  const Case& c = GetParam();
  Play(c);
  const Told told = TellLines();
  Told expected;
  switch (c.game) {
    case Game::kThirteenBeers: expected = ThirteenBeersRules(c.players); break;
    case Game::kScrewTheDealer: expected = ScrewTheDealerRules(c.players); break;
    case Game::kHorseRaces: expected = HorseRacesRules(); break;
    case Game::kPowerHour: expected = PowerHourRules(told); break;
    case Game::kDrinkingSeven: expected = DrinkingSevenRules(c.players, told); break;
    case Game::kLinks: expected = LinksRules(); break;
    case Game::kWar: expected = WarRules(); break;
  }
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(told, expected) << TraceText();
  // Every line reads back as what was told.
  for (const auto& [cycle, json] : told) {
    const auto back = ParseAnnouncementJson(json);
    ASSERT_TRUE(back.has_value()) << json;
    EXPECT_EQ(AnnouncementJson(*back), json);
  }
}

INSTANTIATE_TEST_SUITE_P(Deals, AnnouncementsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quafflin
