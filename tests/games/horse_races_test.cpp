// HORSE RACES played from the menu in virtual time. The races are checked against a model of
// the rules written here: replaying the traced deals predicts which horse moves, which card is
// laid where with which letters, the pauses, the finishing order with its medals and the end
// of the race; the pictures are read off the page at each pause.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cards/deck.h"
#include "display/random.h"
#include "display/keyboard.h"
#include "display/raster.h"
#include "display/screen.h"
#include "display/trace.h"
#include "lettering/gprint.h"
#include "shell/main_menu.h"
#include "shell/quafflin.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/game_trace.h"
#include "tests/support/trace_file.h"
#include "tools/sim_runner.h"

namespace quafflin {
namespace {

constexpr uint64_t kTick = kCyclesPerClockTick;
const std::string kFanfareEvent =
    "music \"MB T240 G N0 C N0 E N0 FFFFF EEEEE C N0 E N0 C G N0 GCE FFFFF T120\"";
const std::string kClosingTuneEvent = "music \"MF L2AL6BBBL4AFE\"";
const std::string kMenuMode = "mode 640x350 0 0";
const std::string kRaceMode = "mode 640x480 0 0";
const std::string kHeading = "print 4 19 \"TODAY'S SPECIALS\"";

// --- the rules ------------------------------------------------------------------------------

// Lane k is suit k. The medal hangs at the right end of the lane; its ribbon starts 13 pixels
// below the medal's centre.
struct LaneFacts {
  int top;
  int letter_colour;
  int medal_x, medal_y;
};
constexpr std::array<LaneFacts, 4> kLanes = {{{20, 4, 529, 45}, {110, 4, 529, 130}, {200, 0, 529, 220},
                                              {290, 0, 529, 310}}};
constexpr std::array<int, 3> kMedalColours = {14, 8, 12};  // 1st, 2nd, 3rd; the 4th gets none

std::string RankLabel(int card) {
  const int rank = (card - 1) / 4;
  if (rank == 8) return "10";
  if (rank == 9) return "J";
  return std::to_string(rank + 2);
}

struct Turn {
  int card = 0;
  int lane = 0;
  int step = 0;   // 1..8 the step the card makes its horse take; 0 when the horse is home
  int place = 0;  // 1..4 when this step brings the horse home
};

// Each card moves its suit's horse one step until the horse has taken eight; the horses come
// home in the order of their eighth steps.
std::vector<Turn> Replay(const std::vector<int>& cards) {
  std::array<int, 4> position{};
  int home = 0;
  std::vector<Turn> turns;
  for (int card : cards) {
    Turn t{card, (card - 1) % 4};
    if (position[t.lane] < 8) {
      t.step = ++position[t.lane];
      if (t.step == 8) t.place = ++home;
    }
    turns.push_back(t);
  }
  return turns;
}

// --- pictures --------------------------------------------------------------------------------

using Mask = std::set<std::pair<int, int>>;  // pixel offsets from a text's top-left corner

struct CardLetters {
  std::string label;
  int upper_dx, upper_dy;
  int lower_dx, lower_dy;
};

class HorseRacesTest : public ShellTest {
 protected:
  HorseRacesTest() {
    // What the stroke font draws for each text the game letters, as offsets.
    SetScreenMode(Mode640x480);
    for (const char* text : {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A",
                             "PLACE YOUR BETS NOW!"}) {
      ClearScreen();
      GPRINT(8, 8, text, 15);
      Mask& mask = masks[text];
      for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
          if (ActivePage().At(x, y) == 15) mask.insert({x - 8, y - 8});
        }
      }
    }
    events.clear();
  }

  // Plays HORSE RACES from the menu with a seed, then leaves through "EXIT"; returns the exit
  // status. The screen is kept at the notice, at every one-second pause and at the closing
  // tune.
  int PlayFromMenu(double seed) {
    SeedRandom(seed);
    SetScreenMode(Mode640x350, 0, 0);
    PressAt(kEnterAt - 0.4, kDownKey);
    PressAt(kEnterAt - 0.2, kDownKey);
    PressAt(kEnterAt, kEnterKey);
    // Long after any race: up to "EXIT", Enter, and a key for the closing screen.
    PressAt(80, kUpKey);
    PressAt(80.4, kEnterKey);
    PressAt(81, " ");
    const auto also = on_event;
    on_event = [this, also](const TracedEvent& e) {
      if (e.text == "sleep 2") notice = VisiblePage();
      if (e.text == "sleep 1") pauses.push_back(VisiblePage());
      if (e.text == kClosingTuneEvent) at_tune = VisiblePage();
      if (also) also(e);
    };
    try {
      MainMenu();
    } catch (const ProgramEnd& end) {
      return end.status;
    }
  }

