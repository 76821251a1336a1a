// WAR in virtual time: whole games checked against a model of the rules that replays the traced
// deal, the pictures of the slide and of the end, the pace of the slide, and Escape at the
// prompts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "display/random.h"
#include "display/keyboard.h"
#include "display/screen.h"
#include "games/games.h"
#include "tests/games/war_model.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/game_trace.h"
#include "tests/support/trace_file.h"
#include "tools/sim_runner.h"

namespace quafflin {
namespace {

using war_model::Battle;
using war_model::kEscape;

constexpr int kPileOneX = 50;
constexpr int kPileTwoX = 500;

// What one shown slide frame looks like at a few chosen pixels.
struct SlideFrame {
  int battle = 0;
  int frame = 0;  // 0..17
  uint64_t cycle = 0;
  int moving1 = -1;   // inside the moving card out of pile one, near its top left corner
  int moving2 = -1;   // the same for the one out of pile two
  int outline1 = -1;  // the left edge of the moving card out of pile one
  int edges1 = 0;     // extra edges shown below and left of each pile
  int edges2 = -1;    // (pile two's while the moving card does not hide them)
  int pile1 = -1;  // inside each pile's top card, once the moving cards have left it
  int pile2 = -1;
};

// What the page shows while a prompt waits.
struct Prompt {
  uint64_t cycle = 0;
  int face1 = -1, face2 = -1;        // the lower part of each face-up card
  int frame1 = -1, frame2 = -1;      // the white outline around it
};

// Extra edges of the pile at x0: edge i is a dark grey column at x0 + 1 - 2i beside a white
// one at x0 - 2i.
int EdgesShown(const Page& page, int x0) {
  int edges = 0;
  while (edges < 6 && page.At(x0 - 1 - 2 * edges, 200) == 8 && page.At(x0 - 2 - 2 * edges, 200) == 15) {
    ++edges;
  }
  return edges;
}

// The game's own events in order, from its mode change on: what the model predicts.
bool IsGameEvent(const std::string& text) {
  for (const char* kind : {"cls ", "print ", "copy ", "card ", "music ", "tone ", "key "}) {
    if (text.starts_with(kind)) return true;
  }
  return false;
}

// Where two event lists first part, with a little context, or "" when they are equal.
std::string FirstDifference(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  if (i == got.size() && i == want.size()) return "";
  std::string out = "event " + std::to_string(i) + " of " + std::to_string(got.size()) + " (model " +
                    std::to_string(want.size()) + ")\n";
  for (size_t j = i > 3 ? i - 3 : 0; j < i + 4; ++j) {
    out += (j < got.size() ? got[j] : std::string("-")) + "   |   " +
           (j < want.size() ? want[j] : std::string("-")) + (j == i ? "   <==" : "") + "\n";
  }
  return out;
}

class WarTest : public ShellTest {
 protected:
  using KeyAt = std::function<std::string(int)>;

  // The long game of seed 1 takes about four virtual minutes.
  WarTest() { LimitVirtualTime(1200); }

  // Plays one game from `seed`, answering the n-th prompt with key_at(n) `answer_s` later (an
  // empty text answers nothing). `early_escape_at` presses Escape just after the key that
  // starts that battle (or at once for the first), so it lands during the slide.
  void Play(double seed, KeyAt key_at, int early_escape_at = -1) {
    key_at_ = key_at;
    SetScreenMode(Mode640x350, 0, 0);
    SeedRandom(seed);
    int prompts = 0;
    int slide_frame = 0;
    std::string previous;
    if (early_escape_at == 0) PressAt(0.3, kEscape);
    on_event = [&, key_at, early_escape_at](const TracedEvent& e) {
      if (e.text.starts_with("key ")) slide_frame = 0;
      if (e.text == "copy 1 0" && previous == "print 1 1 \"PRESS ESC TO EXIT\"") {
        RecordSlideFrame(prompts, slide_frame++, e.cycle);
      }
      if (e.text == "tone 900 5") {
        RecordPrompt(e.cycle);
        const std::string key = key_at(prompts);
        const double at = e.Seconds() + 0.3;
        if (!key.empty()) PressAt(at, key);
        if (prompts + 1 == early_escape_at) PressAt(at + 0.2, kEscape);
        ++prompts;
      }
      previous = e.text;
    };
    War();
    on_event = nullptr;
    returned_cycle = machine.NowCycles();
  }

