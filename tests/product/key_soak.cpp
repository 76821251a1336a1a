/*
 * Runs the program again and again on a simulated machine while a chain of timed steps presses
 * random keys, and judges each run by the trace alone. RunSoak builds the machine, points its
 * trace at Driver::OnEvent and starts the chain; from then on each Step presses its keys and books
 * the next Step. What the steps press depends on the screen, menu marker and visit state, which
 * OnEvent updates from traced key reads, prints and music. BeginRun resets part of that state
 * before each program start, while the chain and the winding-down flag carry over. A second thread
 * watches in real time, sharing only the event count, the locked tail and a stop flag.
 */
#include "tests/product/key_soak.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <mutex>
#include <string_view>
#include <thread>

#include "display/keyboard.h"
#include "display/trace.h"
#include "machine/sim/sim_machine.h"
#include "shell/quafflin.h"
#include "tools/sim_runner.h"

namespace quafflin {
namespace {

// The item below the seven games. It doubles as the number of menu items when StepInMenu works out
// the shorter way round.
constexpr int kExitItem = 8;

// Thrown from the driver's own step when the program has read no key for far longer than any
// of its waits lasts, although keys keep coming: it stops the run.
struct SoakStalled {};

// A key that reads nothing for this long while keys arrive is a wait that never ends: the
// longest of the program's own waits, a minute of POWER HOUR, is far shorter.
constexpr uint64_t kStallCycles = 15 * 60 * kTimerHz;
// A real-time bound on a stretch of the run without a single trace event: a loop that never
// polls at all.
constexpr auto kRealStall = std::chrono::seconds(60);

// Fractions of a cycle are dropped.
uint64_t Seconds(double s) { return static_cast<uint64_t>(s * kTimerHz); }

// Keys the program reads besides Escape, with their weights: the ones its screens react to
// most, so that games move on, and every other kind a keyboard gives.
struct KeyKind {
  int weight;
  enum { kFixed, kLetter, kDigit, kFunction, kPunctuation } kind;
  std::string text;  // for kFixed
};
// The weights add up to 93, so Enter comes about 19 times in 100. Escape is left out on purpose of
// the table's use: StepInGame decides on it separately, visit by visit.
const KeyKind kGameKeys[] = {
    {18, KeyKind::kFixed, kEnterKey},
    {8, KeyKind::kFixed, " "},
    {6, KeyKind::kFixed, kUpKey},
    {6, KeyKind::kFixed, kDownKey},
    {8, KeyKind::kFixed, kLeftKey},
    {8, KeyKind::kFixed, kRightKey},
    {12, KeyKind::kLetter, ""},
    {6, KeyKind::kDigit, ""},
    {8, KeyKind::kFunction, ""},
    {1, KeyKind::kFixed, ExtendedKey(71)},  // Home
    {1, KeyKind::kFixed, ExtendedKey(79)},  // End
    {1, KeyKind::kFixed, ExtendedKey(73)},  // PgUp
    {1, KeyKind::kFixed, ExtendedKey(81)},  // PgDn
    {1, KeyKind::kFixed, ExtendedKey(82)},  // Ins
    {1, KeyKind::kFixed, ExtendedKey(83)},  // Del
    {1, KeyKind::kFixed, ExtendedKey(133)},  // F11
    {2, KeyKind::kFixed, "\t"},
    {2, KeyKind::kFixed, "\b"},
    {2, KeyKind::kPunctuation, ""},
};

// Texts as the trace quotes them.
const std::string kQuotedEscape = QuoteText(kEscapeKey);
const std::string kQuotedEnter = QuoteText(kEnterKey);
// The character the menu prints beside the current item. OnPrint follows it to learn where the
// marker stands.
const std::string kQuotedMarker = QuoteText("\x10");

// The screen as far as the trace has told it. The menu is known by its heading, a game by the
// Enter that was read on its item, and the closing screen by Enter on the exit item or by its own
// text.
enum class Screen { kTitle, kMenu, kGame, kClosing };

// Only the event count and the tail are guarded for use from two threads. The watch thread in
// RunSoak may therefore read events and call Tail, but nothing else here.
class Driver {
 public:
  // The odd multiplier spreads neighbouring seeds far apart, and the 1 keeps seed 0 from giving
  // state 0, at which the generator would stay for good. The three references are kept, so their
  // objects have to outlive the driver.
  Driver(SimMachine& machine, const SoakOptions& options, SoakReport& report)
      : machine_(machine), options_(options), report_(report), rng_(options.seed * 0x9E3779B97F4A7C15ULL + 1) {}

