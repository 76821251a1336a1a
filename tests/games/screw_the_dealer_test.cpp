// SCREW THE DEALER played from the menu in virtual time: whole games with scripted guesses
// checked against a model of the rules that replays the traced deals (hints, drinks, the
// passing deal, who guesses), the rank figures and the stacks on the shown page, the slide's
// pace, the closing tune, and Escape at every waiting point with the menu back after it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "display/keyboard.h"
#include "display/music.h"
#include "display/random.h"
#include "display/screen.h"
#include "display/trace.h"
#include "shell/main_menu.h"
#include "shell/quafflin.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/game_trace.h"

namespace quafflin {
namespace {

const std::string kRankList = "2  3  4  5  6  7  8  9  10 J  Q  K  A";
const std::string kCountList = "2      3      4";
const std::string kCountRow = "print 24 31 \"" + kCountList + "\"";
const std::string kPrompt = "print 28 25 \"PRESS ANY KEY TO CONTINUE...\"";
const std::string kBeep = "tone 900 5";
const std::string kClosingTune = "music \"L2AL6BBBL4AFE\"";
const std::string kGameMode = "mode 640x480 0 0";
const std::string kMenuMode = "mode 640x350 0 0";
const std::string kMarker = "\"\\x10\"";
const std::string kEsc = "\x1b";
const std::string kLeft = ExtendedKey(kScanLeft);
const std::string kRight = ExtendedKey(kScanRight);
constexpr uint64_t kTenth = kTimerHz / 10;

// --- the rules, from the game's description ---------------------------------------------

int Rank(int card) { return (card - 1) / 4; }
int Next(int player, int players) { return player == players ? 1 : player + 1; }

// What the players choose for a turn: the first guess, and the second one, asked only when
// the first was wrong.
struct Guesses {
  int first = 0;
  int second = 0;
};
// Picks the guesses of turn t (1..52) for the card dealt face down.
using Strategy = std::function<Guesses(int turn, int card)>;

struct ModelTurn {
  int card = 0;
  int dealer = 0, guesser = 0;
  Guesses guesses;
  bool second_asked = false;
  std::string hint;     // "GUESS HIGHER" or "GUESS LOWER" when a second guess is asked
  std::string message;  // the drink
  int drinker = 0;
  int drink_s = 0;
  bool deal_passes = false;  // after this turn
};

std::vector<ModelTurn> PlayModel(const std::vector<int>& deals, int players, int first_dealer,
                                 const Strategy& strategy) {
  std::vector<ModelTurn> turns;
  int dealer = first_dealer;
  int guesser = Next(dealer, players);
  int wrong_in_a_row = 0;
  for (size_t i = 0; i < deals.size(); ++i) {
    ModelTurn t;
    t.card = deals[i];
    t.dealer = dealer;
    t.guesser = guesser;
    t.guesses = strategy(static_cast<int>(i) + 1, t.card);
    const int rank = Rank(t.card);
    t.second_asked = t.guesses.first != rank;
    if (t.second_asked) t.hint = t.guesses.first < rank ? "GUESS HIGHER" : "GUESS LOWER";
    // Only the guess that stands counts: the first when right, else the second.
    const int last = t.second_asked ? t.guesses.second : t.guesses.first;
    const int steps = std::abs(last - rank);
    if (steps == 0) {
      t.drinker = dealer;
      t.drink_s = t.second_asked ? 5 : 10;
      wrong_in_a_row = 0;
    } else {
      t.drinker = guesser;
      t.drink_s = steps;
      ++wrong_in_a_row;
    }
    t.message = "PLAYER " + std::to_string(t.drinker) + " DRINKS FOR " + std::to_string(t.drink_s) + " SECONDS!";
    if (wrong_in_a_row == 3) {
      t.deal_passes = true;
      wrong_in_a_row = 0;
      dealer = Next(dealer, players);
      guesser = Next(dealer, players);
    } else {
      guesser = Next(guesser, players);
      if (guesser == dealer) guesser = Next(guesser, players);
    }
    turns.push_back(t);
  }
  return turns;
}

// The keys that mark rank index v from "2" and take it: rightwards for the low ranks,
// leftwards round the end for the high ones; `noise` puts keys that mean nothing between.
std::vector<std::string> KeysFor(int v, bool noise) {
  std::vector<std::string> keys;
  if (noise) keys = {"x", ExtendedKey(kScanUp), " "};
  const bool leftwards = v > 6;
  for (int i = 0; i < (leftwards ? 13 - v : v); ++i) {
    keys.push_back(leftwards ? kLeft : kRight);
    if (noise) keys.push_back(ExtendedKey(kScanDown));
  }
  keys.push_back("\r");
  return keys;
}

// The prints and beeps of the rank choice on row 24 with those keys.
std::vector<std::string> ChoiceEvents(int v) {
  std::vector<std::string> out = {"print 24 30 " + kMarker, "print 24 31 \"" + kRankList + "\""};
  int at = 0;
  const bool leftwards = v > 6;
  for (int i = 0; i < (leftwards ? 13 - v : v); ++i) {
    const int to = leftwards ? (at == 0 ? 12 : at - 1) : at + 1;
    out.push_back("print 24 " + std::to_string(3 * at + 30) + " \" \"");
    out.push_back("print 24 " + std::to_string(3 * to + 30) + " " + kMarker);
    out.push_back("tone 500 3");
    at = to;
  }
  return out;
}

// The deal and the first box's two lines, before the choice.
std::vector<std::string> FirstBoxEvents(const ModelTurn& t) {
  return {"deal " + std::to_string(t.card), "print 22 30 \"DEALER: PLAYER " + std::to_string(t.dealer) + "\"",
          "print 23 30 \"PLAYER " + std::to_string(t.guesser) + " GUESS THE CARD\""};
}
std::vector<std::string> SecondBoxEvents(const ModelTurn& t) {
  return {"print 22 30 \"DEALER: PLAYER " + std::to_string(t.dealer) + "\"", "print 23 30 \"" + t.hint + "\""};
}
void Append(std::vector<std::string>& to, const std::vector<std::string>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// The events of one whole turn, as the trace has them (without the speaker's own lines and
// the keys read).
std::vector<std::string> TurnEvents(const ModelTurn& t) {
  std::vector<std::string> out = FirstBoxEvents(t);
  Append(out, ChoiceEvents(t.guesses.first));
  if (t.second_asked) {
    Append(out, SecondBoxEvents(t));
    Append(out, ChoiceEvents(t.guesses.second));
  }
  out.push_back("card 300 280 " + std::to_string(t.card));
  out.push_back("print 27 25 \"" + t.message + "\"");
  out.push_back(kPrompt);
  out.push_back(kBeep);
  return out;
}

std::vector<std::string> GameOpens(int players) {
  std::vector<std::string> out = {kGameMode, "cls 0", "print 1 1 \"PRESS ESC TO EXIT\"",
                                  "print 23 30 \"SELECT NUMBER OF PLAYERS\"", "print 24 30 " + kMarker,
                                  "print 24 31 \"" + kCountList + "\""};
  for (int p = 2; p < players; ++p) {
    out.push_back("print 24 " + std::to_string(7 * p + 16) + " \" \"");
    out.push_back("print 24 " + std::to_string(7 * (p + 1) + 16) + " " + kMarker);
    out.push_back("tone 500 3");
  }
  return out;
}

// --- strategies ----------------------------------------------------------------------------

Guesses AllFirstRight(int, int card) { return {Rank(card), 0}; }
// Wrong first, below the card for even turns where it can be, above it otherwise; then right.
Guesses SecondRight(int turn, int card) {
  const int r = Rank(card);
  const bool below = (turn % 2 == 0 && r > 0) || r == 12;
  return {below ? r - 1 : r + 1, r};
}
// Wrong twice, and far off: the ranks across the row from the card.
Guesses BothWrong(int, int card) {
  const int r = Rank(card);
  const int first = r < 6 ? 12 : 0;
  return {first, r < 6 ? r + 1 : r - 1};
}
// Enter at once, twice: "2" and "2". A 2 is right at the first try, an ace gives 12 seconds.
Guesses AlwaysTheTwo(int, int) { return {0, 0}; }
// A mix that runs through every branch: right and wrong first guesses, right and wrong
// second ones; in each eight turns two wrong guessers cut short by a right second guess,
// three in a row that pass the deal, and one cut short by a right first guess.
Guesses Mixed(int turn, int card) {
  const int r = Rank(card);
  switch (turn % 8) {
    case 0:
      return {r, 0};
    case 3:
      return {(r + 5) % 13, r};
    default:  // far more often wrong than right
      return {(turn * 5) % 13, (turn * 11 + 3) % 13};
  }
}

// --- the game from the menu ---------------------------------------------------------------

// Where a game is left with Escape: at the player count, or at a choice or the prompt of
// a turn.
struct EscapeAt {
  enum Where { kNowhere, kCount, kFirstGuess, kSecondGuess, kPrompt } where = kNowhere;
  int turn = 0;
};
using E = EscapeAt;

class ScrewTheDealerTest : public ShellTest {
 protected:
  ScrewTheDealerTest() { LimitVirtualTime(1200); }

  // Plays from the menu with `players` and the strategy's guesses, a space at every prompt
  // unless `escape_at` says where Escape goes instead; then "EXIT". Returns the status.
  int Play(double seed, int players, Strategy strategy, EscapeAt escape_at = {}, bool noise = false) {
    deals_seen = 0;
    in_game = left = false;
    first_box.clear();
    second_box.clear();
    shown.clear();
    SetScreenMode(Mode640x350, 0, 0);
    SeedRandom(seed);
    const uint64_t start = machine.NowCycles();
    machine.PressKeyAt(start + 2 * kTenth, ExtendedKey(kScanDown));
    machine.PressKeyAt(start + 6 * kTenth, "\r");
    on_event = [this, players, strategy, escape_at, noise](const TracedEvent& e) {
      OnEvent(e, players, strategy, escape_at, noise);
    };
    int status = -1;
    try {
      MainMenu();
    } catch (const ProgramEnd& end) {
      status = end.status;
    }
    on_event = nullptr;  // the run is over; nothing more answers the trace
    return status;
  }

  // Keys a tenth of a second apart after `from` (each move's beep holds the next one back a
  // little longer).
  void Press(uint64_t from, const std::vector<std::string>& keys) {
    for (size_t i = 0; i < keys.size(); ++i) machine.PressKeyAt(from + (i + 1) * kTenth, keys[i]);
  }

  void OnEvent(const TracedEvent& e, int players, const Strategy& strategy, EscapeAt escape_at, bool noise) {
    if (e.text == kGameMode) in_game = true;
    if (!in_game) return;
    auto escaping = [&](EscapeAt::Where where) {
      return escape_at.where == where && (where == EscapeAt::kCount || escape_at.turn == deals_seen);
    };
    if (e.text == kCountRow) {
      std::vector<std::string> keys;
      if (noise) keys = {"q", ExtendedKey(kScanUp)};
      for (int p = 2; p < players; ++p) keys.push_back(kRight);
      keys.push_back("\r");
      Press(e.cycle, escaping(EscapeAt::kCount) ? std::vector<std::string>{kEsc} : keys);
    } else if (e.text.starts_with("deal ")) {
      current_card = std::stoi(e.text.substr(5));
      ++deals_seen;
      Press(e.cycle, escaping(EscapeAt::kFirstGuess) ? std::vector<std::string>{kEsc}
                                                     : KeysFor(strategy(deals_seen, current_card).first, noise));
    } else if (e.text.starts_with("print 23 30 \"PLAYER ")) {
      // The first box, looked at before its first key.
      machine.At(e.cycle + kTenth / 2, [this] { first_box.push_back(VisiblePage()); });
    } else if (e.text == "print 23 30 \"GUESS HIGHER\"" || e.text == "print 23 30 \"GUESS LOWER\"") {
      machine.At(e.cycle + kTenth / 2, [this] { second_box.push_back(VisiblePage()); });
      Press(e.cycle, escaping(EscapeAt::kSecondGuess) ? std::vector<std::string>{kEsc}
                                                      : KeysFor(strategy(deals_seen, current_card).second, noise));
    } else if (e.text == kBeep) {
      shown.push_back(VisiblePage());
      Press(e.cycle, {escaping(EscapeAt::kPrompt) ? kEsc : " "});
    } else if (e.text == kClosingTune) {
      at_the_end = VisiblePage();
    } else if (e.text == "key \"\\x1B\"") {
      at_escape = VisiblePage();
    } else if (e.text == kMenuMode && !left) {
      // The menu is back, on item 1: up marks "EXIT".
      left = true;
      menu_back_cycle = e.cycle;
      LeaveMenuByExit(machine, e.cycle);
    }
  }

  std::vector<int> Deals() const { return DealtCards(events); }
  // The dealer the game drew: the one the first guess box names.
  int FirstDealer() const {
    for (const auto& e : events) {
      if (e.text.starts_with("print 22 30 \"DEALER: PLAYER ")) return std::stoi(e.text.substr(28));
    }
    return 0;
  }
  // The event texts of the game, from its mode to the menu's, without the speaker's own
  // lines and the keys read.
  std::vector<std::string> GameEvents() const {
    std::vector<std::string> out;
    bool on = false;
    for (const auto& e : events) {
      on = on || e.text == kGameMode;
      if (!on || e.text.starts_with("sound ") || e.text.starts_with("key ")) continue;
      out.push_back(e.text);
      if (e.text == kMenuMode) break;
    }
    return out;
  }

  int deals_seen = 0;
  int current_card = 0;
  bool in_game = false;  // the game's mode was set
  bool left = false;     // the menu came back
  uint64_t menu_back_cycle = 0;
  std::vector<Page> first_box, second_box, shown;  // at each first guess, second guess, prompt
  Page at_the_end, at_escape;
};

// --- whole games ------------------------------------------------------------------------------

struct GameCase {
  const char* name;
  double seed;
  int players;
  Strategy strategy;
  bool noise;          // keys that mean nothing pressed among the arrows
  int passes;          // deal passes the script must give, -1 for some, as the deals decide
  int twelve_seconds;  // drinks of 12 seconds it must give, -1 when the deals decide
};
void PrintTo(const GameCase& c, std::ostream* os) { *os << c.name; }

class ScrewTheDealerGameTest : public ScrewTheDealerTest, public ::testing::WithParamInterface<GameCase> {};

// Every turn of the trace follows from the deals and the guesses: who deals and who guesses,
// the hint exactly when the first guess was wrong and which way, the drink and its seconds,
// the deal passing after three wrong guessers in a row and only then; then the tune.
TEST_P(ScrewTheDealerGameTest, EveryTurnFollowsFromTheRules) {
  const GameCase& c = GetParam();
  ASSERT_EQ(Play(c.seed, c.players, c.strategy, {}, c.noise), 0) << TraceText();

  const std::vector<int> deals = Deals();
  ASSERT_EQ(deals.size(), 52u);
  EXPECT_EQ(std::set<int>(deals.begin(), deals.end()).size(), 52u) << "the whole deck";
  const int first_dealer = FirstDealer();
  ASSERT_GE(first_dealer, 1);
  ASSERT_LE(first_dealer, c.players);
  const std::vector<ModelTurn> model = PlayModel(deals, c.players, first_dealer, c.strategy);

  std::vector<std::string> expected = GameOpens(c.players);
  for (const ModelTurn& t : model) Append(expected, TurnEvents(t));
  expected.push_back(kClosingTune);
  expected.push_back(kMenuMode);
  EXPECT_EQ(GameEvents(), expected);

  // What the script was written to show.
  int passes = 0, twelve = 0;
  for (const ModelTurn& t : model) {
    passes += t.deal_passes ? 1 : 0;
    twelve += t.drink_s == 12 && t.drinker == t.guesser ? 1 : 0;
    EXPECT_NE(t.guesser, t.dealer);
  }
  if (c.passes >= 0) {
    EXPECT_EQ(passes, c.passes);
  } else {
    EXPECT_GT(passes, 0);
  }
  if (c.twelve_seconds >= 0) {
    EXPECT_EQ(twelve, c.twelve_seconds);
  }
  // After a pass the player after the new dealer guesses.
  for (size_t i = 0; i + 1 < model.size(); ++i) {
    if (!model[i].deal_passes) continue;
    EXPECT_EQ(model[i + 1].dealer, Next(model[i].dealer, c.players)) << "turn " << i + 2;
    EXPECT_EQ(model[i + 1].guesser, Next(model[i + 1].dealer, c.players)) << "turn " << i + 2;
  }

  // The slide takes 19 ticks from the Enter that ends the guessing to the face.
  const auto cards = Events("card ");
  ASSERT_EQ(cards.size(), 52u);
  for (size_t i = 0; i < cards.size(); ++i) {
    uint64_t enter = 0;
    for (const auto& e : events) {
      if (e.cycle > cards[i].cycle) break;
      if (e.text == "key \"\\x0D\"") enter = e.cycle;
    }
    const uint64_t slide_cycles = cards[i].cycle - enter;
    EXPECT_GT(slide_cycles, 18 * kCyclesPerClockTick) << "turn " << i + 1;
    EXPECT_LE(slide_cycles, 19 * kCyclesPerClockTick) << "turn " << i + 1;
  }
  // The menu comes back after the tune, and the program ends from its "EXIT".
  EXPECT_GT(menu_back_cycle, First(kClosingTune).cycle);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScrewTheDealerGameTest,
    ::testing::Values(GameCase{"TwoPlayersFirstGuessesRight", 3, 2, AllFirstRight, false, 0, 0},
                      GameCase{"ThreePlayersSecondGuessesRight", 5, 3, SecondRight, false, 0, 0},
                      GameCase{"FourPlayersBothWrong", 8, 4, BothWrong, false, 17, 0},
                      GameCase{"TwoPlayersTheLongestDrink", 13, 2, AlwaysTheTwo, false, -1, 4},
                      GameCase{"ThreePlayersMixedWithStrayKeys", 21, 3, Mixed, true, -1, -1},
                      GameCase{"FourPlayersMixed", 34, 4, Mixed, false, -1, -1}),
    [](const ::testing::TestParamInfo<GameCase>& info) { return std::string(info.param.name); });

// The boxes of the guesses: white at (225,325)-(540,390) while a guess is asked; the second
// box's hint stands alone on row 23, the first box's line erased before it. At every prompt
// the face lies at (300,280), the message and the prompt below it, and the guess box is gone.
TEST_F(ScrewTheDealerTest, GuessBoxesFacesAndMessagesOnTheShownPage) {
  ASSERT_EQ(Play(34, 4, Mixed), 0);
  const std::vector<ModelTurn> model = PlayModel(Deals(), 4, FirstDealer(), Mixed);
  ASSERT_EQ(first_box.size(), 52u);
  ASSERT_EQ(shown.size(), 52u);
  size_t second = 0;
  for (size_t i = 0; i < model.size(); ++i) {
    SCOPED_TRACE("turn " + std::to_string(i + 1));
    std::vector<const Page*> boxes = {&first_box[i]};
    if (model[i].second_asked) boxes.push_back(&second_box.at(second++));
    for (const Page* page : boxes) {
      for (const auto& [x, y] : std::vector<std::pair<int, int>>{{225, 325}, {540, 390}, {225, 390}, {400, 325}}) {
        EXPECT_EQ(page->At(x, y), 15) << x << "," << y;
      }
      EXPECT_EQ(page->At(224, 350), 0);
      EXPECT_EQ(page->At(541, 350), 0);
      // Nothing of the card yet: the face-down card is not shown.
      EXPECT_EQ(ColourCensus(*page, 300, 280, 370, 324).count(7), 0u);
    }
    if (model[i].second_asked) {
      // "GUESS HIGHER" or "GUESS LOWER" ends by column 41; the first line reached column 52.
      EXPECT_EQ(ColourCensus(*boxes[1], 41 * 8, 22 * 16, 52 * 8 - 1, 23 * 16 - 1), (std::map<int, int>{{0, 88 * 16}}));
    }
    const Page& page = shown[i];
    EXPECT_EQ(page.At(360, 300), 7) << "the face";
    EXPECT_EQ(page.At(300, 280), 15) << "its border";
    EXPECT_EQ(page.At(225, 350), 0) << "the box is gone";
    EXPECT_EQ(page.At(540, 350), 0) << "the box is gone";
    // The message on row 27 and the prompt on row 28, white, from column 25.
    const int message_end_x = 8 * (24 + static_cast<int>(model[i].message.size())) - 1;
    EXPECT_EQ(ColourCensus(page, 192, 26 * 16, message_end_x, 27 * 16 - 1).size(), 2u);
    EXPECT_EQ(ColourCensus(page, message_end_x + 1, 26 * 16, 639, 27 * 16 - 1).size(), 1u);
    EXPECT_EQ(ColourCensus(page, 192, 27 * 16, 415, 28 * 16 - 1).size(), 2u);
  }
}

// The thirteen rank figures: white outlines, each filled in its colour (yellow, cyan, magenta
// in turn), holes left black; the points follow from the figures' coordinates. The stacks
// grow under them: at each prompt every rank shows one small back per card of it dealt in the
// turns before, the n-th back's lower edge at base + 5 n + 60.
struct FigurePoint {
  const char* what;
  int x, y, colour;
};
const FigurePoint kFigurePoints[] = {
    {"2", 10, 25, 14},          {"3", 70, 25, 3},           {"4", 130, 25, 5},
    {"5", 190, 25, 14},         {"6", 250, 25, 3},          {"6's hole", 270, 85, 0},
    {"7", 310, 25, 5},          {"8", 370, 25, 14},         {"8's upper hole", 390, 45, 0},
    {"8's lower hole", 390, 85, 0}, {"9", 430, 25, 3},      {"9's hole", 450, 45, 0},
    {"10's 1", 500, 50, 5},     {"10's 0", 517, 55, 5},     {"10's hole", 525, 55, 0},
    {"J", 550, 25, 14},         {"Q", 7, 250, 3},           {"Q's hole", 20, 245, 0},
    {"K", 70, 250, 5},          {"A", 130, 250, 14},        {"A's hole", 150, 225, 0},
    {"2's outline", 5, 20, 15}, {"A's outline", 175, 290, 15}, {"between 2 and 3", 60, 50, 0},
};

struct Slot {
  int x, base_y;
};
Slot SlotOf(int rank) { return rank < 10 ? Slot{12 + 60 * rank, 110} : Slot{12 + 60 * (rank - 10), 298}; }

TEST_F(ScrewTheDealerTest, RankFiguresStandFilledAndTheStacksGrow) {
  ASSERT_EQ(Play(21, 3, AllFirstRight), 0);
  const std::vector<int> deals = Deals();
  ASSERT_EQ(shown.size(), 52u);
  std::map<int, int> out_before;  // by rank
  for (size_t i = 0; i < deals.size(); ++i) {
    SCOPED_TRACE("turn " + std::to_string(i + 1));
    const Page& page = shown[i];
    for (const FigurePoint& p : kFigurePoints) EXPECT_EQ(page.At(p.x, p.y), p.colour) << p.what;
    for (int r = 0; r < 13; ++r) {
      const Slot s = SlotOf(r);
      const int n = out_before[r];
      if (n == 0) {
        // Where four backs would reach.
        EXPECT_EQ(ColourCensus(page, s.x, s.base_y + 1, s.x + 35, s.base_y + 81).size(), 1u) << "rank " << r;
      } else {
        EXPECT_EQ(page.At(s.x + 1, s.base_y + 5 * n + 60), 15) << "rank " << r << ", back " << n;
        EXPECT_EQ(page.At(s.x + 1, s.base_y + 5 * n + 61), 0) << "rank " << r << ", below back " << n;
        EXPECT_EQ(page.At(s.x + 2, s.base_y + 5 * n + 58), 1) << "rank " << r << ", blue of back " << n;
      }
    }
    ++out_before[Rank(deals[i])];
  }
  // At the end every stack holds four backs and the card area is cleared.
  for (int r = 0; r < 13; ++r) {
    const Slot s = SlotOf(r);
    EXPECT_EQ(at_the_end.At(s.x + 1, s.base_y + 80), 15) << "rank " << r;
    EXPECT_EQ(at_the_end.At(s.x + 1, s.base_y + 81), 0) << "rank " << r;
  }
  EXPECT_EQ(ColourCensus(at_the_end, 185, 210, 639, 479), (std::map<int, int>{{0, 455 * 270}}));
}

// The first dealer is drawn at random from the players; the one after him guesses first.
TEST_F(ScrewTheDealerTest, TheFirstDealerIsAnyOfThePlayers) {
  for (int players = 2; players <= 4; ++players) {
    std::set<int> dealers;
    for (int seed = 1; seed <= 16; ++seed) {
      SCOPED_TRACE("players " + std::to_string(players) + ", seed " + std::to_string(seed));
      events.clear();
      ASSERT_EQ(Play(seed, players, AllFirstRight, {EscapeAt::kFirstGuess, 1}), 0);
      const int dealer = FirstDealer();
      dealers.insert(dealer);
      EXPECT_EQ(Count("print 23 30 \"PLAYER " + std::to_string(Next(dealer, players)) + " GUESS THE CARD\""), 1u);
    }
    std::set<int> all;
    for (int p = 1; p <= players; ++p) all.insert(p);
    EXPECT_EQ(dealers, all) << players << " players";
  }
}

// The closing tune is played in the music mode the last tune left: in the foreground the
// menu waits for its notes; in the background it comes at once.
TEST_F(ScrewTheDealerTest, ClosingTuneKeepsTheMusicModeItFinds) {
  for (const bool background : {false, true}) {
    SCOPED_TRACE(background ? "background" : "foreground");
    events.clear();
    if (background) PlayMusic("MB");
    ASSERT_EQ(Play(3, 2, AllFirstRight), 0);
    const TracedEvent tune = First(kClosingTune);
    const double wait_s = static_cast<double>(menu_back_cycle - tune.cycle) / kTimerHz;
    if (background) {
      EXPECT_EQ(wait_s, 0);
    } else {
      // A half, three sixths and two quarters before the last quarter starts: 3 s at the
      // default tempo.
      EXPECT_GE(wait_s, 3.0);
    }
  }
}

// --- ways out ---------------------------------------------------------------------------------

struct WayOut {
  const char* name;
  int players;
  EscapeAt escape_at;
  Strategy strategy;
};
void PrintTo(const WayOut& w, std::ostream* os) { *os << w.name; }

class ScrewTheDealerEscapeTest : public ScrewTheDealerTest, public ::testing::WithParamInterface<WayOut> {};

// Escape returns at once to the menu drawn afresh: nothing more is drawn or played, a card
// dealt for a guess is never shown, and there is no closing tune.
TEST_P(ScrewTheDealerEscapeTest, ReturnsToTheMenuAtOnce) {
  const WayOut& w = GetParam();
  ASSERT_EQ(Play(55, w.players, w.strategy, w.escape_at), 0) << TraceText();

  const std::vector<int> deals = Deals();
  const int turns = w.escape_at.where == E::kCount ? 0 : w.escape_at.turn;
  ASSERT_EQ(deals.size(), static_cast<size_t>(turns));
  // Escape at the count leaves with the marker on "2" and the box standing.
  std::vector<std::string> expected = GameOpens(w.escape_at.where == E::kCount ? 2 : w.players);
  if (w.escape_at.where != E::kCount) {
    const std::vector<ModelTurn> model = PlayModel(deals, w.players, FirstDealer(), w.strategy);
    for (int i = 0; i + 1 < turns; ++i) Append(expected, TurnEvents(model[i]));
    const ModelTurn& last = model.back();
    if (w.escape_at.where == E::kPrompt) {
      Append(expected, TurnEvents(last));
    } else {
      // Escape is the first key of the choice it ends: the marker never moves there.
      Append(expected, FirstBoxEvents(last));
      if (w.escape_at.where == E::kSecondGuess) {
        Append(expected, ChoiceEvents(last.guesses.first));
        Append(expected, SecondBoxEvents(last));
      }
      Append(expected, ChoiceEvents(0));
      // The card dealt face down is never turned up.
      EXPECT_EQ(Count("card "), static_cast<size_t>(turns - 1));
      EXPECT_EQ(ColourCensus(at_escape, 300, 280, 370, 400).count(7), 0u);
    }
  }
  expected.push_back(kMenuMode);
  EXPECT_EQ(GameEvents(), expected);

  EXPECT_EQ(Count(kClosingTune), 0u);
  EXPECT_EQ(menu_back_cycle, Events("key \"\\x1B\"").back().cycle) << "at once";
  EXPECT_EQ(Count("print 4 19 \"TODAY'S SPECIALS\""), 2u) << "the menu drawn again";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ScrewTheDealerEscapeTest,
    ::testing::Values(WayOut{"AtThePlayerCount", 3, {E::kCount, 0}, AllFirstRight},
                      WayOut{"AtTheFirstGuessOfTheFirstCard", 2, {E::kFirstGuess, 1}, AllFirstRight},
                      WayOut{"AtTheFirstGuessOfTheThirtiethCard", 4, {E::kFirstGuess, 30}, Mixed},
                      WayOut{"AtTheSecondGuessOfTheSecondCard", 3, {E::kSecondGuess, 2}, BothWrong},
                      WayOut{"AtTheSecondGuessOfTheLastCard", 4, {E::kSecondGuess, 52}, SecondRight},
                      WayOut{"AtTheFirstPrompt", 2, {E::kPrompt, 1}, Mixed},
                      WayOut{"AtTheLastPrompt", 3, {E::kPrompt, 52}, BothWrong}),
    [](const ::testing::TestParamInfo<WayOut>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quafflin
