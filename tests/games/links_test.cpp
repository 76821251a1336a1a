// LINKS played from the menu in virtual time: whole games checked against a model of the
// chain rules that replays the traced deals, the stack and the face on the shown page, the
// slide's pace, the beep, Escape at the prompt, and the menu after every way out.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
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

const std::string kPrompt = "print 23 26 \"PRESS ANY KEY TO CONTINUE...\"";
const std::string kBeep = "tone 900 5";
const std::string kClosingTune = "music \"MF L2AL6BBBL4AFE\"";
const std::string kEsc = "\x1b";

// --- the rules, from the game's description ---------------------------------------------

int Rank(int card) { return (card - 1) / 4; }
int Suit(int card) { return (card - 1) % 4; }
// The card name the face leaves, by rank.
const std::vector<std::string> kRankNames = {"2", "3", "4", "5", "6", "7", "8", "9", "10",
                                             "JACK", "QUEEN", "KING", "ACE"};

// One turn as the rules have it.
struct ModelTurn {
  int card = 0;
  int player = 0;        // 1..4, player 1 first
  bool links = false;    // same rank as the card before, or else the same suit
  int chain_length = 1;  // cards in the chain this card belongs to
  std::set<int> drinkers;
  std::string message;   // empty when the card starts a new chain
};

// The message names the players of the chain; all four are "ALL FOUR PLAYERS".
std::string DrinkMessage(const std::set<int>& players) {
  if (players.size() == 4) return "ALL FOUR PLAYERS DRINK!";
  std::vector<std::string> names;
  for (int p : players) names.push_back(std::to_string(p));
  std::string text = "PLAYERS ";
  for (size_t i = 0; i + 1 < names.size(); ++i) text += names[i] + (i + 2 < names.size() ? ", " : " ");
  return text + "AND " + names.back() + " DRINK!";
}

std::vector<ModelTurn> PlayModel(const std::vector<int>& deals) {
  std::vector<ModelTurn> turns;
  for (size_t i = 0; i < deals.size(); ++i) {
    ModelTurn t;
    t.card = deals[i];
    t.player = static_cast<int>(i % 4) + 1;
    if (i > 0) {
      const int before = deals[i - 1];
      t.links = Rank(t.card) == Rank(before) || Suit(t.card) == Suit(before);
    }
    t.chain_length = t.links ? turns.back().chain_length + 1 : 1;
    // Everyone who received a card of the chain drinks.
    for (int back = 0; back < t.chain_length; ++back) t.drinkers.insert(static_cast<int>((i - back) % 4) + 1);
    if (t.links) t.message = DrinkMessage(t.drinkers);
    turns.push_back(t);
  }
  return turns;
}

// The events one turn shows, as the trace has them (without the speaker's own lines and the
// key that ends the turn).
std::vector<std::string> TurnEvents(const ModelTurn& t) {
  std::vector<std::string> out = {"deal " + std::to_string(t.card)};
  for (int frame = 0; frame < 19; ++frame) out.push_back("copy 1 0");
  out.push_back("card 300 130 " + std::to_string(t.card));
  if (t.links) out.push_back("print 22 26 \"" + t.message + "\"");
  out.push_back(kPrompt);
  out.push_back("copy 1 0");
  out.push_back(kBeep);
  return out;
}

const std::vector<std::string> kMenuDrawn = {"mode 640x350 0 0", "cls 0", "print 4 19 \"TODAY'S SPECIALS\""};
const std::vector<std::string> kGameOpens = {"mode 640x350 1 0", "cls 1", "print 1 1 \"PRESS ESC TO EXIT\""};

// --- the game from the menu ---------------------------------------------------------------

// What is pressed in one turn: a key at the prompt, or one pressed during the slide (which
// the prompt takes at once).
struct TurnKey {
  std::string key = " ";
  bool during_slide = false;
};