  // Called once for the whole soak, not for each run: every Step books its successor.
  void Start() { Schedule(Seconds(0.5)); }
  void BeginRun() {
    screen_ = Screen::kTitle;
    closing_seen_ = false;
    // Time since the last read of the previous run must not count towards a stall in this one.
    last_key_read_ = machine_.NowCycles();
  }
  bool ClosingSeen() const { return closing_seen_; }
  bool WoundDown() const { return winding_down_; }
  std::string Tail() const {
    std::lock_guard<std::mutex> lock(tail_mutex_);
    std::string out;
    for (const auto& line : tail_) out += "  " + line + "\n";
    return out;
  }
  std::atomic<uint64_t> events{0};

  void OnEvent(uint64_t cycle, std::string_view event) {
    events.fetch_add(1, std::memory_order_relaxed);
    // Sounds are still counted above as a sign of life, but they would crowd the 40 lines that
    // make the tail useful.
    if (event.starts_with("sound ")) return;
    {
      // The lock ends with this block, before the handlers below run. EndVisit may call Tail,
      // which takes the same mutex, and a std::mutex locked twice by one thread deadlocks.
      std::lock_guard<std::mutex> lock(tail_mutex_);
      char when[32];
      std::snprintf(when, sizeof when, "%.3f ", static_cast<double>(cycle) / kTimerHz);
      tail_.push_back(when + std::string(event));
      if (tail_.size() > 40) tail_.pop_front();
    }
    if (event.starts_with("key ")) {
      last_key_read_ = cycle;
      OnKeyRead(event.substr(4));
    } else if (event.starts_with("print ")) {
      OnPrint(event.substr(6));
    } else if (event.starts_with("music ")) {
      // Only noted here. The visit is judged in EndVisit, when the menu's heading appears again.
      if (screen_ == Screen::kGame && event.find("L2AL6BBBL4AFE") != std::string_view::npos) visit_tune_ = true;
    }
  }

 private:
  uint64_t Next() {
    // xorshift64*: the same numbers with every compiler and library.
    rng_ ^= rng_ >> 12;
    rng_ ^= rng_ << 25;
    rng_ ^= rng_ >> 27;
    return rng_ * 2685821657736338717ULL;
  }
  // Gives 0 to n - 1; n must not be 0.
  uint64_t Below(uint64_t n) { return Next() % n; }
  // The top 53 bits divided by 2^53, which a double holds exactly. The result can be 0 but never
  // 1, so Chance(0) never holds.
  double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }
  bool Chance(double p) { return Unit() < p; }
  uint64_t Between(double lo_s, double hi_s) { return Seconds(lo_s + (hi_s - lo_s) * Unit()); }

  std::string AnyKey() {
    int total = 0;
    for (const auto& k : kGameKeys) total += k.weight;
    // Walks the table, taking off the weights passed over. A pick of 20 is not below Enter's 18,
    // which leaves 2; that is below the 8 of the space, so a space is pressed.
    int pick = static_cast<int>(Below(total));
    for (const auto& k : kGameKeys) {
      if (pick >= k.weight) {
        pick -= k.weight;
        continue;
      }
      switch (k.kind) {
        case KeyKind::kFixed: return k.text;
        case KeyKind::kLetter: return std::string(1, static_cast<char>((Chance(0.5) ? 'a' : 'A') + Below(26)));
        case KeyKind::kDigit: return std::string(1, static_cast<char>('0' + Below(10)));
        case KeyKind::kFunction: return ExtendedKey(59 + static_cast<int>(Below(10)));
        case KeyKind::kPunctuation: return std::string(1, "?!.,;'-=/*+"[Below(11)]);
      }
    }
    // Not reached, since pick starts below the sum of the weights.
    return kEnterKey;
  }

  // The moment may lie ahead, as in a burst. The counts are made at once all the same, so a key
  // goes to the visit during which it was booked, even if the game has returned by the time it
  // arrives.
  void Press(const std::string& key, uint64_t at) {
    machine_.PressKeyAt(at, key);
    ++report_.keys_total;
    if (screen_ == Screen::kGame) {
      ++report_.keys_in_games;
      ++report_.games[visit_item_ - 1].keys;
      ++visit_keys_;
    }
  }

  void Schedule(uint64_t after_cycles) {
    machine_.At(machine_.NowCycles() + after_cycles, [this] { Step(); });
  }