  // Presses `key` `ticks_in` clock ticks after the `nth` (0-based) event with text `when`.
  void PressDuring(const std::string& when, int nth, int ticks_in, const std::string& key) {
    on_event = [this, when, nth, ticks_in, key, seen = 0](const TracedEvent& e) mutable {
      if (e.text == when && seen++ == nth) machine.PressKeyAt(e.cycle + ticks_in * kTick, key);
    };
  }

  // The events of the game: from its mode change to the menu's, both included.
  std::vector<TracedEvent> RaceEvents() const {
    std::vector<TracedEvent> out;
    bool on = false;
    for (const auto& e : events) {
      if (e.text.starts_with("sound ")) continue;
      on = on || e.text == kRaceMode;
      if (on) out.push_back(e);
      if (on && e.text == kMenuMode) break;
    }
    return out;
  }
  std::vector<int> DealtCards() const { return quafflin::DealtCards(events); }

  // Where a card differs from what it should be: the start column's ace of its suit with the
  // ace's letters taken out, and `letters` drawn in the suit's colour. Empty when it matches.
  std::string CardDiff(const Page& page, int x, int y, int lane, const CardLetters& letters) const {
    const int top = kLanes[lane].top;
    const int colour = kLanes[lane].letter_colour;
    const Mask& ace = masks.at("A");
    const Mask& label = masks.at(letters.label);
    std::ostringstream out;
    int wrong = 0;
    for (int dy = 0; dy <= 80; ++dy) {
      for (int dx = 0; dx <= 46; ++dx) {
        const bool ace_letter = ace.count({dx - 5, dy - 5}) || ace.count({dx - 34, dy - 65});
        const int bare = ace_letter ? 7 : notice.At(dx, top + dy);
        const bool lettered = label.count({dx - letters.upper_dx, dy - letters.upper_dy}) ||
                              label.count({dx - letters.lower_dx, dy - letters.lower_dy});
        const int expected = lettered ? colour : bare;
        if (page.At(x + dx, y + dy) != expected && ++wrong <= 3) {
          out << " (" << x + dx << "," << y + dy << ") is " << int(page.At(x + dx, y + dy)) << " not "
              << expected;
        }
      }
    }
    if (wrong == 0) return "";
    return "card at " + std::to_string(x) + "," + std::to_string(y) + " \"" + letters.label + "\": " +
           std::to_string(wrong) + " pixels wrong:" + out.str();
  }
  // A card laid on the track: the rank at the top left, and at the bottom right one cell
  // further left for the two digits of the "10".
  std::string TrackCardDiff(const Page& page, const Turn& t) const {
    const std::string label = RankLabel(t.card);
    return CardDiff(page, 56 * t.step, kLanes[t.lane].top, t.lane,
                    {label, 5, 5, label == "10" ? 26 : 34, 65});
  }

  // The medal of `place` (1..3) in a lane, or for place 0 that there is none.
  void ExpectMedal(const Page& page, int lane, int place) const {
    const LaneFacts& l = kLanes[lane];
    const int ribbon_y = l.medal_y + 13;
    SCOPED_TRACE("lane " + std::to_string(lane) + " place " + std::to_string(place));
    if (place == 0) {
      EXPECT_EQ(ColourCensus(page, 505, l.medal_y - 24, 553, ribbon_y + 50), (std::map<int, int>{{0, 49 * 88}}));
      return;
    }
    const int colour = kMedalColours[place - 1];
    EXPECT_EQ(page.At(l.medal_x, l.medal_y), colour) << "the medal";
    EXPECT_EQ(page.At(l.medal_x + 19, l.medal_y), colour);
    EXPECT_EQ(page.At(l.medal_x, l.medal_y - 20), 15) << "its outline";
    EXPECT_EQ(page.At(l.medal_x + 20, l.medal_y), 15);
    EXPECT_EQ(page.At(539, ribbon_y + 20), colour) << "the ribbon";
    EXPECT_EQ(page.At(529, ribbon_y + 25), colour) << "above the notch";
    EXPECT_EQ(page.At(518, ribbon_y + 40), colour) << "beside the notch";
    EXPECT_EQ(page.At(514, ribbon_y + 30), 15) << "the ribbon's edge";
    EXPECT_EQ(page.At(529, ribbon_y + 40), 0) << "the notch";
    EXPECT_EQ(page.At(510, ribbon_y + 30), 0) << "beside the ribbon";
  }