// A rectangle of a page, row by row.
struct Region {
  int x0 = 0, y0 = 0, width = 0, height = 0;
  std::vector<uint8_t> pixels;
  bool operator==(const Region&) const = default;
};
Region Cut(const Page& page, int x0, int y0, int width, int height) {
  Region r{x0, y0, width, height, {}};
  for (int y = y0; y < y0 + height; ++y) {
    for (int x = x0; x < x0 + width; ++x) r.pixels.push_back(page.At(x, y));
  }
  return r;
}
// The colours a rectangle (both corners included) holds.
std::set<int> ColoursIn(const Page& page, int x0, int y0, int x1, int y1) {
  std::set<int> out;
  for (const auto& [colour, count] : ColourCensus(page, x0, y0, x1, y1)) out.insert(colour);
  return out;
}
// The same pixels, wherever they were cut from.
bool SamePixels(const Region& a, const Region& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

class LinksTest : public ShellTest {
 protected:
  // Plays LINKS from the menu: `keys[n]` ends turn n + 1 (a space once the list runs out),
  // then the menu is left by "EXIT". Returns the program's status.
  int Play(double seed, std::vector<TurnKey> keys = {}) {
    SetScreenMode(Mode640x350, 0, 0);
    SeedRandom(seed);
    double t = 0.2;
    for (int i = 0; i < 5; ++i, t += 0.4) PressAt(t, ExtendedKey(kScanDown));
    PressAt(t, "\r");
    int deals = 0, prompts = 0, menus = 0;
    const uint64_t kTenth = kTimerHz / 10;
    on_event = [&, keys](const TracedEvent& e) {
      if (also) also(e);
      auto key_of = [&](int turn) { return turn < static_cast<int>(keys.size()) ? keys[turn] : TurnKey{}; };
      if (e.text.starts_with("deal ")) {
        const TurnKey k = key_of(deals++);
        if (k.during_slide) machine.PressKeyAt(e.cycle + 5 * kTenth, k.key);
      } else if (e.text == kBeep) {
        shown.push_back(VisiblePage());
        const TurnKey k = key_of(prompts++);
        if (!k.during_slide) machine.PressKeyAt(e.cycle + kTenth, k.key);
      } else if (e.text == "cls 0" && ++menus == 2) {
        // The menu is back, on item 1: up marks "EXIT".
        machine.At(e.cycle + 2 * kTenth, [this] { menu_back = VisiblePage(); });
        LeaveMenuByExit(machine, e.cycle);
      }
    };
    int status = -1;
    try {
      MainMenu();
    } catch (const ProgramEnd& end) {
      status = end.status;
    }
    on_event = nullptr;  // it counts in this call's own variables
    return status;
  }

  std::vector<int> Deals() const { return DealtCards(events); }
  // The event texts from the Enter that starts the game up to the first of the menu drawn
  // again, without the speaker's own lines and the keys.
  std::vector<std::string> GameEvents() const { return TextsBetween(events, kEnterKeyEvent, "cls 0"); }

  // The key events with their turn: the n-th key read while the game runs ends turn n.
  std::vector<TracedEvent> GameKeys() const {
    std::vector<TracedEvent> out;
    bool on = false;
    for (const auto& e : events) {
      if (on && e.text == "cls 0") break;
      if (on && e.text.starts_with("key ")) out.push_back(e);
      on = on || e.text == "key \"\\x0D\"";
    }
    return out;
  }

  std::function<void(const TracedEvent&)> also;  // sees every event before the key script
  std::vector<Page> shown;  // the shown page at each prompt
  Page menu_back;           // the menu as it is drawn again after the game
};

struct GameCase {
  const char* name;
  double seed;
  // What the seed deals, found by playing it.
  int longest_chain;
  int distinct_messages;
};
void PrintTo(const GameCase& c, std::ostream* os) { *os << c.name; }

class LinksGameTest : public LinksTest, public ::testing::WithParamInterface<GameCase> {};

// The whole trace of a game follows from its deals: the turns, the messages of the links,
// nothing printed for a new chain, the beep after every card, and the closing tune.
TEST_P(LinksGameTest, EveryTurnFollowsFromTheDeals) {
  // Keys other than Escape all go on, an arrow and Enter included.
  std::vector<TurnKey> keys(52);
  keys[3].key = ExtendedKey(kScanLeft);
  keys[4].key = "\r";
  keys[5].key = "x";
  keys[6].during_slide = true;
  ASSERT_EQ(Play(GetParam().seed, keys), 0) << TraceText();

  const std::vector<int> deals = Deals();
  ASSERT_EQ(deals.size(), 52u);
  EXPECT_EQ(std::set<int>(deals.begin(), deals.end()).size(), 52u) << "the whole deck";
  const std::vector<ModelTurn> model = PlayModel(deals);

  std::vector<std::string> expected = kGameOpens;
  for (const ModelTurn& t : model) {
    const auto turn = TurnEvents(t);
    expected.insert(expected.end(), turn.begin(), turn.end());
  }
  expected.push_back(kClosingTune);
  expected.push_back("mode 640x350 0 0");
  EXPECT_EQ(GameEvents(), expected) << TraceText();

  // Each key is read at its turn's prompt; the one pressed during the slide at the moment
  // the prompt appears.
  const auto beeps = Events(kBeep);
  const auto read = GameKeys();
  ASSERT_EQ(read.size(), 52u);
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].cycle, beeps[i].cycle + (keys[i].during_slide ? 0 : kTimerHz / 10)) << "turn " << i + 1;
  }

  int longest = 0;
  for (const ModelTurn& t : model) longest = std::max(longest, t.chain_length);
  EXPECT_EQ(longest, GetParam().longest_chain);
  std::set<std::string> messages;
  for (const auto& e : Events("print 22 26 ")) messages.insert(e.text);
  EXPECT_EQ(messages.size(), static_cast<size_t>(GetParam().distinct_messages));
  EXPECT_EQ(CardName(), kRankNames[Rank(deals.back())]);
}