  // One moment of the players: keys now, and the next moment chosen.
  void Step() {
    const uint64_t now = machine_.NowCycles();
    // Looked at once a step. The gaps between steps are at most 75 s, so a stall is noticed soon
    // after the limit is passed.
    if (now - last_key_read_ > kStallCycles) {
      report_.faults.push_back("no key read for 15 virtual minutes while keys kept coming\n" + Tail());
      throw SoakStalled{};
    }
    switch (screen_) {
      case Screen::kTitle:
      case Screen::kClosing:
        Press(AnyKey(), now);
        Schedule(Between(0.3, 4));
        break;
      case Screen::kMenu:
        StepInMenu(now);
        break;
      case Screen::kGame:
        StepInGame(now);
        break;
    }
  }

  // Presses one key a step and steers by the marker last seen in the trace, not by a count of its
  // own presses. A key typed before the menu has moved its marker may overshoot; a later step then
  // steers back.
  void StepInMenu(uint64_t now) {
    if (Chance(0.1)) {
      // Keys the menu ignores: letters, Escape, the left and right arrows, function keys.
      static const std::string kIgnored[] = {kEscapeKey, kLeftKey, kRightKey, "x", " ", ExtendedKey(59), "7"};
      Press(kIgnored[Below(std::size(kIgnored))], now);
    } else if (marker_ != target_) {
      // Steps downwards, counted round the ring of eight. From 7 to 2 it is (2 - 7 + 8) % 8 = 3,
      // so Down, past item 8; from 2 to 8 it is 6, more than half, so Up.
      const int down_steps = (target_ - marker_ + kExitItem) % kExitItem;
      Press(down_steps <= kExitItem / 2 ? kDownKey : kUpKey, now);
    } else {
      Press(kEnterKey, now);
    }
    // Mostly after the marker's beep, now and then typed ahead of it.
    Schedule(Chance(0.15) ? Between(0.01, 0.1) : Between(0.2, 1.2));
  }

  void StepInGame(uint64_t now) {
    // Never taken back. From here only Escape is pressed in games, the next menu is steered to the
    // exit item, and RunSoak stops after that run's normal end.
    if (!winding_down_ && report_.keys_in_games >= options_.game_keys) winding_down_ = true;
    if (winding_down_) {
      Press(kEscapeKey, now);
      Schedule(Between(0.3, 2));
      return;
    }
    const double escape = visit_keys_ >= visit_patience_ ? 0.25 : visit_escape_;
    // One draw settles the kind of step: 8 in 100 are bursts, 57 are followed by a short gap, 25
    // by a middling one and 10 by a long one.
    const double gap_kind = Unit();
    if (gap_kind < 0.08) {
      // A burst, as of a key held down while the program draws: more than the buffer holds.
      const uint64_t count = kTypeAheadKeys + 1 + Below(25);
      uint64_t at = now;
      const std::string held = AnyKey();
      for (uint64_t i = 0; i < count; ++i) {
        Press(Chance(0.7) ? held : AnyKey(), at);
        at += Between(0, 0.03);
      }
      ++report_.bursts;
      // Counted from the burst's end, so the next step does not fall among its keys.
      Schedule(at - now + Between(0.05, 2));
      return;
    }
    Press(Chance(escape) ? kEscapeKey : AnyKey(), now);
    if (gap_kind < 0.65) {
      Schedule(Between(0.02, 1.5));
    } else if (gap_kind < 0.9) {
      Schedule(Between(1.5, 6));
    } else {
      Schedule(Between(6, 75));  // long enough for a minute of POWER HOUR to pass
    }
  }

  void OnKeyRead(std::string_view quoted) {
    if (screen_ == Screen::kGame) {
      visit_read_key_ = true;
      // Overwritten by each key read, so it holds only if Escape was the last one before the menu
      // came back.
      visit_last_escape_ = quoted == kQuotedEscape;
    } else if (screen_ == Screen::kMenu && quoted == kQuotedEnter) {
      // Goes by the marker and not by the target, because an Enter typed ahead can be read while
      // the marker stands on another item.
      if (marker_ == kExitItem) {
        screen_ = Screen::kClosing;
      } else {
        BeginVisit(marker_);
      }
    }
  }