  static constexpr double kEnterAt = 0.6;
  std::map<std::string, Mask> masks;
  Page notice;
  std::vector<Page> pauses;
  std::optional<Page> at_tune;
};

// --- the set-up ------------------------------------------------------------------------------

TEST_F(HorseRacesTest, SetsUpStartColumnCourtRowNoticeAndTune) {
  ASSERT_EQ(PlayFromMenu(1), 0);
  const auto race = RaceEvents();
  ASSERT_GE(race.size(), 6u);
  const uint64_t start = race[0].cycle;
  EXPECT_EQ(start, CyclesAt(kEnterAt)) << "the race starts on Enter";
  std::vector<std::string> setup;
  for (const auto& e : race) {
    if (e.text.starts_with("deal ")) break;
    setup.push_back(e.text);
  }
  EXPECT_EQ(setup, (std::vector<std::string>{kRaceMode, "cls 0", "print 1 1 \"PRESS ESC TO EXIT\"", "sleep 2",
                                             kFanfareEvent}));
  // The notice shows for two seconds; the fanfare then plays in the background while the race
  // starts, once all but the last 38 of its entries have started.
  EXPECT_EQ(First(kFanfareEvent).cycle, (start / kTick + 36) * kTick);
  const TracedEvent first_deal = Events("deal ")[0];
  EXPECT_NEAR(first_deal.Seconds() - First(kFanfareEvent).Seconds(), 2.5, 0.1);

  ASSERT_EQ(notice.height, 480);
  // The four aces, lettered at both corners in their suit's colour, with their emblems.
  const Mask& ace = masks.at("A");
  for (int lane = 0; lane < 4; ++lane) {
    const LaneFacts& l = kLanes[lane];
    SCOPED_TRACE("lane " + std::to_string(lane));
    for (auto [dx, dy] : ace) {
      EXPECT_EQ(notice.At(5 + dx, l.top + 5 + dy), l.letter_colour);
      EXPECT_EQ(notice.At(34 + dx, l.top + 65 + dy), l.letter_colour);
    }
    EXPECT_EQ(notice.At(0, l.top), 7);
    EXPECT_EQ(notice.At(46, l.top + 80), 7);
    EXPECT_EQ(notice.At(47, l.top + 40), 0);
    EXPECT_EQ(notice.At(0, l.top + 81), 0);
  }
  struct Probe {
    int x, y, colour;
  };
  for (const Probe& p : std::vector<Probe>{{23, 60, 4}, {9, 60, 4}, {23, 36, 4},   // diamond
                                           {23, 160, 4}, {16, 135, 4}, {30, 135, 4}, {23, 178, 4},  // heart
                                           {23, 220, 0}, {33, 245, 0}, {13, 245, 0}, {23, 262, 0},  // club
                                           {23, 320, 0}, {23, 350, 0}, {36, 337, 0},  // spade
                                           {23, 125, 7}, {23, 205, 7}, {3, 300, 7}}) {
    EXPECT_EQ(notice.At(p.x, p.y), p.colour) << p.x << "," << p.y;
  }
  // The court row: queens then kings, each its suit's card lettered at y 385 and 445; the
  // first queen's lower letter stands two pixels further right than the others'.
  struct Court {
    int x, lane;
    const char* letter;
    int lower_dx;
  };
  for (const Court& c : std::vector<Court>{{56, 0, "Q", 36}, {114, 1, "Q", 34}, {170, 2, "Q", 34}, {226, 3, "Q", 34},
                                           {282, 0, "K", 34}, {338, 1, "K", 34}, {394, 2, "K", 34}, {450, 3, "K", 34}}) {
    EXPECT_EQ(CardDiff(notice, c.x, 380, c.lane, {c.letter, 5, 5, c.lower_dx, 65}), "");
  }
  // The notice: a magenta box in a white frame with the white line of text.
  const Mask& text = masks.at("PLACE YOUR BETS NOW!");
  int wrong = 0;
  for (int y = 200; y <= 240; ++y) {
    for (int x = 225; x <= 400; ++x) {
      const bool frame = x == 225 || x == 400 || y == 200 || y == 240;
      const int expected = frame || text.count({x - 235, y - 213}) ? 15 : 5;
      wrong += notice.At(x, y) != expected;
    }
  }
  EXPECT_EQ(wrong, 0);
  // Nothing yet on the track, and the notice gone once the race is on.
  EXPECT_EQ(ColourCensus(notice, 47, 20, 639, 370).count(7), 0u);
  ASSERT_FALSE(pauses.empty());
  EXPECT_EQ(ColourCensus(pauses[0], 225, 200, 400, 240), (std::map<int, int>{{0, 176 * 41}}));
}

