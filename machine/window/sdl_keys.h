#pragma once
// The window's keyboard as the PC's: SDL's key presses and typed text to the program's key
// texts (one character of code page 437, or code 0 and a scan code).

#include <SDL.h>

#include <optional>
#include <string>
#include <vector>

#include "machine/key_input.h"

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

// The window's keyboard into the key input. SDL marks the keyboard's own repeats of a held
// key with the `repeat` flag of the key press; the typed text a press brings comes as an
// event of its own just after it, and is a repeat when the press was. A key's release ends
// its repeats.
class SdlKeyboard {
 public:
  explicit SdlKeyboard(KeyInput& keys) : keys_(keys) {}
  // A press of one of the program's keys (the window's own keys are taken before).
  void KeyDown(const SDL_KeyboardEvent& e);
  void KeyUp(const SDL_KeyboardEvent& e);
  void Typed(const SDL_TextInputEvent& e);

 private:
  KeyInput& keys_;
  // The press whose text is still to come as typed text, if any.
  bool text_to_come_ = false;
  bool text_repeats_ = false;
  int text_key_ = 0;
};

}  // namespace quafflin