// At every prompt the stack shows the chain: the newest card whole at its place, exactly
// as the face at (300, 130); the cards before it show their top 45 rows above it, each as
// it looked when it was dealt; nothing else is left at the left edge. A chain longer than
// five keeps its newest five in view, the newest at the bottom place. Beside it stand the
// message of a link and the prompt, in white.
TEST_P(LinksGameTest, ShownPageHoldsTheChainTheMessageAndThePrompt) {
  ASSERT_EQ(Play(GetParam().seed), 0);
  const std::vector<ModelTurn> model = PlayModel(Deals());
  ASSERT_EQ(shown.size(), 52u);
  std::vector<Region> faces;
  for (size_t i = 0; i < model.size(); ++i) {
    SCOPED_TRACE("turn " + std::to_string(i + 1));
    const Page& page = shown[i];
    faces.push_back(Cut(page, 300, 130, 71, 121));
    const int in_view = std::min(model[i].chain_length, 5);
    const int newest_y = 45 * in_view - 25;
    EXPECT_TRUE(SamePixels(Cut(page, 10, newest_y, 71, 121), faces[i]));
    for (int place = 1; place < in_view; ++place) {
      const size_t dealt_at = i - (in_view - place);
      EXPECT_TRUE(SamePixels(Cut(page, 10, 45 * place - 25, 71, 45), Cut(shown[dealt_at], 300, 130, 71, 45)))
          << "place " << place;
    }
    // Below the stack, and beside it, the left edge is clear.
    EXPECT_EQ(ColoursIn(page, 0, newest_y + 121, 90, 349), std::set<int>{0});
    EXPECT_EQ(ColoursIn(page, 0, 20, 9, 349), std::set<int>{0});
    EXPECT_EQ(ColoursIn(page, 81, 20, 90, 349), std::set<int>{0});
    EXPECT_EQ(ColoursIn(page, 0, 14, 184, 19), std::set<int>{0});
    // The message in white on row 22 for a link, nothing there for a new chain; the prompt
    // in white on row 23.
    const int message_end_x = 8 * (25 + static_cast<int>(model[i].message.size())) - 1;
    if (model[i].links) {
      EXPECT_EQ(ColoursIn(page, 200, 21 * 14, message_end_x, 22 * 14 - 1), (std::set<int>{0, 15}));
    }
    EXPECT_EQ(ColoursIn(page, 91, 21 * 14, 199, 22 * 14 - 1), std::set<int>{0});
    EXPECT_EQ(ColoursIn(page, message_end_x + 1, 21 * 14, 639, 22 * 14 - 1), std::set<int>{0});
    EXPECT_EQ(ColoursIn(page, 200, 22 * 14, 423, 23 * 14 - 1), (std::set<int>{0, 15}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, LinksGameTest,
    ::testing::Values(GameCase{"ChainsOfFourAtMost", 1, 4, 8}, GameCase{"ChainsOfThreeAtMost", 2, 3, 5},
                      GameCase{"AChainOfSixAndEveryMessage", 82, 6, 9},
                      GameCase{"AChainOfNine", 254, 9, 8}),
    [](const ::testing::TestParamInfo<GameCase>& info) { return std::string(info.param.name); });

// A game deals the whole deck, so one game shows every face: each is the card as every card
// game paints it on a back at (300, 130), labels, emblem and all.
TEST_F(LinksTest, EveryFaceIsTheCardOnItsBack) {
  ASSERT_EQ(Play(7), 0);
  const std::vector<int> deals = Deals();
  ASSERT_EQ(shown.size(), 52u);
  SetScreenMode(Mode640x350, 0, 0);
  for (size_t i = 0; i < deals.size(); ++i) {
    ClearScreen();
    DrawCommands("BM300,130");
    DrawCommands(CardBackCommands());
    DrawCard(300, 130, deals[i]);
    EXPECT_TRUE(SamePixels(Cut(VisiblePage(), 300, 130, 71, 121), Cut(shown[i], 300, 130, 71, 121)))
        << "card " << deals[i];
  }
}

// The slide: 19 frames, the card's corner 10 pixels further left in each, from lying on its
// side at x = 480 to upright at (300, 130)-(370, 250); each frame shown at the next clock
// tick, and the face with the prompt one tick after the last frame.
TEST_F(LinksTest, SlideStepsTenPixelsATickAndEndsUpright) {
  std::vector<TracedEvent> copies;
  std::vector<Box> frames;  // where anything is lit right of the stack, frame by frame
  also = [&](const TracedEvent& e) {
    if (e.text != "copy 1 0" || Count("deal ") != 1 || Count(kBeep) != 0) return;
    copies.push_back(e);
    Box lit{640, 350, -1, -1};
    const Page& page = VisiblePage();
    for (int y = 0; y < 350; ++y) {
      for (int x = 185; x < 640; ++x) {
        if (page.At(x, y) == 0) continue;
        lit = {std::min(lit.x0, x), std::min(lit.y0, y), std::max(lit.x1, x), std::max(lit.y1, y)};
      }
    }
    frames.push_back(lit);
  };
  ASSERT_EQ(Play(1, {{kEsc}}), 0);

  ASSERT_EQ(copies.size(), 20u) << "19 frames and the face";
  for (size_t i = 0; i < 19; ++i) {
    EXPECT_EQ(frames[i].x0, 480 - 10 * static_cast<int>(i)) << "frame " << i + 1;
    if (i > 0) {
      EXPECT_GE(frames[i].y1, frames[i - 1].y1) << "turning upright, frame " << i + 1;
    }
  }
  // Lying on its side above its corner (480, 130), reaching past the right edge.
  EXPECT_EQ(std::vector<int>({frames[0].x0, frames[0].y0, frames[0].x1, frames[0].y1}),
            std::vector<int>({480, 79, 639, 130}));
  EXPECT_EQ(std::vector<int>({frames[18].x0, frames[18].y0, frames[18].x1, frames[18].y1}),
            std::vector<int>({300, 130, 370, 250}));
  EXPECT_EQ(copies[0].cycle, Events("deal ")[0].cycle);
  for (size_t i = 1; i < copies.size(); ++i) {
    EXPECT_EQ(copies[i].cycle, (copies[0].Ticks() + i) * kCyclesPerClockTick + kNoonCycles) << "copy " << i + 1;
  }
  EXPECT_EQ(Events(kBeep)[0].cycle, copies[19].cycle);
}

// The beep follows every card on the speaker, and the last key, if not Escape, plays the
// closing tune in full before the menu comes back.
TEST_F(LinksTest, BeepsAfterEveryCardAndEndsWithTheTune) {
  ASSERT_EQ(Play(2), 0);
  const auto beeps = Events(kBeep);
  ASSERT_EQ(beeps.size(), 52u);
  const auto& speaker = machine.SpeakerLog();
  for (const auto& beep : beeps) {
    const auto it = std::find_if(speaker.begin(), speaker.end(),
                                 [&](const SpeakerChange& c) { return c.cycle >= beep.cycle; });
    ASSERT_NE(it, speaker.end());
    EXPECT_EQ(it->hz, 900u);
    EXPECT_LE(it->cycle - beep.cycle, kCyclesPerPlayerTick);
  }

  const TracedEvent tune = First(kClosingTune);
  EXPECT_EQ(tune.cycle, GameKeys().back().cycle);
  // The menu's own beep for the key that leaves it comes after.
  const uint64_t menu_back_at = Events("cls 0")[1].cycle;
  const std::vector<SpeakerChange> notes = TuneNotes(speaker, events, tune.cycle, menu_back_at);
  ASSERT_NO_FATAL_FAILURE(ExpectClosingTuneMelody(notes));
  // A foreground tune: the menu comes only with the last notes.
  EXPECT_GT(menu_back_at, notes[5].cycle);
}

// Escape at a prompt leaves at once, with no tune, for the menu drawn afresh; pressed during
// the slide, it is read when the prompt appears.
struct EscapeCase {
  const char* name;
  int turn;
  bool during_slide;
};
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class LinksEscapeTest : public LinksTest, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(LinksEscapeTest, ReturnsToTheMenuAtOnce) {
  const EscapeCase& c = GetParam();
  std::vector<TurnKey> keys(c.turn);
  keys.back() = {kEsc, c.during_slide};
  ASSERT_EQ(Play(254, keys), 0) << TraceText();

  const std::vector<int> deals = Deals();
  ASSERT_EQ(deals.size(), static_cast<size_t>(c.turn));
  std::vector<std::string> expected = kGameOpens;
  for (const ModelTurn& t : PlayModel(deals)) {
    const auto turn = TurnEvents(t);
    expected.insert(expected.end(), turn.begin(), turn.end());
  }
  expected.push_back("mode 640x350 0 0");
  EXPECT_EQ(GameEvents(), expected);

  const TracedEvent escape = GameKeys().back();
  EXPECT_EQ(escape.text, "key \"\\x1B\"");
  EXPECT_EQ(escape.cycle, Events(kBeep).back().cycle + (c.during_slide ? 0 : kTimerHz / 10));
  // The menu follows at the same moment.
  std::vector<std::string> after;
  auto it = std::find_if(events.begin(), events.end(), [&](const TracedEvent& e) {
    return e.cycle == escape.cycle && e.text == escape.text;
  });
  for (++it; it != events.end() && after.size() < kMenuDrawn.size(); ++it) {
    if (it->text.starts_with("sound ")) continue;
    EXPECT_EQ(it->cycle, escape.cycle) << it->text;
    after.push_back(it->text);
  }
  EXPECT_EQ(after, kMenuDrawn);
  EXPECT_EQ(Count("music "), 0u);
  EXPECT_EQ(CardName(), kRankNames[Rank(deals.back())]);
  // The menu, and nothing of the game: the marker on item 1, the glass, a clear left edge.
  EXPECT_EQ(ColourCensus(menu_back, 18 * 8, 5 * 14, 19 * 8 - 1, 6 * 14 - 1).count(15), 1u) << "marker on item 1";
  EXPECT_EQ(menu_back.At(370, 100), 5);
  EXPECT_EQ(ColourCensus(menu_back, 0, 14, 130, 349).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, LinksEscapeTest,
    ::testing::Values(EscapeCase{"AtTheFirstPrompt", 1, false}, EscapeCase{"AtAPromptInAChain", 17, false},
                      EscapeCase{"AtTheLastPromptWithoutTheTune", 52, false},
                      EscapeCase{"DuringASlide", 9, true}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quafflin