  // Takes the rest of a print event, row and column and then the quoted text. For 4 19 "TODAY'S
  // SPECIALS" the scan stops after 5 characters, at the opening quote.
  void OnPrint(std::string_view rest) {
    int row = 0, column = 0, used = 0;
    // sscanf needs a terminated string, which a view does not promise. The quoted part below
    // points into this copy.
    const std::string text(rest);
    // %n is not counted in the result, so 2 means that both numbers were read.
    if (std::sscanf(text.c_str(), "%d %d %n", &row, &column, &used) != 2) return;
    const std::string_view quoted = std::string_view(text).substr(used);
    if (row == 4 && column == 19 && quoted == "\"TODAY'S SPECIALS\"") {
      if (screen_ == Screen::kGame) EndVisit();
      screen_ = Screen::kMenu;
      marker_ = 1;
      // About one menu in 30 leads to the exit even before winding down, so that the program's end
      // and restart are exercised along the way.
      target_ = winding_down_ ? kExitItem : Chance(1.0 / 30) ? kExitItem : ChooseGame();
      return;
    }
    // Item 1 stands in row 6 and the exit item in row 13. The names are printed one column to the
    // right of the marker.
    if (screen_ == Screen::kMenu && column == 19 && quoted == kQuotedMarker) marker_ = row - 5;
    if (screen_ == Screen::kMenu && column == 20 && row >= 6 && row < 6 + kMenuGames && quoted.size() >= 2) {
      report_.games[row - 6].name = std::string(quoted.substr(1, quoted.size() - 2));
    }
    if (row == 18 && column == 1 && quoted == "\"Press any key to exit...\"") {
      screen_ = Screen::kClosing;
      // RunSoak accepts a run as normal only with this set, whatever status the program returns.
      closing_seen_ = true;
    }
  }

  // Mostly the game entered least so far, so that a game whose visits take many keys does not
  // crowd out the others; now and then any game.
  int ChooseGame() {
    if (Chance(0.3)) return 1 + static_cast<int>(Below(kMenuGames));
    int least = 1;
    for (int item = 2; item <= kMenuGames; ++item) {
      // The strict comparison gives a tie to the lower item: with 2, 1 and 1 visits so far, item 2
      // is chosen.
      if (report_.games[item - 1].entered < report_.games[least - 1].entered) least = item;
    }
    return least;
  }

  void BeginVisit(int item) {
    screen_ = Screen::kGame;
    visit_item_ = item;
    ++report_.games[item - 1].entered;
    visit_keys_ = 0;
    visit_read_key_ = false;
    visit_last_escape_ = false;
    visit_tune_ = false;
    // About a third of the visits may be left early, with a chance of Escape from 2 to 27 in 100
    // at each single key. The others press none until 200 to 4199 keys have gone in, which gives a
    // game the time to reach its end; after that the chance is 25 in 100.
    if (Chance(0.35)) {
      visit_escape_ = 0.02 + 0.25 * Unit();
      visit_patience_ = UINT64_MAX;
    } else {
      visit_escape_ = 0;
      visit_patience_ = 200 + Below(4000);
    }
  }

  void EndVisit() {
    GameTally& g = report_.games[visit_item_ - 1];
    // The order of the tests matters: the tune comes first, so a game that ended and then read
    // Escape counts as finished. Exactly one of the four counts goes up, so together they match
    // the visits entered and ended.
    if (visit_tune_) {
      ++g.finished;
    } else if (visit_last_escape_) {
      ++g.escaped;
    } else if (!visit_read_key_) {
      ++g.returned_without_key;
    } else {
      ++g.returned_otherwise;
      report_.faults.push_back("item " + std::to_string(visit_item_) + " returned to the menu after keys, "
                               "neither by Escape nor at its end\n" + Tail());
    }
  }

  SimMachine& machine_;
  const SoakOptions& options_;
  SoakReport& report_;
  // Every draw moves this on, so one draw more or less anywhere changes all the keys that follow
  // for a given seed.
  uint64_t rng_;
  Screen screen_ = Screen::kTitle;
  int marker_ = 1;
  int target_ = 1;
  bool winding_down_ = false;
  bool closing_seen_ = false;
  uint64_t last_key_read_ = 0;
  int visit_item_ = 1;
  uint64_t visit_keys_ = 0;
  uint64_t visit_patience_ = UINT64_MAX;
  double visit_escape_ = 0;
  bool visit_read_key_ = false;
  bool visit_last_escape_ = false;
  bool visit_tune_ = false;
  // Mutable so that Tail, which is const, can lock it.
  mutable std::mutex tail_mutex_;
  std::deque<std::string> tail_;
};

}  // namespace

