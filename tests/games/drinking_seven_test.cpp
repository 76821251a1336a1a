// DRINKING SEVEN played from the menu in virtual time: whole games checked against a model of
// the sevens rules that replays the traced deals, the players in turn from the first one
// drawn, the paddle frame by frame and tick by tick, the faces and the verdict on the shown
// page, Escape at the count and at the prompts, the closing tune, and the menu after every
// way out.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cards/card_face.h"
#include "cards/deck.h"
#include "display/draw_commands.h"
#include "display/keyboard.h"
#include "display/random.h"
#include "display/screen.h"
#include "games/card_table.h"
#include "shell/main_menu.h"
#include "shell/quafflin.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/game_trace.h"

namespace quafflin {
namespace {

const std::string kPrompt = "print 23 16 \"PRESS ANY KEY TO CONTINUE...\"";
const std::string kAllDrink = "print 22 16 \"ALL PLAYERS DRINK FOR SEVEN SECONDS!\"";
const std::string kClosingTune = "music \"MF L2AL6BBBL4AFE\"";
const std::string kHeading = "print 1 1 \"PRESS ESC TO EXIT\"";
const std::string kEsc = "\x1b";
const std::string kLeft = ExtendedKey(kScanLeft);
const std::string kRight = ExtendedKey(kScanRight);
constexpr int kTurns = 26;
constexpr int kFrames = 47;  // paddle frames a turn; the faces make the 48th copy

// --- the rules, from the game's description ---------------------------------------------

const std::vector<std::string> kRankLabels = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};
int Rank(int card) { return (card - 1) / 4; }
int RankOf(const std::string& label) {
  return static_cast<int>(std::find(kRankLabels.begin(), kRankLabels.end(), label) - kRankLabels.begin());
}
const int kSeven = RankOf("7");
const int kTen = RankOf("10");

// The sevens pairs as the players know them; each counts in either order.
const std::vector<std::pair<std::string, std::string>> kSevensPartners = {
    {"2", "5"}, {"3", "4"}, {"6", "J"}, {"5", "Q"}, {"4", "K"}, {"6", "A"}, {"3", "A"}};

std::set<std::pair<int, int>> SevensPairs() {
  std::set<std::pair<int, int>> out;
  for (const auto& [a, b] : kSevensPartners) {
    out.insert({RankOf(a), RankOf(b)});
    out.insert({RankOf(b), RankOf(a)});
  }
  return out;
}

enum class Verdict { kNobody, kPlayer, kAll };

struct ModelTurn {
  int c1 = 0, c2 = 0;
  int player = 0;  // whose turn it is
  Verdict verdict = Verdict::kNobody;
};

// Turn n (from 0) belongs to the player n places after the first, counting round the table.
std::vector<ModelTurn> PlayModel(const std::vector<int>& deals, int players, int first_player) {
  const auto pairs = SevensPairs();
  std::vector<ModelTurn> turns;
  for (size_t i = 0; i + 1 < deals.size(); i += 2) {
    ModelTurn t{deals[i], deals[i + 1], static_cast<int>((first_player - 1 + i / 2) % players) + 1};
    if (Rank(t.c1) == kSeven) t.verdict = Verdict::kPlayer;
    else if (pairs.count({Rank(t.c1), Rank(t.c2)})) t.verdict = Verdict::kAll;
    turns.push_back(t);
  }
  return turns;
}

std::string PlayerDrinks(int player) {
  return "print 22 16 \"PLAYER " + std::to_string(player) + " DRINKS FOR SEVEN SECONDS!\"";
}

// What one turn traces, the key that ends it left out.
std::vector<std::string> TurnEvents(const ModelTurn& t) {
  std::vector<std::string> out = {kHeading, "deal " + std::to_string(t.c1), "deal " + std::to_string(t.c2)};
  for (int frame = 0; frame < kFrames; ++frame) out.push_back("copy 1 0");
  out.push_back("card 199 140 " + std::to_string(t.c1));
  out.push_back("card 279 140 " + std::to_string(t.c2));
  if (t.verdict == Verdict::kPlayer) out.push_back(PlayerDrinks(t.player));
  if (t.verdict == Verdict::kAll) out.push_back(kAllDrink);
  out.push_back(kPrompt);
  out.push_back("copy 1 0");
  return out;
}

// The count screen on page 0, the keys that choose the count, then page 1 for the game.
std::vector<std::string> CountEvents(const std::vector<std::string>& count_keys) {
  std::vector<std::string> out = {"cls 0", kHeading, "print 15 30 \"SELECT NUMBER OF PLAYERS\"",
                                  "print 16 30 \"\\x10\"", "print 16 31 \"2    3    4    5    6\""};
  int v = 2;
  for (const std::string& key : count_keys) {
    if (key != kLeft && key != kRight) continue;
    out.push_back("print 16 " + std::to_string(5 * v + 20) + " \" \"");
    v = key == kLeft ? (v == 2 ? 6 : v - 1) : (v == 6 ? 2 : v + 1);
    out.push_back("print 16 " + std::to_string(5 * v + 20) + " \"\\x10\"");
    out.push_back("tone 500 3");
  }
  return out;
}

const std::vector<std::string> kMenuBack = {"mode 640x350 0 0", "cls 0"};
const std::vector<std::string> kGameOpens = {"mode 640x350 1 0", "cls 1"};

// --- the game from the menu ---------------------------------------------------------------

// A key that ends a turn: at the prompt, or pressed while the paddle still moves (the prompt
// then takes it at once).
struct TurnKey {
  std::string key = " ";
  bool during_paddle = false;
};

// A rectangle of a page, row by row.
std::vector<uint8_t> Cut(const Page& page, int x0, int y0, int width, int height) {
  std::vector<uint8_t> out;
  for (int y = y0; y < y0 + height; ++y) {
    for (int x = x0; x < x0 + width; ++x) out.push_back(page.At(x, y));
  }
  return out;
}

class DrinkingSevenTest : public ShellTest {
 protected:
  DrinkingSevenTest() { LimitVirtualTime(300); }

