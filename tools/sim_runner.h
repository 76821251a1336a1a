#pragma once
// quafflin-sim: the real program on the simulated machine, driven by a key script.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quafflin {

struct SimOptions {
  double start_seconds = 12 * 3600;  // time of day at the start
  std::optional<double> seed;
  std::string trace_path;
  std::string wav_path;
  double max_seconds = 7200;
  std::string script;       // the script's text
  std::string script_name;  // where it came from, for messages
  bool help = false;         // --help: show the help and run nothing
  bool version = false;      // --version: show the version and run nothing
  // For the tests: waits for a moment sleep straight to it, as a real machine's do
  // (SimMachine::SleepThroughTicks).
  bool sleep_through_ticks = false;
};

// Exit statuses of the runner's own (the program's are 0 and 1).
inline constexpr int kSimBadUsage = 2;   // a bad command line, script or output file: nothing ran
inline constexpr int kSimTimeLimit = 3;  // the run reached its virtual-time limit
inline constexpr int kSimIncomplete = 4; // a file could not be written during the run, or a shot
                                         // came after the program had ended
// The longest sound --wav records: an hour, about 345 MB, beyond any one game.
inline constexpr double kMaxWavSeconds = 3600;

// Reads the command line; on an error returns false with a one-line message. With --help or
// --version no script is needed.
bool ParseSimArgs(const std::vector<std::string>& args, SimOptions* options, std::string* error);
// Parses HH:MM:SS or HH:MM:SS.cc (two digits each, nothing else) into seconds since midnight.
std::optional<double> ParseTimeOfDay(const std::string& text);
// The first clock tick since midnight that shows `seconds` or later.
uint64_t StartTickOf(double seconds);

// Runs the program; returns the runner's exit status.
int RunSim(const SimOptions& options, std::ostream& err);

}  // namespace quafflin
