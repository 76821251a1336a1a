#pragma once
// The page's keyboard as the PC's: a browser key press (its key name, or the one character it
// types) to the program's key text (one character of code page 437, or code 0 and a scan code).

#include <optional>
#include <string>
#include <string_view>

namespace quafflin {

struct WebKeyPress {
  // The key's name as the browser gives it ("ArrowUp", "Enter", "F1", "Clear"), empty when
  // the key types a character.
  std::string_view name;
  char32_t typed = 0;  // the character typed, when `name` is empty
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// The key text the program reads for a press, or nothing for a key the PC does not pass on
// (Shift alone, F11, a dead key). A character outside code page 437 still counts as a key
// press and arrives as '?'. Browsers name the keypad's keys by what Num Lock makes of them,
// so the keypad needs no case of its own.
std::optional<std::string> WebKeyText(const WebKeyPress& press);

}  // namespace quafflin