  // Plays DRINKING SEVEN from the menu: `count_keys` at the count screen (0.2 s apart),
  // `keys[n]` ends turn n + 1 (a space once the list runs out), then the menu is left by
  // "EXIT". Returns the program's status.
  int Play(double seed, std::vector<std::string> count_keys, std::vector<TurnKey> keys = {}) {
    SetScreenMode(Mode640x350, 0, 0);
    SeedRandom(seed);
    double t = 0.2;
    for (int i = 0; i < 4; ++i, t += 0.4) PressAt(t, ExtendedKey(kScanDown));
    PressAt(t, "\r");
    int turns = 0, prompts = 0;
    bool prompt_shown = false, left = false;
    const uint64_t kTenth = kTimerHz / 10;
    on_event = [&, keys, count_keys](const TracedEvent& e) {
      if (also) also(e);
      auto key_of = [&](int turn) { return turn < static_cast<int>(keys.size()) ? keys[turn] : TurnKey{}; };
      if (e.text == "print 16 31 \"2    3    4    5    6\"") {
        machine.At(e.cycle + 1, [this] { count_screen = VisiblePage(); });
        for (size_t i = 0; i < count_keys.size(); ++i) machine.PressKeyAt(e.cycle + (i + 1) * 2 * kTenth, count_keys[i]);
      } else if (e.text.starts_with("deal ") && (Count("deal ") % 2 == 1)) {
        const TurnKey k = key_of(turns++);
        if (k.during_paddle) machine.PressKeyAt(e.cycle + 10 * kTenth, k.key);
      } else if (e.text == kPrompt) {
        prompt_shown = true;
      } else if (e.text == "copy 1 0" && prompt_shown) {
        prompt_shown = false;
        shown.push_back(VisiblePage());
        const TurnKey k = key_of(prompts++);
        if (!k.during_paddle) machine.PressKeyAt(e.cycle + kTenth, k.key);
      } else if (e.text == "print 4 19 \"TODAY'S SPECIALS\"" && Count(e.text) == 2 && !left) {
        // The menu is back, on item 1: up marks "EXIT".
        left = true;
        menu_back_cycle = e.cycle;
        machine.At(e.cycle + 2 * kTenth, [this] { menu_back = VisiblePage(); });
        LeaveMenuByExit(machine, e.cycle);
      }
    };
    try {
      MainMenu();
    } catch (const ProgramEnd& end) {
      return end.status;
    }
  }

