#pragma once
// A long run of random keys through every game of the menu, on the simulated machine and in
// virtual time: the program is started again each time it ends, the menu is steered to a game,
// and inside it keys of every kind arrive at random moments, in bursts beyond the type-ahead
// buffer and with long pauses between. Only the trace is watched; the program is not changed
// for it. The same seed gives the same run.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quafflin {

struct SoakOptions {
  uint64_t seed = 1;
  uint64_t game_keys = 20000;  // keys pressed inside games before the run winds down
  bool sleep_through_ticks = false;  // the machine's waits for a moment sleep as a real one's do
};

// One menu item's visits. A visit is finished when the game played its closing tune, left by
// Escape when it returned after reading Escape without that tune, and returned by itself
// otherwise (a game that returns at once, or one that ends for no reason of its own).
struct GameTally {
  std::string name;  // as the menu prints it
  uint64_t entered = 0;
  uint64_t escaped = 0;
  uint64_t finished = 0;
  uint64_t returned_without_key = 0;  // read no key before returning
  uint64_t returned_otherwise = 0;    // read keys, but neither Escape nor its end
  uint64_t keys = 0;                  // keys pressed while it ran
};

inline constexpr int kMenuGames = 7;

struct SoakReport {
  std::array<GameTally, kMenuGames> games;
  uint64_t keys_total = 0;     // every key pressed, title, menu and closing screen included
  uint64_t keys_in_games = 0;
  uint64_t bursts = 0;         // bursts longer than the type-ahead buffer
  uint64_t program_runs = 0;   // starts of the program
  uint64_t normal_ends = 0;    // runs that ended with status 0 from the closing screen
  uint64_t virtual_cycles = 0;
  std::vector<std::string> faults;  // anything but a normal end, with the trace's last lines
  uint64_t trace_digest = 0;   // of every traced event and its cycle, sounds included

  double VirtualHours() const;
  // The table of visits and the totals, for people.
  std::string Table() const;
};

SoakReport RunSoak(const SoakOptions& options);

}  // namespace quafflin
