// THIRTEEN BEERS played whole in virtual time: who drinks from which beer, turn by turn, checked
// against the rules from the trace's deals and messages; the cans and the growing stacks; the
// closing tune in either music mode; Escape at the player count and at the prompts.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cards/deck.h"
#include "display/keyboard.h"
#include "display/music.h"
#include "display/random.h"
#include "games/card_table.h"
#include "display/trace.h"
#include "games/games.h"
#include "tools/png_writer.h"
#include "shell/main_menu.h"
#include "shell/quafflin.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/test_files.h"

namespace quafflin {
namespace {

const std::string kCountList = "print 24 31 \"2    3    4    5    6\"";
const std::string kPrompt = "print 28 25 \"PRESS ANY KEY TO CONTINUE...\"";
const std::string kMenuHeading = "print 4 19 \"TODAY'S SPECIALS\"";
const std::string kClosingTune = "music \"L2AL6BBBL4AFE\"";
const std::array<const char*, 13> kRankNames = {"2", "3", "4", "5", "6", "7", "8", "9", "10",
                                                "JACK", "QUEEN", "KING", "ACE"};
// The top-left corners of the thirteen cans, 2s to aces.
struct Corner {
  int x, y;
};
constexpr std::array<Corner, 13> kCans = {{{5, 22}, {65, 22}, {125, 22}, {185, 22}, {245, 22}, {305, 22},
                                           {365, 22}, {425, 22}, {485, 22}, {545, 22}, {5, 210}, {65, 210},
                                           {125, 210}}};
constexpr int kCanWidth = 51, kCanHeight = 89;

// Where the prompts are answered: never (plays all 52), at the player count, or at prompt n.
struct WayOut {
  bool escape_at_count = false;
  int escape_at_prompt = 0;  // 1..52; 0 answers every prompt with an ordinary key
};

class ThirteenBeersTest : public ShellTest {
 protected:
  // Answers the player count and the prompts as they come up. Every other prompt's key is
  // typed ahead while the card slides in; the rest are pressed a moment after the prompt.
  // Keys of every kind go on, an arrow included.
  void PlayAlong(int players, WayOut way_out) {
    on_event = [this, players, way_out](const TracedEvent& e) {
      const uint64_t now = e.cycle;
      if (e.text == kCountList) {
        if (way_out.escape_at_count) {
          machine.PressKeyAt(now + Seconds(0.3), kEscapeKey);
          return;
        }
        for (int i = 0; i < players - 2; ++i) machine.PressKeyAt(now + Seconds(0.2 * (i + 1)), kRightKey);
        machine.PressKeyAt(now + Seconds(0.2 * (players - 1)), kEnterKey);
      } else if (e.text == kPrompt) {
        ++prompts;
        prompt_cycles.push_back(now);
        if (!typed_ahead) machine.PressKeyAt(now + Seconds(0.25), KeyFor(prompts, way_out));
        typed_ahead = false;
      } else if (e.text.starts_with("key ") && prompts > 0) {
        key_cycles.push_back(now);
        // The next prompt's key, pressed in the middle of the next slide.
        if ((prompts + 1) % 2 == 1 && prompts < 52) {
          machine.PressKeyAt(now + Seconds(0.5), KeyFor(prompts + 1, way_out));
          typed_ahead = true;
        }
      }
    };
  }
  static uint64_t Seconds(double s) { return static_cast<uint64_t>(s * kTimerHz); }
  static std::string KeyFor(int prompt, WayOut way_out) {
    if (prompt == way_out.escape_at_prompt) return kEscapeKey;
    const std::array<std::string, 4> keys = {" ", "a", kEnterKey, kRightKey};
    return keys[prompt % keys.size()];
  }

