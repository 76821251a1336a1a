/*
 * Turns the command line into a StartOptions, or into a one-line message when an argument cannot
 * be accepted, and supplies the help and version texts. Parsing is one left-to-right pass in which
 * each argument either sets fields or stops everything at the first error. It only records what
 * was asked: nothing is printed, opened or started here, so the caller acts on the action field
 * and prints the message itself.
 */
#include "shell/start_options.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace quafflin {

#ifndef QUAFFLIN_VERSION
// Stands in when the build defines no version, so --version then prints "quafflin unknown".
#define QUAFFLIN_VERSION "unknown"
#endif

namespace {

// Only a short, printable part of what was typed goes into a message.
std::string Shown(const std::string& arg) {
  std::string shown;
  for (char c : arg.substr(0, 40)) shown += (c >= 32 && c < 127) ? c : '?';
  if (arg.size() > 40) shown += "...";
  return shown;
}

}  // namespace

// Every return of nullopt has written *error first, so error must not be null; on success it is
// left untouched. A repeated option overwrites the earlier one: --seed 1 --seed 2 deals from 2.
std::optional<StartOptions> ParseStartOptions(const std::vector<std::string>& args, std::string* error) {
  StartOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An option with a value: --name VALUE or --name=VALUE.
    auto value_of = [&](const char* name, std::string* value) {
      const std::string n = name;
      if (arg == n) {
        if (i + 1 >= args.size()) {
          *error = n + " wants a value (try --help)";
          return false;
        }
        *value = args[++i];
        return true;
      }
      *value = arg.substr(n.size() + 1);
      return true;
    };
    auto is = [&](const char* name) {
      const std::string n = name;
      return arg == n || arg.rfind(n + "=", 0) == 0;
    };
    std::string value;
    if (arg == "--help" || arg == "-h") {
      // The loop goes on, so a bad option after --help is still an error.
      options.action = StartOptions::Action::kHelp;
    } else if (arg == "--version") {
      // --help wins when both are given: it says more.
      if (options.action != StartOptions::Action::kHelp) options.action = StartOptions::Action::kVersion;
    } else if (arg == "--fullscreen") {
      options.fullscreen = true;
    } else if (arg == "--mute") {
      options.mute = true;
    } else if (is("--seed")) {
      if (!value_of("--seed", &value)) return std::nullopt;
      char* end = nullptr;
      errno = 0;
      const double seed = std::strtod(value.c_str(), &end);
      // strtod accepts "inf" and "nan" without setting errno, hence isfinite; errno catches
      // numbers out of range such as 1e999.
      if (value.empty() || *end != '\0' || errno != 0 || !std::isfinite(seed)) {
        *error = "--seed wants a number, not '" + Shown(value) + "'";
        return std::nullopt;
      }
      options.seed = seed;
    } else if (arg == "--remote") {
      options.remote = true;
    } else if (is("--remote-port")) {
      if (!value_of("--remote-port", &value)) return std::nullopt;
      char* end = nullptr;
      const long port = std::strtol(value.c_str(), &end, 10);
      // No errno is needed here: strtol clamps an overflowing number to the limits of long, which
      // the range test refuses.
      if (value.empty() || *end != '\0' || port < 1 || port > 65535) {
        *error = "--remote-port wants a port from 1 to 65535, not '" + Shown(value) + "'";
        return std::nullopt;
      }
      options.remote = true;
      options.remote_port = static_cast<int>(port);
      // Set even for 8765, so that a typed default can be told from no port at all.
      options.remote_port_given = true;
    } else if (is("--remote-address")) {
      if (!value_of("--remote-address", &value)) return std::nullopt;
      in_addr parsed{};
      if (inet_pton(AF_INET, value.c_str(), &parsed) != 1) {
        *error = "--remote-address wants an IPv4 address such as 192.168.1.20, not '" + Shown(value) + "'";
        return std::nullopt;
      }
      options.remote = true;
      // The text is kept as typed; the parsed form served only as the check.
      options.remote_address = value;
    } else {
      const std::string shown = Shown(arg);
      const bool looks_like_option = !arg.empty() && arg[0] == '-';
      *error = (looks_like_option ? "unknown option '" : "unexpected argument '") + shown +
               "' (try --help)";
      return std::nullopt;
    }
  }
  return options;
}

// The default port is written out in this text, so it must change together with
// StartOptions::remote_port.
std::string StartHelpText() {
  return "Usage: quafflin [--fullscreen] [--mute] [--seed N] [--remote] [--remote-port N]\n"
         "                [--remote-address ADDRESS]\n"
         "Seven drinking games for a group of players at one screen and keyboard.\n"
         "\n"
         "  --fullscreen        start in full screen (Alt+Enter or F11 switches back)\n"
         "  --mute              start with the sound off (Ctrl+F8 turns it on)\n"
         "  --seed N            deal from N instead of from the clock\n"
         "  --remote            let the players' phones be the keys: the window shows a card\n"
         "                      beside the picture with this machine's local-network addresses,\n"
         "                      a QR code, a code to enter on the phone and who has joined (F2\n"
         "                      shows or hides it); with no local network it says so, and the\n"
         "                      keyboard plays on\n"
         "  --remote-port N     the remote's port (8765; when that is in use, the next free one\n"
         "                      of the nine after it, said on standard output); N given and in\n"
         "                      use ends the program with status 1\n"
         "  --remote-address A  listen on address A alone and take phones from anywhere (by\n"
         "                      default only this machine's local network addresses, and only\n"
         "                      phones on the local network)\n"
         "  --help              show this text and exit\n"
         "  --version           show the version and exit\n"
         "\n"
         "On the menu, the up and down arrows and Enter choose a game; Escape leaves a game.\n"
         "\n"
         "Exit status: 0 when the program ends: by EXIT, by closing the window, by\n"
         "SIGTERM, SIGINT or SIGHUP, or with the window destroyed or its display cut off\n"
         "from outside; 1 when no window can be opened, the remote cannot listen or the\n"
         "program fails; 2 for a bad option.\n";
}

const char* VersionNumber() { return QUAFFLIN_VERSION; }

std::string VersionText() { return std::string("quafflin ") + VersionNumber() + "\n"; }

}  // namespace quafflin