  void RecordSlideFrame(int battle, int frame, uint64_t cycle) {
    const Page& shown = VisiblePage();
    SlideFrame f{battle, frame, cycle};
    const int k = 10 * frame;
    f.moving1 = shown.At(kPileOneX + k + 3, 133);
    f.moving2 = shown.At(kPileTwoX - k + 3, 133);
    f.outline1 = shown.At(kPileOneX + k, 200);
    f.edges1 = EdgesShown(shown, kPileOneX);
    if (frame == 0 || frame >= 9) f.edges2 = EdgesShown(shown, kPileTwoX);
    if (frame >= 8) {
      f.pile1 = shown.At(kPileOneX + 3, 133);
      f.pile2 = shown.At(kPileTwoX + 3, 133);
    }
    frames.push_back(f);
  }

  void RecordPrompt(uint64_t cycle) {
    const Page& shown = VisiblePage();
    prompts_shown.push_back(
        {cycle, shown.At(223, 240), shown.At(333, 240), shown.At(220, 200), shown.At(330, 200)});
  }

  std::vector<int> Deals() const { return DealtCards(events); }
  std::vector<std::string> GameEvents() const {
    std::vector<std::string> out;
    bool on = false;
    for (const auto& e : events) {
      if (e.text == "mode 640x350 1 0") on = true;
      if (on && IsGameEvent(e.text)) out.push_back(e.text);
    }
    return out;
  }
  // The model's game on the traced deal with the same keys.
  war_model::Game Predict() const { return war_model::Play(Deals(), key_at_); }

  // Checks the game against the model and the frames against the piles it predicts.
  void ExpectAsModelled(const war_model::Game& game) {
    const std::vector<int> deals = Deals();
    ASSERT_EQ(deals.size(), 52u);
    EXPECT_EQ(std::set<int>(deals.begin(), deals.end()).size(), 52u) << "the whole deck, once";
    EXPECT_EQ(FirstDifference(GameEvents(), game.events), "");

    ASSERT_EQ(frames.size(), 18 * game.battles.size());
    for (const SlideFrame& f : frames) {
      const Battle& b = game.battles[f.battle];
      SCOPED_TRACE("battle " + std::to_string(f.battle) + " frame " + std::to_string(f.frame) +
                   " piles " + std::to_string(b.count1_before) + "/" + std::to_string(b.count2_before));
      // A pile of one card is not drawn; the moving card is a copy of pile one's top card, so
      // it comes out blank while pile one is not drawn.
      const int back = b.count1_before > 1 ? 1 : 0;
      EXPECT_EQ(f.moving1, back);
      EXPECT_EQ(f.moving2, back);
      EXPECT_EQ(f.outline1, back == 1 ? 15 : 0);
      EXPECT_EQ(f.edges1, b.count1_before > 1 ? war_model::ExtraEdges(b.count1_before) : 0);
      if (f.edges2 >= 0) {
        EXPECT_EQ(f.edges2, b.count2_before > 1 ? war_model::ExtraEdges(b.count2_before) : 0);
      }
      if (f.frame >= 8) {
        EXPECT_EQ(f.pile1, b.count1_before > 1 ? 1 : 0);
        EXPECT_EQ(f.pile2, b.count2_before > 1 ? 1 : 0);
      }
    }
    ASSERT_EQ(prompts_shown.size(), game.battles.size());
    for (size_t i = 0; i < prompts_shown.size(); ++i) {
      SCOPED_TRACE("prompt " + std::to_string(i));
      const Prompt& p = prompts_shown[i];
      EXPECT_EQ(p.face1, 7);
      EXPECT_EQ(p.face2, 7);
      const int frame = game.battles[i].count1_before > 1 ? 15 : 0;
      EXPECT_EQ(p.frame1, frame);
      EXPECT_EQ(p.frame2, frame);
    }
  }

