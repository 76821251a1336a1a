#pragma once
// The window's keyboard as the PC's: SDL's key presses and typed text to the program's key
// texts (one character of code page 437, or code 0 and a scan code).

#include <SDL.h>

#include <optional>
#include <string>
#include <vector>

namespace quafflin {

// The key text of a key that types no character (or whose character the text input does not
// deliver: Enter, Escape, Backspace, Tab, Ctrl with a letter), or nothing when the key's
// character arrives as text input or the key gives none. The keypad is the PC's cursor block
// with Num Lock off; with it on its digits arrive as text.
std::optional<std::string> KeyTextOf(const SDL_Keysym& key);

// The key texts of typed text (UTF-8): one per character, as the PC character it shows; a
// character outside code page 437 still counts as a key press and arrives as '?'. Control
// characters are left out: those keys come as key presses.
std::vector<std::string> KeyTextsOfTyped(const char* utf8);

}  // namespace quafflin