  std::vector<int> Deals() const { return DealtCards(events); }
  // The event texts from the Enter that starts the game up to the menu's heading drawn again,
  // without the speaker's own lines and the keys.
  std::vector<std::string> GameEvents() const {
    return TextsBetween(events, kEnterKeyEvent, "print 4 19 \"TODAY'S SPECIALS\"");
  }
  // The events whose text starts with `prefix` from the first deal to the menu's return.
  std::vector<TracedEvent> EventsOfTheTurns(std::string_view prefix) const {
    std::vector<TracedEvent> out;
    bool on = false;
    for (const auto& e : events) {
      if (e.text == "print 4 19 \"TODAY'S SPECIALS\"" && on) break;
      on = on || e.text.starts_with("deal ");
      if (on && e.text.starts_with(prefix)) out.push_back(e);
    }
    return out;
  }
  // The keys read: the n-th ends turn n.
  std::vector<TracedEvent> TurnKeys() const { return EventsOfTheTurns("key "); }
  std::vector<TracedEvent> GameCopies() const { return EventsOfTheTurns("copy 1 0"); }
  // The first player as the game draws it: the first random number after the seed.
  static int FirstPlayerOf(double seed, int players) {
    SeedRandom(seed);
    return static_cast<int>(std::floor(RandomUnit() * static_cast<float>(players))) + 1;
  }