  // The deals, the faces drawn and the drink messages in the order they came, each face and
  // message after its deal.
  struct Turn {
    int card = 0;
    std::string face;
    std::string message;
  };
  std::vector<Turn> Turns() const {
    std::vector<Turn> turns;
    for (const auto& e : events) {
      if (e.text.starts_with("deal ")) turns.push_back({std::stoi(e.text.substr(5)), "", ""});
      if (e.text.starts_with("card ") && !turns.empty() && turns.back().face.empty()) turns.back().face = e.text;
      if (e.text.starts_with("print 27 25 ")) {
        EXPECT_FALSE(turns.empty() || !turns.back().message.empty()) << "a message without its own deal";
        if (!turns.empty()) turns.back().message = e.text.substr(12);
      }
    }
    return turns;
  }

  static void Shot(const std::string& name) {
    std::string error;
    EXPECT_TRUE(WritePng(TestFilePath("quafflin_" + name + ".png"), VisiblePicture(), &error)) << error;
  }
  static bool CellInked(const Page& page, int row, int column) {
    const auto census = ColourCensus(page, (column - 1) * 8, (row - 1) * 16, column * 8 - 1, row * 16 - 1);
    return census.size() > 1 || census.begin()->first != 0;
  }
  static std::vector<uint8_t> CanAt(const Page& page, Corner c) {
    std::vector<uint8_t> out;
    for (int y = c.y; y < c.y + kCanHeight; ++y) {
      for (int x = c.x; x < c.x + kCanWidth; ++x) out.push_back(static_cast<uint8_t>(page.At(x, y)));
    }
    return out;
  }

  // The white rows of a rank's stack seen down the gap between its two columns of squares,
  // as offsets below the slot's base line: the top edges of the backs, 5 apart, then the foot
  // of the last one.
  static std::vector<int> StackEdges(const Page& page, int rank) {
    const RankSlot slot = RankSlotOf(rank);
    std::vector<int> white;
    for (int y = slot.base_y + 1; y <= slot.base_y + 90; ++y) {
      if (page.At(slot.x + 17, y) == 15) white.push_back(y - slot.base_y);
    }
    return white;
  }
  static std::vector<int> StackEdgesOf(int backs) {
    std::vector<int> out;
    for (int n = 1; n <= backs; ++n) out.push_back(5 * n);
    if (backs > 0) out.push_back(5 * backs + 60);
    return out;
  }