double SoakReport::VirtualHours() const {
  return static_cast<double>(virtual_cycles) / kTimerHz / 3600;
}

std::string SoakReport::Table() const {
  std::string out;
  char line[256];
  std::snprintf(line, sizeof line, "%-4s %-18s %9s %9s %9s %9s %9s %10s\n", "item", "game", "entered", "escaped",
                "finished", "at once", "otherwise", "keys");
  out += line;
  for (size_t i = 0; i < games.size(); ++i) {
    const GameTally& g = games[i];
    // snprintf cuts the line at the buffer's size, so a long game name read from the trace cannot
    // run past it.
    std::snprintf(line, sizeof line, "%-4zu %-18s %9llu %9llu %9llu %9llu %9llu %10llu\n", i + 1, g.name.c_str(),
                  static_cast<unsigned long long>(g.entered), static_cast<unsigned long long>(g.escaped),
                  static_cast<unsigned long long>(g.finished),
                  static_cast<unsigned long long>(g.returned_without_key),
                  static_cast<unsigned long long>(g.returned_otherwise), static_cast<unsigned long long>(g.keys));
    out += line;
  }
  std::snprintf(line, sizeof line,
                "keys %llu (in games %llu), bursts beyond the buffer %llu, program runs %llu, normal ends %llu, "
                "virtual hours %.1f, faults %zu\n",
                static_cast<unsigned long long>(keys_total), static_cast<unsigned long long>(keys_in_games),
                static_cast<unsigned long long>(bursts), static_cast<unsigned long long>(program_runs),
                static_cast<unsigned long long>(normal_ends), VirtualHours(), faults.size());
  out += line;
  return out;
}

SoakReport RunSoak(const SoakOptions& options) {
  SoakReport report;
  // A fixed start and not the real time of day, so that equal seeds give equal cycles.
  const uint64_t start = ClockTickStartCycles(StartTickOf(12 * 3600));
  SimMachine machine(start);
  machine.KeepSpeakerLog(false);
  machine.SleepThroughTicks(options.sleep_through_ticks);
  Driver driver(machine, options, report);
  // FNV-1a over each event's cycle and text.
  uint64_t digest = 0xcbf29ce484222325ULL;
  const auto mix = [&digest](uint8_t byte) { digest = (digest ^ byte) * 0x100000001b3ULL; };
  machine.SetTraceSink([&driver, &mix](uint64_t cycle, std::string_view event) {
    // Taken byte by byte from the lowest, so the digest does not depend on the host's byte order.
    for (int i = 0; i < 8; ++i) mix(static_cast<uint8_t>(cycle >> (8 * i)));
    for (const char c : event) mix(static_cast<uint8_t>(c));
    // Marks where the event's text ends and the next event's cycle begins.
    mix(0);
    driver.OnEvent(cycle, event);
  });

  // A loop that never polls cannot be seen from inside virtual time: a watch in real time.
  std::atomic<bool> done{false};
  std::thread watch([&] {
    uint64_t seen = driver.events.load();
    auto since = std::chrono::steady_clock::now();
    while (!done.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const uint64_t now_seen = driver.events.load();
      if (now_seen != seen) {
        seen = now_seen;
        since = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - since > kRealStall) {
        std::fprintf(stderr, "key soak: no event for %lld s of real time; the trace ends:\n%s",
                     static_cast<long long>(kRealStall.count()), driver.Tail().c_str());
        // A thread caught in an endless loop cannot be stopped from here, so the whole process
        // ends, after the tail has been printed.
        std::abort();
      }
    }
  });

  driver.Start();
  for (;;) {
    ++report.program_runs;
    driver.BeginRun();
    int status = 0;
    try {
      status = RunQuafflin(machine);
    } catch (const SoakStalled&) {
      // Step has already recorded the fault. Leaving the loop still fills in the totals and stops
      // the watch below.
      break;
    }
    if (status != 0 || !driver.ClosingSeen()) {
      report.faults.push_back("the program ended with status " + std::to_string(status) +
                              (driver.ClosingSeen() ? "" : " without its closing screen") + "\n" + driver.Tail());
      break;
    }
    ++report.normal_ends;
    if (driver.WoundDown()) break;
  }
  report.virtual_cycles = machine.NowCycles() - start;
  report.trace_digest = digest;
  // Has to come before the join, as the watch leaves its loop only on this flag. It may take up to
  // one 200 ms sleep to see it.
  done = true;
  watch.join();
  return report;
}

}  // namespace quafflin