  std::function<void(const TracedEvent&)> also;  // sees every event before the key script
  std::vector<Page> shown;                       // the shown page at each prompt
  Page count_screen, menu_back;
  uint64_t menu_back_cycle = 0;
};

// The menu drawn afresh on item 1, with nothing of the game left on it.
void ExpectMenuAlone(const Page& menu) {
  EXPECT_EQ(ColourCensus(menu, 18 * 8, 5 * 14, 19 * 8 - 1, 6 * 14 - 1).count(15), 1u) << "marker on item 1";
  EXPECT_EQ(menu.At(370, 100), 5) << "the menu's glass";
  EXPECT_EQ(ColourCensus(menu, 0, 14, 130, 349).size(), 1u) << "nothing at the left";
  EXPECT_EQ(ColourCensus(menu, 0, 0, 639, 349).count(6), 0u) << "no paddle";
}

// --- whole games ----------------------------------------------------------------------------

struct GameCase {
  const char* name;
  double seed;
  int players;
  std::vector<std::string> count_keys;
  int first_player;  // found by playing the seed
  // What the seed deals, found by playing it: the sevens pairs that make all drink, as
  // "first-second" in the order they come, and the turns of a few kinds.
  std::vector<std::string> all_drink_pairs;
  int seven_first;
  int seven_second;  // a 7 as second card after another rank
  int with_a_ten;    // a 10 after anything but a 7, or before anything
  int equal_ranks;   // two cards of one rank other than the 7
};
void PrintTo(const GameCase& c, std::ostream* os) { *os << c.name; }

const std::vector<GameCase> kGames = {
    {"SixPlayersFromTheLast", 2690, 6, {kLeft, "\r"}, 6, {"A-6", "5-Q", "3-4", "5-2", "A-3", "6-J", "K-4"}, 2, 2, 4, 0},
    {"TwoPlayersWithoutAFirstSeven", 748, 2, {"\r"}, 1, {"4-K", "3-A", "2-5", "6-A", "Q-5", "5-Q"}, 0, 4, 4, 1},
    {"SixPlayersFromTheFirst", 2, 6, {kRight, kLeft, kLeft, "x", "\r"}, 1, {"4-3", "4-3", "J-6", "4-3"}, 1, 3, 4, 1},
    {"TwoPlayersFourSevensFirst", 37, 2, {"\r"}, 2, {"6-A", "3-4", "4-3", "5-2", "6-J"}, 4, 0, 3, 0},
    {"SixPlayersTwoSevensInOneTurn", 6, 6, {kLeft, "\r"}, 2, {"4-3"}, 3, 0, 3, 2},
    {"FourPlayers", 47, 4, {kRight, kRight, "\r"}, 4, {"5-2"}, 4, 0, 3, 2},
};

std::string PairText(const ModelTurn& t) { return kRankLabels[Rank(t.c1)] + "-" + kRankLabels[Rank(t.c2)]; }

class DrinkingSevenGameTest : public DrinkingSevenTest, public ::testing::WithParamInterface<GameCase> {};

// The whole trace of a game follows from its deals and its first player: the count, 26 turns
// of 48 page copies each, the verdict of each turn, the prompt without a beep, the closing
// tune and the menu.
TEST_P(DrinkingSevenGameTest, EveryTurnFollowsFromItsTwoCards) {
  const GameCase& c = GetParam();
  // Keys other than Escape all go on, an arrow and Enter included.
  std::vector<TurnKey> keys(kTurns);
  keys[1].key = kLeft;
  keys[2].key = "\r";
  keys[3].key = "7";
  keys[4].during_paddle = true;
  keys[25].during_paddle = true;
  ASSERT_EQ(Play(c.seed, c.count_keys, keys), 0) << TraceText();

  const std::vector<int> deals = Deals();
  ASSERT_EQ(deals.size(), 52u);
  EXPECT_EQ(std::set<int>(deals.begin(), deals.end()).size(), 52u) << "the whole deck";
  const int first_player = FirstPlayerOf(c.seed, c.players);
  EXPECT_EQ(first_player, c.first_player);
  const std::vector<ModelTurn> model = PlayModel(deals, c.players, first_player);

  std::vector<std::string> expected = CountEvents(c.count_keys);
  expected.insert(expected.end(), kGameOpens.begin(), kGameOpens.end());
  for (const ModelTurn& t : model) {
    const auto turn = TurnEvents(t);
    expected.insert(expected.end(), turn.begin(), turn.end());
  }
  expected.push_back(kClosingTune);
  expected.insert(expected.end(), kMenuBack.begin(), kMenuBack.end());
  EXPECT_EQ(GameEvents(), expected) << TraceText();

  // The rules seen from the trace alone: the 7 first always makes the player drink, a 7
  // second or a 10 or two of a rank never make anybody drink unless a 7 came first.
  const std::vector<std::string> game_events = GameEvents();
  const auto verdict_of = [&](size_t turn) {
    // The verdict sits between the turn's second face and its prompt.
    const std::string face = "card 279 140 " + std::to_string(model[turn].c2);
    const auto at = std::find(game_events.begin(), game_events.end(), face);
    return at != game_events.end() && at + 1 != game_events.end() && *(at + 1) != kPrompt ? *(at + 1)
                                                                                        : std::string();
  };
  std::vector<std::string> all_drink_pairs;
  int seven_first = 0, seven_second = 0, with_a_ten = 0, equal_ranks = 0;
  for (size_t i = 0; i < model.size(); ++i) {
    SCOPED_TRACE("turn " + std::to_string(i + 1) + ", " + PairText(model[i]));
    const int r1 = Rank(model[i].c1), r2 = Rank(model[i].c2);
    const std::string verdict = verdict_of(i);
    if (r1 == kSeven) {
      ++seven_first;
      EXPECT_EQ(verdict, PlayerDrinks(model[i].player));
      continue;
    }
    if (verdict == kAllDrink) all_drink_pairs.push_back(PairText(model[i]));
    else EXPECT_EQ(verdict, "");
    const bool never = r2 == kSeven || r1 == kTen || r2 == kTen || r1 == r2;
    if (never) {
      EXPECT_EQ(verdict, "");
    }
    seven_second += r2 == kSeven;
    with_a_ten += r1 == kTen || r2 == kTen;
    equal_ranks += r1 == r2;
  }
  EXPECT_EQ(all_drink_pairs, c.all_drink_pairs);
  EXPECT_EQ(seven_first, c.seven_first);
  EXPECT_EQ(seven_second, c.seven_second);
  EXPECT_EQ(with_a_ten, c.with_a_ten);
  EXPECT_EQ(equal_ranks, c.equal_ranks);

  // Each key is read at its turn's prompt, one pressed while the paddle moved the moment
  // the faces are shown; the last one starts the closing tune.
  const auto copies = GameCopies();
  ASSERT_EQ(copies.size(), static_cast<size_t>(48 * kTurns));
  const auto read = TurnKeys();
  ASSERT_EQ(read.size(), static_cast<size_t>(kTurns));
  for (size_t i = 0; i < read.size(); ++i) {
    const uint64_t faces_shown = copies[48 * i + 47].cycle;
    EXPECT_EQ(read[i].cycle, faces_shown + (keys[i].during_paddle ? 0 : kTimerHz / 10)) << "turn " << i + 1;
  }
  EXPECT_EQ(First(kClosingTune).cycle, read.back().cycle);
  EXPECT_EQ(CardName(), RankName(Rank(deals.back())));
  ExpectMenuAlone(menu_back);
}

// At every prompt the shown page holds the two faces as the card faces paint them on the
// backs the paddle set down, the verdict and the prompt in white from column 16, and
// nothing else but the heading.
TEST_P(DrinkingSevenGameTest, ShownPageHoldsTheFacesAndTheVerdict) {
  const GameCase& c = GetParam();
  ASSERT_EQ(Play(c.seed, c.count_keys), 0);
  const std::vector<ModelTurn> model = PlayModel(Deals(), c.players, FirstPlayerOf(c.seed, c.players));
  ASSERT_EQ(shown.size(), static_cast<size_t>(kTurns));

  for (size_t i = 0; i < model.size(); ++i) {
    SCOPED_TRACE("turn " + std::to_string(i + 1));
    const Page& page = shown[i];
    SetScreenMode(Mode640x350, 0, 0);
    ClearScreen();
    for (const auto& [x, card] : {std::pair{199, model[i].c1}, std::pair{279, model[i].c2}}) {
      DrawCommands("BM" + std::to_string(x) + ",140");
      DrawCommands(CardBackCommands());
      DrawCard(x, 140, card);
    }
    const Page& faces = VisiblePage();
    EXPECT_EQ(Cut(page, 199, 140, 151, 121), Cut(faces, 199, 140, 151, 121));
    // The paddle's area holds the faces alone.
    const auto census = ColourCensus(page, 0, 14, 639, 21 * 14 - 1);
    const auto faces_census = ColourCensus(faces, 0, 14, 639, 21 * 14 - 1);
    EXPECT_EQ(census, faces_census);

    // The verdict on row 22 from column 16 (x 120), as long as its text; the prompt on row 23.
    const std::string verdict = model[i].verdict == Verdict::kPlayer ? "PLAYER 0 DRINKS FOR SEVEN SECONDS!"
                                : model[i].verdict == Verdict::kAll ? "ALL PLAYERS DRINK FOR SEVEN SECONDS!"
                                                                     : "";
    const auto row22 = ColourCensus(page, 0, 21 * 14, 639, 22 * 14 - 1);
    if (verdict.empty()) {
      EXPECT_EQ(row22.size(), 1u) << "no verdict";
    } else {
      const int end_x = 8 * (15 + static_cast<int>(verdict.size())) - 1;
      EXPECT_EQ(ColourCensus(page, 120, 21 * 14, 127, 22 * 14 - 1).size(), 2u) << "first letter in column 16";
      EXPECT_EQ(ColourCensus(page, end_x - 7, 21 * 14, end_x, 22 * 14 - 1).size(), 2u) << "the \"!\"";
      EXPECT_EQ(ColourCensus(page, 0, 21 * 14, 119, 22 * 14 - 1).size(), 1u);
      EXPECT_EQ(ColourCensus(page, end_x + 1, 21 * 14, 639, 22 * 14 - 1).size(), 1u);
      EXPECT_GT(row22.count(15), 0u);
    }
    const auto prompt_row = ColourCensus(page, 120, 22 * 14, 8 * 43 - 1, 23 * 14 - 1);
    EXPECT_EQ(prompt_row.size(), 2u);
    EXPECT_EQ(prompt_row.count(15), 1u);
    EXPECT_EQ(ColourCensus(page, 0, 23 * 14, 639, 349).size(), 1u) << "nothing below the prompt";
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, DrinkingSevenGameTest, ::testing::ValuesIn(kGames),
                         [](const ::testing::TestParamInfo<GameCase>& info) { return std::string(info.param.name); });

// The games of the table show every sevens pair in both orders, a 7 first and a 7 second,
// the 10s and equal ranks, and first players at both ends of the table.
TEST(DrinkingSevenGames, TogetherShowEveryCaseOfTheRules) {
  std::set<std::string> pairs;
  int seven_first = 0, seven_second = 0, with_a_ten = 0, equal_ranks = 0;
  std::set<std::pair<int, int>> first_players;  // (players, first player)
  for (const GameCase& c : kGames) {
    pairs.insert(c.all_drink_pairs.begin(), c.all_drink_pairs.end());
    seven_first += c.seven_first;
    seven_second += c.seven_second;
    with_a_ten += c.with_a_ten;
    equal_ranks += c.equal_ranks;
    first_players.insert({c.players, c.first_player});
  }
  std::set<std::string> every_pair;
  for (const auto& [a, b] : SevensPairs()) every_pair.insert(kRankLabels[a] + "-" + kRankLabels[b]);
  EXPECT_EQ(every_pair.size(), 14u);
  EXPECT_EQ(pairs, every_pair);
  EXPECT_GT(seven_first, 0);
  EXPECT_GT(seven_second, 0);
  EXPECT_GT(with_a_ten, 0);
  EXPECT_GT(equal_ranks, 0);
  for (const auto& ends : {std::pair{2, 1}, {2, 2}, {6, 1}, {6, 6}}) EXPECT_TRUE(first_players.count(ends));
}

// --- the paddle -------------------------------------------------------------------------------

// What one frame shows below the heading: where anything is lit (from y 120 down), where the
// first back's blue begins, and a few points of the board and its handle.
struct FrameSeen {
  Box lit{640, 350, -1, -1};
  int first_blue_x = -1;
  bool above_clear = true;  // nothing between the heading and the paddle's area
  int board_inside = -1;    // just right of the lit area's left edge, halfway down
  std::array<int, 3> handle{};  // at x_handle: the handle's top edge, middle, bottom edge
};

FrameSeen LookAtFrame(const Page& page, int handle_x) {
  FrameSeen f;
  for (int y = 14; y < 120; ++y) {
    for (int x = 0; x < 640; ++x) f.above_clear = f.above_clear && page.At(x, y) == 0;
  }
  for (int y = 120; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) {
      const int c = page.At(x, y);
      if (c == 0) continue;
      f.lit = {std::min(f.lit.x0, x), std::min(f.lit.y0, y), std::max(f.lit.x1, x), std::max(f.lit.y1, y)};
      if (c == 1 && (f.first_blue_x < 0 || x < f.first_blue_x)) f.first_blue_x = x;
    }
  }
  if (f.lit.x1 >= 0) f.board_inside = page.At(f.lit.x0 + 1, 200);
  if (handle_x >= 0) f.handle = {page.At(handle_x, 180), page.At(handle_x, 200), page.At(handle_x, 220)};
  return f;
}

// Frame n (0..46) as the paddle's five phases place it.
struct FrameModel {
  int left_x;      // the board's left edge, or the first back's in the last frame
  int right_x;
  int back_x;      // the first back's corner
  int handle_x;    // a point of the handle between the board and its end, or -1
};
FrameModel ModelFrame(int n) {
  if (n < 18) return {629 - 10 * n, 639, 669 - 10 * n, -1};   // the left end comes in
  if (n == 18) return {449, 639, 479, -1};                    // the board wholly in
  if (n == 19) return {439, 639, 469, -1};                    // closed at its right end
  if (n < 40) {                                                // board and handle move left
    const int j = n - 20;
    return {429 - 10 * j, 639, 459 - 10 * j, 635};
  }
  if (n < 46) {  // the handle's end comes in
    const int j = n - 40;
    return {229 - 10 * j, std::min(639, 641 - 10 * j), 259 - 10 * j, 620 - 10 * j};
  }
  return {199, 349, 199, -1};  // the paddle gone, the backs set down
}

// The 47 frames of a turn, each shown at the next clock tick: the board with its rounded left
// end comes in 10 pixels a tick, is closed, then moves left with its handle until the handle's
// end has come in and gone; the backs ride on it and are left at (199, 140) and (279, 140),
// where the faces appear one tick after the last frame.
TEST_F(DrinkingSevenTest, PaddleMovesTenPixelsATickAndSetsTheBacksDown) {
  std::vector<TracedEvent> copies;
  std::vector<FrameSeen> frames;
  also = [&](const TracedEvent& e) {
    if (e.text != "copy 1 0" || Count("deal ") != 2 || Count(kPrompt) != 0) return;
    copies.push_back(e);
    frames.push_back(LookAtFrame(VisiblePage(), ModelFrame(static_cast<int>(frames.size()) % kFrames).handle_x));
  };
  ASSERT_EQ(Play(1, {"\r"}, {{kEsc}}), 0);

  ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));
  for (int n = 0; n < kFrames; ++n) {
    SCOPED_TRACE("frame " + std::to_string(n + 1));
    const FrameModel m = ModelFrame(n);
    const FrameSeen& f = frames[n];
    EXPECT_TRUE(f.above_clear);
    EXPECT_EQ(std::vector<int>({f.lit.x0, f.lit.x1}), std::vector<int>({m.left_x, m.right_x}));
    // The board from its top edge at y 122 to its bottom at 278; the backs alone 140..260.
    EXPECT_EQ(std::vector<int>({f.lit.y0, f.lit.y1}), n < 46 ? std::vector<int>({122, 278}) : std::vector<int>({140, 260}));
    // A back's blue is filled from inside its corner, so only once that lies on the page.
    EXPECT_EQ(f.first_blue_x, m.back_x + 3 <= 639 ? m.back_x + 1 : -1);
    EXPECT_EQ(f.board_inside, n < 46 ? 6 : 1) << "brown board, or the first back's blue";
    if (m.handle_x >= 0) {
      EXPECT_EQ(f.handle, (std::array<int, 3>{15, 6, 15})) << "at x " << m.handle_x;
    }
  }
  // The frames at successive ticks from the turn's start, the faces at the tick after.
  const uint64_t first_tick = (copies[0].cycle - kNoonCycles) / kCyclesPerClockTick;
  for (size_t i = 1; i < copies.size(); ++i) {
    EXPECT_EQ(copies[i].cycle, (first_tick + i) * kCyclesPerClockTick + kNoonCycles) << "frame " << i + 1;
  }
  EXPECT_EQ(copies[0].cycle, Events("deal ")[0].cycle);
  const auto faces_shown = GameCopies()[kFrames];
  EXPECT_EQ(faces_shown.cycle, (first_tick + kFrames) * kCyclesPerClockTick + kNoonCycles);
}