  int prompts = 0;
  bool typed_ahead = false;
  std::vector<uint64_t> prompt_cycles;
  std::vector<uint64_t> key_cycles;
};

// What the rules say the message of each turn is: the turns go round from player 1, and the
// fourth card of a rank finishes its beer.
std::vector<std::string> ModelMessages(const std::vector<int>& cards, int players) {
  std::vector<std::string> out;
  std::map<int, int> out_of_rank;
  for (size_t i = 0; i < cards.size(); ++i) {
    const int player = static_cast<int>(i) % players + 1;
    const int rank = (cards[i] - 1) / 4;
    const bool last_of_rank = ++out_of_rank[rank] == 4;
    out.push_back(QuoteText("PLAYER " + std::to_string(player) +
                            (last_of_rank ? " FINISHES THE " : " DRINKS FROM THE ") + kRankNames[rank] + " BEER!"));
  }
  return out;
}

struct WholeGame {
  const char* name;
  int players;
  const char* music_mode;  // the mode the last tune left: "MF" or "MB"
  double seed;             // picks the cards
};
void PrintTo(const WholeGame& g, std::ostream* os) { *os << g.name; }

class ThirteenBeersWholeGame : public ThirteenBeersTest, public ::testing::WithParamInterface<WholeGame> {};

TEST_P(ThirteenBeersWholeGame, EveryTurnNamesThePlayerAndTheBeerAndTheTuneEndsIt) {
  const WholeGame& game = GetParam();
  SeedRandom(game.seed);
  PlayMusic(game.music_mode);
  PlayAlong(game.players, {});
  Page at_count;
  machine.At(machine.NowCycles() + Seconds(0.1), [&at_count] { at_count = VisiblePage(); });
  ThirteenBeers();
  const uint64_t returned = machine.NowCycles();

  // The 640x480 screen, the hint to leave and the player-count choice come first.
  std::vector<std::string> opening;
  for (const auto& e : events) {
    if (e.text.starts_with("mode ") || e.text.starts_with("print ")) opening.push_back(e.text);
    if (e.text == kCountList) break;
  }
  EXPECT_EQ(opening, (std::vector<std::string>{"mode 640x480 0 0", "print 1 1 \"PRESS ESC TO EXIT\"",
                                               "print 23 30 \"SELECT NUMBER OF PLAYERS\"", "print 24 30 \"\\x10\"",
                                               kCountList}));

  // The deck dealt whole, and every message as the rules have it.
  const std::vector<Turn> turns = Turns();
  ASSERT_EQ(turns.size(), 52u);
  std::vector<int> cards;
  std::vector<std::string> messages;
  for (const Turn& t : turns) {
    cards.push_back(t.card);
    messages.push_back(t.message);
    EXPECT_EQ(t.face, "card 300 280 " + std::to_string(t.card)) << "face up where the back came to rest";
  }
  EXPECT_EQ(std::set<int>(cards.begin(), cards.end()).size(), 52u);
  EXPECT_EQ(messages, ModelMessages(cards, game.players));
  // Three drinks and one finish for every rank, straight from the texts.
  for (const char* name : kRankNames) {
    int drinks = 0, finishes = 0;
    for (const std::string& m : messages) {
      drinks += m.ends_with(std::string(" DRINKS FROM THE ") + name + " BEER!\"");
      finishes += m.ends_with(std::string(" FINISHES THE ") + name + " BEER!\"");
    }
    EXPECT_EQ(drinks, 3) << name;
    EXPECT_EQ(finishes, 1) << name;
  }

  // Each turn: the deal, the message, the prompt, and its key; a key typed during the slide
  // is taken as the prompt appears.
  ASSERT_EQ(prompt_cycles.size(), 52u);
  ASSERT_EQ(key_cycles.size(), 52u);
  for (size_t i = 0; i < 52; ++i) {
    if (i % 2 == 0 && i > 0) {
      EXPECT_EQ(key_cycles[i], prompt_cycles[i]) << "prompt " << i + 1;
    } else {
      EXPECT_EQ(key_cycles[i], prompt_cycles[i] + Seconds(0.25)) << "prompt " << i + 1;
    }
  }

  // After the last key: the tune, and nothing else printed or dealt.
  std::vector<std::string> after_last_key;
  for (const auto& e : events) {
    if (e.cycle >= key_cycles.back() && !e.text.starts_with("key ") && !e.text.starts_with("sound ") &&
        !e.text.starts_with("tone ")) {
      after_last_key.push_back(e.text);
    }
  }
  EXPECT_EQ(after_last_key, std::vector<std::string>{kClosingTune});
  EXPECT_EQ(First(kClosingTune).cycle, key_cycles.back()) << "played as soon as the last key is read";

  // The tune plays as the last one left the music: in the background the game returns at
  // once; in the foreground within a tick of the end of the second-to-last note's tone.
  machine.AdvanceTo(returned + Seconds(5));
  std::vector<SpeakerChange> tune;
  for (const SpeakerChange& c : machine.SpeakerLog()) {
    if (c.cycle > key_cycles.back()) tune.push_back(c);
  }
  // Seven notes, each a tone and the rest between notes.
  ASSERT_EQ(tune.size(), 14u);
  for (size_t i = 0; i < tune.size(); ++i) EXPECT_EQ(tune[i].hz == 0, i % 2 == 1) << i;
  const uint64_t second_to_last_ends = tune[11].cycle, last_starts = tune[12].cycle;
  if (std::string(game.music_mode) == "MB") {
    EXPECT_EQ(returned, key_cycles.back());
  } else {
    EXPECT_LE(returned, second_to_last_ends);
    EXPECT_GT(returned + kCyclesPerClockTick, second_to_last_ends);
    EXPECT_LT(returned, last_starts) << "the last note plays on";
  }

  // On the screen: the deal area cleared, the cans as they were at the count, and the
  // stacks full.
  const Page& page = VisiblePage();
  Shot(std::string("thirteen_end_") + game.name);
  EXPECT_EQ(ColourCensus(page, 185, 210, 639, 479), (std::map<int, int>{{0, 455 * 270}}));
  ASSERT_EQ(at_count.width, 640);
  // The can at its drawn place, from the coordinates of its strokes and fills: white outline,
  // dark grey body, light grey top, the tab's dark grey round its two black holes, the
  // ring's inside black, and the bottom corners rounded inwards.
  struct Probe {
    int x, y, colour;
  };
  for (const Probe& p : {Probe{5, 50, 15}, {55, 50, 15}, {30, 110, 15}, {30, 22, 15}, {30, 105, 8}, {10, 80, 8},
                         {10, 35, 7}, {50, 35, 7}, {27, 32, 8}, {33, 39, 8}, {30, 30, 0}, {30, 36, 0}, {30, 42, 0},
                         {30, 26, 8}, {5, 108, 0}, {55, 108, 0}, {8, 106, 15}}) {
    EXPECT_EQ(at_count.At(p.x, p.y), p.colour) << p.x << "," << p.y;
  }
  for (const Corner& can : kCans) {
    EXPECT_EQ(CanAt(page, can), CanAt(at_count, kCans[0])) << can.x << "," << can.y;
    EXPECT_EQ(CanAt(at_count, can), CanAt(at_count, kCans[0])) << can.x << "," << can.y;
  }
  // Four backs fanned under every can, blue between the edges, black below.
  for (int rank = 0; rank < 13; ++rank) {
    const RankSlot slot = RankSlotOf(rank);
    EXPECT_EQ(StackEdges(page, rank), StackEdgesOf(4)) << "rank " << rank;
    EXPECT_EQ(ColourCensus(page, slot.x + 17, slot.base_y + 6, slot.x + 17, slot.base_y + 79),
              (std::map<int, int>{{1, 71}, {15, 3}}))
        << "rank " << rank;
    EXPECT_EQ(ColourCensus(page, slot.x, slot.base_y + 81, slot.x + 55, slot.base_y + 90),
              (std::map<int, int>{{0, 56 * 10}}))
        << "rank " << rank;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Players, ThirteenBeersWholeGame,
    ::testing::Values(WholeGame{"TwoPlayersForeground", 2, "MF", 43200},
                      WholeGame{"SixPlayersForeground", 6, "MF", 51234.5},
                      WholeGame{"SixPlayersBackground", 6, "MB", 7},
                      WholeGame{"FourPlayersBackground", 4, "MB", 80000}),
    [](const ::testing::TestParamInfo<WholeGame>& info) { return std::string(info.param.name); });

// Escape leaves at once, wherever it is pressed, and leaves the screen as it was.
struct EscapeCase {
  const char* name;
  int players;
  WayOut way_out;
};
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class ThirteenBeersEscape : public ThirteenBeersTest, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(ThirteenBeersEscape, LeavesAtOnceWithTheScreenAsItWas) {
  const EscapeCase& c = GetParam();
  SeedRandom(99);
  PlayAlong(c.players, c.way_out);
  ThirteenBeers();
  const uint64_t returned = machine.NowCycles();
  const std::vector<TracedEvent> keys = Events("key ");
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.back().text, "key \"\\x1B\"");
  EXPECT_EQ(returned, keys.back().cycle) << "back at the Escape key";
  EXPECT_EQ(Count("music "), 0u) << "no tune";
  const Page& page = VisiblePage();
  Shot(std::string("thirteen_escape_") + c.name);

  const std::vector<Turn> turns = Turns();
  const int dealt = c.way_out.escape_at_count ? 0 : c.way_out.escape_at_prompt;
  ASSERT_EQ(static_cast<int>(turns.size()), dealt);
  std::vector<int> cards;
  std::vector<std::string> messages;
  for (const Turn& t : turns) {
    cards.push_back(t.card);
    messages.push_back(t.message);
  }
  EXPECT_EQ(messages, ModelMessages(cards, c.players));
  if (dealt == 0) {
    EXPECT_EQ(page.At(225, 345), 15) << "the player box stays";
    EXPECT_EQ(page.At(430, 390), 15);
    EXPECT_EQ(ColourCensus(page, 185, 210, 224, 479), (std::map<int, int>{{0, 40 * 270}}));
  } else {
    // The last card, its message and the prompt stay; its stack has not grown.
    EXPECT_EQ(page.At(300, 280), 15);
    EXPECT_EQ(page.At(370, 400), 15);
    EXPECT_EQ(page.At(365, 300), 7) << "the face";
    EXPECT_TRUE(CellInked(page, 27, 26));
    EXPECT_TRUE(CellInked(page, 28, 26));
  }
  std::map<int, int> stacked;
  for (int i = 0; i + 1 < dealt; ++i) ++stacked[(cards[i] - 1) / 4];
  for (int rank = 0; rank < 13; ++rank) {
    EXPECT_EQ(StackEdges(page, rank), StackEdgesOf(stacked[rank])) << "rank " << rank;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ThirteenBeersEscape,
    ::testing::Values(EscapeCase{"AtThePlayerCount", 2, {true, 0}}, EscapeCase{"AtTheFirstPrompt", 3, {false, 1}},
                      EscapeCase{"AtTheFifthPrompt", 6, {false, 5}},
                      EscapeCase{"AtTheLastPrompt", 2, {false, 52}}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

// From the menu and back to it, each way the game can end; then "EXIT" ends the program.
TEST_F(ThirteenBeersTest, TheMenuComesBackAfterEachWayOut) {
  const WayOut ways[] = {{true, 0}, {false, 3}, {false, 52}, {false, 0}};
  for (const WayOut& way : ways) {
    SCOPED_TRACE(way.escape_at_count ? std::string("Escape at the count")
                                     : "Escape at prompt " + std::to_string(way.escape_at_prompt));
    events.clear();
    prompts = 0;
    typed_ahead = false;
    prompt_cycles.clear();
    key_cycles.clear();
    PlayAlong(3, way);
    auto game_keys = on_event;
    int menus = 0;
    on_event = [&](const TracedEvent& e) {
      game_keys(e);
      if (e.text != kMenuHeading) return;
      ++menus;
      if (menus == 1) machine.PressKeyAt(e.cycle + Seconds(0.2), kEnterKey);
      if (menus == 2) {
        machine.PressKeyAt(e.cycle + Seconds(0.2), kUpKey);
        machine.PressKeyAt(e.cycle + Seconds(0.4), kEnterKey);
        machine.PressKeyAt(e.cycle + Seconds(1.0), " ");
      }
    };
    SetScreenMode(Mode640x350, 0, 0);
    int status = -1;
    try {
      MainMenu();
    } catch (const ProgramEnd& end) {
      status = end.status;
    }
    on_event = nullptr;
    EXPECT_EQ(status, 0);
    ASSERT_EQ(menus, 2);
    const uint64_t back = Events(kMenuHeading).back().cycle;
    const std::vector<TracedEvent> game_mode = Events("mode 640x480");
    ASSERT_EQ(game_mode.size(), 1u);
    const int dealt = way.escape_at_count ? 0 : way.escape_at_prompt == 0 ? 52 : way.escape_at_prompt;
    EXPECT_EQ(Count("deal "), static_cast<size_t>(dealt));
    // The menu draws itself again the moment the game returns.
    uint64_t game_end = 0;
    for (const auto& e : events) {
      if (e.cycle <= back && (e.text.starts_with("key ") || e.text.starts_with("music "))) game_end = e.cycle;
    }
    if (way.escape_at_count || way.escape_at_prompt != 0) {
      EXPECT_EQ(back, game_end);
    } else {
      EXPECT_GT(back, game_end) << "after the foreground tune";
      EXPECT_LT(back, game_end + Seconds(4));
    }
    // Back on the menu's own screen, marker on item 1.
    std::vector<std::string> after;
    for (const auto& e : events) {
      if (e.cycle == back && e.text.starts_with("mode ")) after.push_back(e.text);
    }
    EXPECT_EQ(after, std::vector<std::string>{"mode 640x350 0 0"});
  }
}

}  // namespace
}  // namespace quafflin