// --- whole races -----------------------------------------------------------------------------

class HorseRacesSeedTest : public HorseRacesTest, public ::testing::WithParamInterface<int> {};

TEST_P(HorseRacesSeedTest, RaceFollowsItsDealsToTheFourthHorseHome) {
  ASSERT_EQ(PlayFromMenu(GetParam()), 0);
  const std::vector<int> cards = DealtCards();
  // Only the forty cards 2 to jack, none twice.
  EXPECT_EQ(std::set<int>(cards.begin(), cards.end()).size(), cards.size());
  for (int c : cards) EXPECT_TRUE(c >= 1 && c <= 40) << c;
  const std::vector<Turn> turns = Replay(cards);
  ASSERT_FALSE(turns.empty());
  EXPECT_EQ(turns.back().place, 4) << "the race ends with the fourth horse home";
  for (size_t i = 0; i + 1 < turns.size(); ++i) EXPECT_LT(turns[i].place, 4);
  EXPECT_LE(cards.size(), 38u);

  // Each card that moves a horse is followed by a one-second pause; one that does not is
  // followed at once by the next deal.
  const auto race = RaceEvents();
  size_t turn = 0;
  for (size_t i = 0; i < race.size(); ++i) {
    if (!race[i].text.starts_with("deal ")) continue;
    ASSERT_LT(turn, turns.size());
    ASSERT_LT(i + 1, race.size());
    SCOPED_TRACE("deal " + std::to_string(turn) + " at " + std::to_string(race[i].Seconds()));
    const TracedEvent& next = race[i + 1];
    if (turns[turn].step > 0) {
      ASSERT_EQ(next.text, "sleep 1");
      EXPECT_EQ(next.cycle, race[i].cycle);
      ASSERT_LT(i + 2, race.size());
      EXPECT_EQ(race[i + 2].cycle, (next.cycle / kTick + 18) * kTick) << race[i + 2].text;
    } else {
      EXPECT_TRUE(next.text.starts_with("deal ") || next.text == kClosingTuneEvent) << next.text;
      EXPECT_EQ(next.cycle, race[i].cycle);
    }
    ++turn;
  }
  EXPECT_EQ(turn, turns.size());

  // At each pause the card just laid shows its rank; a horse's medal appears with its eighth
  // step, in the colour of its place.
  std::vector<Turn> moves;
  for (const Turn& t : turns) {
    if (t.step > 0) moves.push_back(t);
  }
  ASSERT_EQ(pauses.size(), moves.size());
  ASSERT_EQ(moves.size(), 32u);
  std::array<int, 4> place_of{};
  for (size_t j = 0; j < moves.size(); ++j) {
    SCOPED_TRACE("move " + std::to_string(j));
    EXPECT_EQ(TrackCardDiff(pauses[j], moves[j]), "");
    if (moves[j].place > 0) {
      place_of[moves[j].lane] = moves[j].place;
      ExpectMedal(pauses[j], moves[j].lane, moves[j].place < 4 ? moves[j].place : 0);
      if (j > 0) ExpectMedal(pauses[j - 1], moves[j].lane, 0);
    }
  }
  // The finished race: every card still in place, three medals and none for the last horse.
  ASSERT_TRUE(at_tune.has_value()) << "the closing tune after a finished race";
  for (const Turn& t : moves) EXPECT_EQ(TrackCardDiff(*at_tune, t), "");
  for (int lane = 0; lane < 4; ++lane) ExpectMedal(*at_tune, lane, place_of[lane] < 4 ? place_of[lane] : 0);

  // The closing tune as soon as the last pause is over, then the menu.
  const TracedEvent tune = First(kClosingTuneEvent);
  EXPECT_EQ(tune.cycle, (Events("sleep 1").back().cycle / kTick + 18) * kTick);
  EXPECT_EQ(race.back().text, kMenuMode);
  EXPECT_GT(race.back().cycle, tune.cycle);
  const auto headings = Events(kHeading);
  ASSERT_EQ(headings.size(), 2u);
  EXPECT_EQ(headings[1].cycle, race.back().cycle);
}