// --- the ways out --------------------------------------------------------------------------

// Escape at the count or at a prompt leaves at once, with no tune, for the menu drawn
// afresh; pressed while the paddle moves, it is read when the faces are shown.
struct EscapeCase {
  const char* name;
  std::vector<std::string> count_keys;
  int turn;  // the turn whose key is Escape; 0 at the count
  bool during_paddle;
};
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class DrinkingSevenEscapeTest : public DrinkingSevenTest, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(DrinkingSevenEscapeTest, ReturnsToTheMenuAtOnce) {
  const EscapeCase& c = GetParam();
  std::vector<TurnKey> keys(std::max(c.turn, 1));
  keys.back() = {kEsc, c.during_paddle};
  ASSERT_EQ(Play(254, c.count_keys, keys), 0) << TraceText();

  const std::vector<int> deals = Deals();
  ASSERT_EQ(deals.size(), static_cast<size_t>(2 * c.turn));
  std::vector<std::string> expected = CountEvents(c.count_keys);
  if (c.turn > 0) {
    expected.insert(expected.end(), kGameOpens.begin(), kGameOpens.end());
    for (const ModelTurn& t : PlayModel(deals, 6, FirstPlayerOf(254, 6))) {
      const auto turn = TurnEvents(t);
      expected.insert(expected.end(), turn.begin(), turn.end());
    }
  }
  // From the count the mode is still the menu's own: only the clearing shows.
  expected.insert(expected.end(), c.turn > 0 ? kMenuBack.begin() : kMenuBack.end() - 1, kMenuBack.end());
  EXPECT_EQ(GameEvents(), expected);

  std::vector<TracedEvent> escapes = Events("key \"\\x1B\"");
  ASSERT_EQ(escapes.size(), 1u);
  const TracedEvent escape = escapes[0];
  if (c.turn > 0) {
    const uint64_t faces_shown = GameCopies().back().cycle;
    EXPECT_EQ(escape.cycle, faces_shown + (c.during_paddle ? 0 : kTimerHz / 10));
  } else {
    // The count screen as it waited: the box, its heading and the choices on page 0.
    EXPECT_EQ(count_screen.At(225, 195), 15);
    EXPECT_EQ(count_screen.At(430, 230), 15);
    EXPECT_GT(ColourCensus(count_screen, 29 * 8, 14 * 14, 53 * 8 - 1, 15 * 14 - 1).count(15), 0u);
  }
  EXPECT_EQ(Events("cls 0").back().cycle, escape.cycle);
  EXPECT_EQ(menu_back_cycle, escape.cycle);
  EXPECT_EQ(Count("music "), 0u);
  ExpectMenuAlone(menu_back);
}