  KeyAt key_at_;
  std::vector<SlideFrame> frames;
  std::vector<Prompt> prompts_shown;
  uint64_t returned_cycle = 0;
};

// Any key goes on: a mix of them, in turn.
std::string AnyKey(int n) {
  static const std::vector<std::string> keys = {" ", "a", kEnterKey, kRightKey, "7"};
  return keys[n % keys.size()];
}

int MostStages(const war_model::Game& game) {
  int most = 0;
  for (const Battle& b : game.battles) most = std::max(most, b.war_stages);
  return most;
}

struct GameCase {
  const char* name;
  double seed;
  int battles;
  int loser;
  int most_stages;  // of one war
  int stake_failed;
  int short_count;         // what the player who could not pay still held
  bool last_cards_paid;    // a pile emptied by paying into a war
  int single_card_slides;  // slides with pile one down to one card
};
void PrintTo(const GameCase& c, std::ostream* os) { *os << c.name; }

class WarGameTest : public WarTest, public ::testing::WithParamInterface<GameCase> {};

// The seeds were picked for what their games show; the case's numbers are the model's and keep
// the seed honest about that.
TEST_P(WarGameTest, PlaysAsTheRulesSayToTheEnd) {
  const GameCase& c = GetParam();
  Play(c.seed, AnyKey);
  const war_model::Game game = Predict();
  ExpectAsModelled(game);

  EXPECT_EQ(static_cast<int>(game.battles.size()), c.battles);
  EXPECT_EQ(game.loser, c.loser);
  EXPECT_EQ(MostStages(game), c.most_stages);
  const Battle& last = game.battles.back();
  EXPECT_EQ(last.stake_failed, c.stake_failed);
  EXPECT_EQ(last.short_count, c.short_count);
  EXPECT_EQ(last.war_stages > 0 && last.stake_failed == 0, c.last_cards_paid);
  int single = 0;
  for (const Battle& b : game.battles) single += b.count1_before == 1 ? 1 : 0;
  EXPECT_EQ(single, c.single_card_slides);
  // A lost war, or one the loser could not pay, puts the message at column 28; a war won
  // by the fourth cards at column 22.
  for (const Battle& b : game.battles) {
    if (b.war_stages == 0 || b.stake_failed != 0 || b.count1_after == 0 || b.count2_after == 0) {
      EXPECT_EQ(b.column, 28);
    } else {
      EXPECT_EQ(b.column, 22);
    }
  }

  // The end picture: the pile of the player left with cards is cleared, the faces stay.
  const Page& shown = VisiblePage();
  const Box cleared = c.loser == 1 ? Box{490, 130, 570, 260} : Box{40, 130, 120, 260};
  EXPECT_EQ(ColourCensus(shown, cleared.x0, cleared.y0, cleared.x1, cleared.y1).size(), 1u);
  EXPECT_EQ(shown.At(cleared.x0 + 40, 200), 0);
  EXPECT_EQ(shown.At(223, 240), 7);
  EXPECT_EQ(shown.At(333, 240), 7);
  // The tune is the last thing the game does.
  EXPECT_EQ(GameEvents().back(), "music \"L2AL6BBBL4AFE\"");
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, WarGameTest,
    ::testing::Values(
        GameCase{"LongGameWithADoubleWar", 1, 152, 2, 2, 0, 0, false, 0},
        GameCase{"StakeCountedFromTheWarsStart", 284, 18, 2, 2, 2, 7, false, 0},
        GameCase{"TripleWarThenOneCannotPay", 1185, 26, 2, 3, 2, 2, false, 0},
        GameCase{"LastCardsPaidIntoAWar", 1077, 29, 2, 2, 0, 0, true, 0},
        GameCase{"PileOneDownToOneCard", 67, 30, 1, 3, 1, 2, false, 3}),
    [](const ::testing::TestParamInfo<GameCase>& info) { return std::string(info.param.name); });

// Each slide frame is held to the next clock tick: 18 frames, one a tick, the first as soon as
// the key is read.
TEST_F(WarTest, SlideShowsOneFrameEachTick) {
  Play(284, [](int n) { return n < 6 ? std::string(" ") : kEscape; });
  ExpectAsModelled(Predict());
  const auto keys = Events("key ");
  ASSERT_EQ(frames.size(), 7u * 18);
  for (size_t i = 0; i < frames.size(); ++i) {
    const SlideFrame& f = frames[i];
    SCOPED_TRACE("battle " + std::to_string(f.battle) + " frame " + std::to_string(f.frame));
    const uint64_t start = f.battle == 0 ? kNoonCycles : keys[f.battle - 1].cycle;
    const uint64_t start_tick = start / kCyclesPerClockTick;
    EXPECT_EQ(f.cycle / kCyclesPerClockTick, start_tick + f.frame);
  }
  // The pile pictures follow the counts: 26 cards show two extra edges.
  EXPECT_EQ(frames[0].edges1, 2);
  EXPECT_EQ(frames[0].edges2, 2);
}

struct EscapeCase {
  const char* name;
  double seed;
  int prompt;  // the prompt that reads Escape
  bool pressed_during_slide;
};
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class WarEscapeTest : public WarTest, public ::testing::WithParamInterface<EscapeCase> {};

// Escape at a prompt ends the game at once: no end picture, no tune. Pressed during a slide it
// waits for the prompt.
TEST_P(WarEscapeTest, EndsTheGameAtOnce) {
  const EscapeCase& c = GetParam();
  Play(
      c.seed,
      [&c](int n) {
        if (n < c.prompt) return std::string(" ");
        return c.pressed_during_slide ? std::string() : kEscape;
      },
      c.pressed_during_slide ? c.prompt : -1);
  const auto escapes = Events("key \"\\x1B\"");
  ASSERT_EQ(escapes.size(), 1u);
  key_at_ = [&c](int n) { return n >= c.prompt ? kEscape : std::string(" "); };
  const war_model::Game game = Predict();
  ASSERT_TRUE(game.escaped);
  ASSERT_EQ(static_cast<int>(game.battles.size()), c.prompt + 1);
  ExpectAsModelled(game);
  EXPECT_EQ(GameEvents().back(), "key \"\\x1B\"");
  EXPECT_EQ(returned_cycle, escapes[0].cycle);
  if (c.pressed_during_slide) {
    // Waiting since the slide, it is taken as soon as the battle is shown.
    EXPECT_EQ(escapes[0].cycle, Events("tone 900 5").back().cycle);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, WarEscapeTest,
    ::testing::Values(EscapeCase{"AtTheFirstPrompt", 1, 0, false},
                      EscapeCase{"DuringTheFirstSlide", 1, 0, true},
                      EscapeCase{"AfterAWar", 1, 2, false},
                      EscapeCase{"AfterADoubleWar", 1, 70, false},
                      EscapeCase{"DuringASlideMidGame", 284, 10, true},
                      EscapeCase{"AtTheLastPromptOfAGame", 284, 17, false}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

// From the menu on the headless runner: the game is item 7, every way out leads back to a fresh
// menu, and "EXIT" then ends the program.
class WarFromMenuTest : public ::testing::Test {
 protected:
  std::filesystem::path trace_path =
      std::filesystem::temp_directory_path() /
      ("quafflin-war-" + std::to_string(::getpid()) + "-" +
       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
  void TearDown() override { std::filesystem::remove(trace_path); }

  // The title, then up twice to "WAR" and Enter, then `game_keys`, then "EXIT".
  int Run(double seed, const std::string& game_keys) {
    SimOptions o;
    o.seed = seed;
    o.script = "wait 8 space wait 1 up wait 0.3 up wait 0.3 enter " + game_keys +
               " wait 4 up wait 0.5 enter wait 1 space until-exit";
    o.script_name = "--keys";
    return RunSimTraced(o, trace_path, trace);
  }

  // The game's lines: from its mode change (the one before the first deal) to the menu's.
  void SplitGame() {
    size_t first_deal = 0;
    while (first_deal < trace.size() && !trace[first_deal].text.starts_with("deal ")) ++first_deal;
    ASSERT_LT(first_deal, trace.size());
    ASSERT_GT(first_deal, 0u);
    game_start = first_deal - 1;
    ASSERT_EQ(trace[game_start].text, "mode 640x350 1 0");
    menu_again = first_deal;
    while (menu_again < trace.size() && trace[menu_again].text != "mode 640x350 0 0") ++menu_again;
    ASSERT_LT(menu_again, trace.size());
    for (size_t i = game_start; i < menu_again; ++i) {
      const std::string& t = trace[i].text;
      if (t.starts_with("deal ")) deals.push_back(std::stoi(t.substr(5)));
      if (IsGameEvent(t)) game_events.push_back(t);
      if (t.starts_with("key ")) keys.push_back(t.substr(5, t.size() - 6));
    }
  }

  std::vector<std::string> TextsFrom(size_t from, size_t count) const {
    std::vector<std::string> out;
    for (size_t i = from; i < trace.size() && out.size() < count; ++i) {
      if (!trace[i].text.starts_with("sound ")) out.push_back(trace[i].text);
    }
    return out;
  }

  std::vector<TraceLine> trace;
  size_t game_start = 0, menu_again = 0;
  std::vector<int> deals;
  std::vector<std::string> game_events;
  std::vector<std::string> keys;  // as traced, without the quotes
};

std::string Spaces(int count, double every_s) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "wait " + std::to_string(every_s) + " space ";
  return out;
}

const std::vector<std::string> kMenuDrawn = {"mode 640x350 0 0", "cls 0", "print 4 19 \"TODAY'S SPECIALS\""};

TEST_F(WarFromMenuTest, WholeGameThenTheTuneThenTheMenu) {
  ASSERT_EQ(Run(284, Spaces(20, 4)), 0);
  SplitGame();
  ASSERT_EQ(deals.size(), 52u);
  const war_model::Game game = war_model::Play(deals, [](int) { return std::string(" "); });
  ASSERT_EQ(game.loser, 2);
  EXPECT_EQ(FirstDifference(game_events, game.events), "");
  EXPECT_EQ(TextsFrom(menu_again, 3), kMenuDrawn);
  // The closing tune plays in the foreground: the menu comes back within a tick of the end of
  // the tone of its F (1397 Hz, 0.450 s), its second-to-last note.
  size_t tune = game_start;
  while (tune < menu_again && trace[tune].text != "music \"L2AL6BBBL4AFE\"") ++tune;
  ASSERT_LT(tune, menu_again);
  double f_s = -1;
  for (size_t i = tune; i < trace.size() && f_s < 0; ++i) {
    if (trace[i].text.starts_with("sound 1397 ")) f_s = trace[i].seconds;
  }
  EXPECT_NEAR(trace[menu_again].seconds, f_s + 0.450, 0.055);
  EXPECT_EQ(trace.back().text, "exit 0");
}

TEST_F(WarFromMenuTest, EscapeAtAPromptBringsTheMenuBackAtOnce) {
  ASSERT_EQ(Run(1, Spaces(3, 1.5) + "wait 1.5 esc"), 0);
  SplitGame();
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys.back(), "\\x1B");
  const int spaces = static_cast<int>(keys.size()) - 1;
  const war_model::Game game = war_model::Play(deals, [spaces](int n) {
    return n < spaces ? std::string(" ") : kEscape;
  });
  ASSERT_TRUE(game.escaped);
  EXPECT_EQ(FirstDifference(game_events, game.events), "");
  EXPECT_EQ(TextsFrom(menu_again, 3), kMenuDrawn);
  double escape_s = -1;
  for (size_t i = game_start; i < menu_again; ++i) {
    if (trace[i].text == "key \"\\x1B\"") escape_s = trace[i].seconds;
  }
  EXPECT_EQ(trace[menu_again].seconds, escape_s) << "no end picture, no tune, no wait";
  EXPECT_EQ(trace.back().text, "exit 0");
}

}  // namespace
}  // namespace quafflin
