#pragma once
// The real program's command line: what a desktop game is expected to take.

#include <optional>
#include <string>
#include <vector>

namespace quafflin {

struct StartOptions {
  enum class Action { kPlay, kHelp, kVersion };
  Action action = Action::kPlay;
  bool fullscreen = false;  // start in full screen, for a television
  bool mute = false;        // start with the sound off (Ctrl+F8 turns it on)
  std::optional<double> seed;  // deal as quafflin-sim --seed N does, instead of from the clock
  // The phones' remote: off unless asked for; a port or an address asks for it too.
  bool remote = false;
  int remote_port = 8765;
  bool remote_port_given = false;  // --remote-port: that port or none
  std::string remote_address;  // empty: the local network only
};

// The options after the program's name, or nothing and a one-line message for an option the
// program does not know.
std::optional<StartOptions> ParseStartOptions(const std::vector<std::string>& args, std::string* error);

// The text of --help and of --version, each ending in a new line.
std::string StartHelpText();
std::string VersionText();
// The version number alone, such as "1.0.0".
const char* VersionNumber();

}  // namespace quafflin