INSTANTIATE_TEST_SUITE_P(
    WaysOut, DrinkingSevenEscapeTest,
    ::testing::Values(EscapeCase{"AtTheCount", {kRight, kEsc}, 0, false},
                      EscapeCase{"AtTheFirstPrompt", {kLeft, "\r"}, 1, false},
                      EscapeCase{"AtAPromptHalfWay", {kLeft, "\r"}, 13, false},
                      EscapeCase{"AtTheLastPromptWithoutTheTune", {kLeft, "\r"}, 26, false},
                      EscapeCase{"WhileThePaddleMoves", {kLeft, "\r"}, 5, true}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

// The prompts are silent; after the 26th the closing tune plays in full in the foreground, so
// the menu comes back only with its last notes.
TEST_F(DrinkingSevenTest, SilentPromptsThenTheClosingTune) {
  ASSERT_EQ(Play(2, {"\r"}), 0);
  const auto& speaker = machine.SpeakerLog();
  const uint64_t game_start = Events("deal ")[0].cycle;
  const TracedEvent tune = First(kClosingTune);
  for (const SpeakerChange& c : speaker) {
    if (c.cycle >= game_start && c.cycle < tune.cycle) {
      EXPECT_EQ(c.hz, 0u) << "a sound during the game";
    }
  }
  EXPECT_EQ(tune.cycle, TurnKeys().back().cycle);

  const std::vector<SpeakerChange> notes = TuneNotes(speaker, events, tune.cycle, menu_back_cycle);
  ASSERT_NO_FATAL_FAILURE(ExpectClosingTuneMelody(notes));
  EXPECT_GT(menu_back_cycle, notes[5].cycle);
  // A half, three sixths and two quarters at 120 quarters a minute: 3 s before the last note.
  EXPECT_GE(static_cast<double>(notes[6].cycle - tune.cycle) / kTimerHz, 3.0 - 0.01);
}

}  // namespace
}  // namespace quafflin
