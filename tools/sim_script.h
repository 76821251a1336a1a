#pragma once
// The headless runner's key scripts: whitespace-separated steps, '#' to the end of a line a
// comment. A script is checked whole before anything runs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quafflin {

struct ScriptStep {
  enum Kind { kWait, kKey, kShot, kUntilExit } kind = kWait;
  uint64_t wait_cycles = 0;  // kWait
  std::string text;          // kKey: the key text; kShot: the file
  int line = 0;
};

struct ScriptError {
  int line = 0;
  std::string step;
  std::string why;
  std::string Message() const;
};

// A word of the user's (a script step, an option's value, a file name) as an error message
// shows it: bytes outside printable ASCII as \xNN, and at most `max_chars` of it.
std::string ShownWord(std::string_view word, size_t max_chars = 40);

// The key text of a key name of the script ("enter", "up", "a", "code:27", "scan:59"), or
// nothing when the word names no key.
std::optional<std::string> KeyTextOfName(std::string_view name);

// The names of the keys that have a word of their own ("enter", "up", "f1", ...), besides the
// printable characters and the code:N and scan:N forms.
std::vector<std::string_view> NamedKeys();

// Parses a whole script; on a bad step returns nothing and fills `error`.
std::optional<std::vector<ScriptStep>> ParseScript(std::string_view script, ScriptError* error);

}  // namespace quafflin