INSTANTIATE_TEST_SUITE_P(TenSeeds, HorseRacesSeedTest, ::testing::Range(1, 11),
                         [](const ::testing::TestParamInfo<int>& info) { return "Seed" + std::to_string(info.param); });

// --- keys during the race --------------------------------------------------------------------

struct KeyCase {
  const char* name;
  std::string key;
  const char* during;  // the wait it is pressed in: "sleep 2" the notice, "sleep 1" a pause
  int nth;             // which of them, from 0
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class HorseRacesKeyTest : public HorseRacesTest, public ::testing::WithParamInterface<KeyCase> {};

// A key cuts the notice or a pause short and is read at the top of the next turn. Escape ends
// the race at the end of that turn, whose card is still laid, with its pause; then the menu
// comes back without the closing tune. Any other key is read and changes nothing else.
TEST_P(HorseRacesKeyTest, KeyIsReadAtTheTopOfTheNextTurn) {
  const KeyCase& c = GetParam();
  PressDuring(c.during, c.nth, 5, c.key);
  ASSERT_EQ(PlayFromMenu(3), 0);
  const bool escape = c.key == kEscapeKey;

  const auto race = RaceEvents();
  const auto waits = Events(c.during);
  ASSERT_GT(waits.size(), static_cast<size_t>(c.nth));
  const uint64_t pressed = waits[c.nth].cycle + 5 * kTick;
  // The wait ends at the press and the next turn reads the key, then deals.
  size_t read = 0;
  while (read < race.size() && !race[read].text.starts_with("key ")) ++read;
  ASSERT_LT(read + 1, race.size()) << TraceText();
  EXPECT_EQ(race[read].text, "key " + QuoteText(c.key));
  ASSERT_TRUE(race[read + 1].text.starts_with("deal "));
  EXPECT_EQ(race[read + 1].cycle, race[read].cycle);
  if (std::string(c.during) == "sleep 2") {
    // The notice goes at once, and the fanfare holds up the first turn as always.
    EXPECT_EQ(First(kFanfareEvent).cycle, pressed);
  } else {
    EXPECT_EQ(race[read].cycle, pressed);
  }

  const std::vector<int> cards = DealtCards();
  const std::vector<Turn> turns = Replay(cards);
  size_t reading_turn = 0;
  for (size_t i = 0; i < read; ++i) reading_turn += race[i].text.starts_with("deal ");
  if (escape) {
    ASSERT_EQ(cards.size(), reading_turn + 1) << "exactly one more card";
    const Turn& last = turns.back();
    ASSERT_GT(last.step, 0) << "pick a case whose last card moves a horse";
    // Laid and lettered, then its full pause, then the menu at once.
    EXPECT_EQ(TrackCardDiff(pauses.back(), last), "");
    const TracedEvent pause = Events("sleep 1").back();
    EXPECT_EQ(pause.cycle, race[read + 1].cycle);
    EXPECT_EQ(race.back().text, kMenuMode);
    EXPECT_EQ(race.back().cycle, (pause.cycle / kTick + 18) * kTick);
    EXPECT_EQ(Count(kClosingTuneEvent), 0u);
  } else {
    EXPECT_EQ(turns.back().place, 4) << "the race runs to its end";
    EXPECT_EQ(Count(kClosingTuneEvent), 1u);
  }
  EXPECT_EQ(Count(kHeading), 2u) << "the menu back";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, HorseRacesKeyTest,
    ::testing::Values(KeyCase{"EscapeDuringTheNoticeStillDealsOneCard", kEscapeKey, "sleep 2", 0},
                      KeyCase{"EscapeDuringAPause", kEscapeKey, "sleep 1", 9},
                      KeyCase{"EscapeDuringTheFirstPause", kEscapeKey, "sleep 1", 0},
                      KeyCase{"OtherKeyDuringTheNotice", "a", "sleep 2", 0},
                      KeyCase{"OtherKeyDuringAPause", " ", "sleep 1", 4},
                      KeyCase{"ArrowDuringAPause", kLeftKey, "sleep 1", 20}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Escape read at the top of the turn that brings the fourth horse home: the race is over, but
// the key read last was Escape, so there is no closing tune.
TEST_F(HorseRacesTest, EscapeReadOnTheFinalTurnLeavesWithoutTheTune) {
  // A seed whose last card follows a card that moved a horse, so that a key pressed in the
  // last pause but one is read by the turn of the last card. The race deals from the forty
  // cards until the fourth horse is home, so the deck alone tells a seed's race.
  int seed = 0;
  for (int s = 1; s <= 40 && seed == 0; ++s) {
    SeedRandom(s);
    ResetDeck(40);
    std::vector<int> cards;
    while (cards.empty() || Replay(cards).back().place < 4) cards.push_back(DealCard());
    const std::vector<Turn> turns = Replay(cards);
    if (turns[turns.size() - 2].step > 0) seed = s;
  }
  ASSERT_NE(seed, 0);
  events.clear();
  PressDuring("sleep 1", 30, 5, kEscapeKey);
  ASSERT_EQ(PlayFromMenu(seed), 0);
  const std::vector<Turn> turns = Replay(DealtCards());
  ASSERT_GE(turns.size(), 2u);
  ASSERT_GT(turns[turns.size() - 2].step, 0) << "the seed's race is not the one foreseen";
  EXPECT_EQ(turns.back().place, 4);
  EXPECT_EQ(First("key \"\\x1B\"").cycle, Events("deal ").back().cycle);
  EXPECT_EQ(Count(kClosingTuneEvent), 0u);
  const auto race = RaceEvents();
  EXPECT_EQ(race.back().cycle, (Events("sleep 1").back().cycle / kTick + 18) * kTick);
}

// --- the whole program -----------------------------------------------------------------------

// From the title, through the menu, a race to its end and back, and out through "EXIT".
TEST(HorseRacesProgram, RunsFromTheTitleThroughARaceToTheExit) {
  namespace fs = std::filesystem;
  const fs::path trace_path = fs::temp_directory_path() / ("quafflin-horse-" + std::to_string(::getpid()) + ".txt");
  SimOptions o;
  o.seed = 5;
  o.script = "wait 8 space wait 1 down wait 0.3 down wait 0.3 enter wait 60 up wait 0.3 enter wait 1 space until-exit";
  o.script_name = "--keys";
  std::vector<TraceLine> trace;
  EXPECT_EQ(RunSimTraced(o, trace_path, trace), 0);
  std::vector<std::string> lines;
  for (const TraceLine& line : trace) lines.push_back(line.text);
  fs::remove(trace_path);
  std::vector<int> cards;
  std::vector<std::string> order;
  for (const auto& l : lines) {
    if (l.starts_with("deal ")) cards.push_back(std::stoi(l.substr(5)));
    for (const std::string& mark : {kRaceMode, kClosingTuneEvent, kHeading, std::string("exit 0")}) {
      if (l == mark) order.push_back(l);
    }
  }
  EXPECT_EQ(Replay(cards).back().place, 4);
  EXPECT_EQ(order, (std::vector<std::string>{kHeading, kRaceMode, kClosingTuneEvent, kHeading, "exit 0"}));
}

}  // namespace
}  // namespace quafflin
