/*
 * Turns the arguments into a StartOptions value and supplies the help and version texts. Parsing
 * starts from the defaults, goes left to right and stops at the first argument it does not know.
 */
#include "shell/start_options.h"

namespace quafflin {

#ifndef QUAFFLIN_VERSION
#define QUAFFLIN_VERSION "unknown"
#endif

// Writes to error only on failure. An unknown argument fails the whole parse even after --help.
std::optional<StartOptions> ParseStartOptions(const std::vector<std::string>& args, std::string* error) {
  StartOptions options;
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      options.action = StartOptions::Action::kHelp;
    } else if (arg == "--version") {
      // --help wins when both are given: it says more.
      if (options.action != StartOptions::Action::kHelp) options.action = StartOptions::Action::kVersion;
    } else if (arg == "--fullscreen") {
      options.fullscreen = true;
    } else if (arg == "--mute") {
      options.mute = true;
    } else {
      // Only a short, printable part of what was typed goes into the message.
      std::string shown;
      for (char c : arg.substr(0, 40)) shown += (c >= 32 && c < 127) ? c : '?';
      // An argument of 40 bytes is shown whole; one of 41 loses its last byte and gains the dots.
      if (arg.size() > 40) shown += "...";
      // The emptiness test must come before arg[0]; an empty argument is reported as unexpected.
      const bool looks_like_option = !arg.empty() && arg[0] == '-';
      *error = (looks_like_option ? "unknown option '" : "unexpected argument '") + shown +
               "' (try --help)";
      return std::nullopt;
    }
  }
  return options;
}

std::string StartHelpText() {
  return "Usage: quafflin [--fullscreen] [--mute]\n"
         "Seven drinking games for a group of players at one screen and keyboard.\n"
         "\n"
         "  --fullscreen  start in full screen (Alt+Enter or F11 switches back)\n"
         "  --mute        start with the sound off (Ctrl+F8 turns it on)\n"
         "  --help        show this text and exit\n"
         "  --version     show the version and exit\n"
         "\n"
         "On the menu, the up and down arrows and Enter choose a game; Escape leaves a game.\n"
         "\n"
         "Exit status: 0 when the program ends: by EXIT, by closing the window, by\n"
         "SIGTERM, SIGINT or SIGHUP, or with the window destroyed or its display cut off\n"
         "from outside; 1 when no window can be opened or the program fails; 2 for a bad\n"
         "option.\n";
}

const char* VersionNumber() { return QUAFFLIN_VERSION; }

std::string VersionText() { return std::string("quafflin ") + VersionNumber() + "\n"; }

}  // namespace quafflin
