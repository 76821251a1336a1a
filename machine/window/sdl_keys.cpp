/*
 * Turns SDL's key events into key texts and hands them to the key input as presses, repeats and
 * releases. KeyDown asks KeyTextOf first: a key with a text there goes on at once, while for any
 * other it only notes the key and whether it is a repeat. Typed then uses that note to tell a
 * repeat from a press, so events must be handled in the order SDL gives them.
 */
#include "machine/window/sdl_keys.h"

#include "machine/code_page_437.h"
#include "machine/key_codes.h"
#include "machine/utf8.h"

namespace quafflin {

std::optional<std::string> KeyTextOf(const SDL_Keysym& key) {
  const bool shift = key.mod & KMOD_SHIFT;
  const bool ctrl = key.mod & KMOD_CTRL;
  const bool alt = key.mod & KMOD_ALT;
  const bool num_lock = key.mod & KMOD_NUM;
  switch (key.scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return CharKeyText(kEnterChar);
    case SDL_SCANCODE_ESCAPE: return CharKeyText(kEscapeChar);
    case SDL_SCANCODE_BACKSPACE: return CharKeyText(kBackspaceChar);
    case SDL_SCANCODE_TAB: return shift ? ScanKeyText(kScanShiftTab) : CharKeyText(kTabChar);
    case SDL_SCANCODE_UP: return ScanKeyText(kScanUp);
    case SDL_SCANCODE_DOWN: return ScanKeyText(kScanDown);
    case SDL_SCANCODE_LEFT: return ScanKeyText(kScanLeft);
    case SDL_SCANCODE_RIGHT: return ScanKeyText(kScanRight);
    case SDL_SCANCODE_HOME: return ScanKeyText(kScanHome);
    case SDL_SCANCODE_END: return ScanKeyText(kScanEnd);
    case SDL_SCANCODE_PAGEUP: return ScanKeyText(kScanPageUp);
    case SDL_SCANCODE_PAGEDOWN: return ScanKeyText(kScanPageDown);
    case SDL_SCANCODE_INSERT: return ScanKeyText(kScanInsert);
    case SDL_SCANCODE_DELETE: return ScanKeyText(kScanDelete);
    default: break;
  }
  if (key.scancode >= SDL_SCANCODE_F1 && key.scancode <= SDL_SCANCODE_F10) {
    // Relies on both sets of codes running without a gap from F1 to F10: F3 gives kScanF1 + 2.
    return ScanKeyText(kScanF1 + (key.scancode - SDL_SCANCODE_F1));
  }
  // With Num Lock off the keypad is the PC's cursor block; with it on, its digits arrive as
  // text.
  if (!num_lock) {
    switch (key.scancode) {
      case SDL_SCANCODE_KP_8: return ScanKeyText(kScanUp);
      case SDL_SCANCODE_KP_2: return ScanKeyText(kScanDown);
      case SDL_SCANCODE_KP_4: return ScanKeyText(kScanLeft);
      case SDL_SCANCODE_KP_6: return ScanKeyText(kScanRight);
      case SDL_SCANCODE_KP_7: return ScanKeyText(kScanHome);
      case SDL_SCANCODE_KP_1: return ScanKeyText(kScanEnd);
      case SDL_SCANCODE_KP_9: return ScanKeyText(kScanPageUp);
      case SDL_SCANCODE_KP_3: return ScanKeyText(kScanPageDown);
      case SDL_SCANCODE_KP_0: return ScanKeyText(kScanInsert);
      case SDL_SCANCODE_KP_PERIOD: return ScanKeyText(kScanDelete);
      case SDL_SCANCODE_KP_5: return ScanKeyText(kScanKeypad5);
      default: break;
    }
  }
  // Ctrl with a letter types no text here; on the PC it is the control code 1..26.
  if (ctrl && !alt && key.sym >= SDLK_a && key.sym <= SDLK_z) {
    // SDL's letter symbols are their lower-case ASCII codes, so Ctrl+C gives 99 - 97 + 1 = 3, with
    // or without Shift.
    return CharKeyText(static_cast<char>(key.sym - SDLK_a + 1));
  }
  // Nothing here makes KeyDown expect typed text, even for a key such as Shift that brings none.
  return std::nullopt;
}

std::vector<std::string> KeyTextsOfTyped(const char* utf8) {
  std::vector<std::string> keys;
  // If decoding gives no result, the text counts as empty and no key comes of it.
  const std::u32string text = DecodeUtf8(utf8, MalformedUtf8::kReplace).value_or(std::u32string());
  for (char32_t cp : text) {
    if (cp < 0x20 || cp == 0x7F) continue;
    keys.push_back(CharKeyText(Cp437OfCodePoint(cp)));
  }
  return keys;
}

void SdlKeyboard::KeyDown(const SDL_KeyboardEvent& e) {
  const int key = static_cast<int>(e.keysym.scancode);
  auto text = KeyTextOf(e.keysym);
  // Set at each press, even one with a text of its own, so that no note from an earlier key
  // survives.
  text_to_come_ = !text;
  text_repeats_ = e.repeat != 0;
  text_key_ = key;
  if (!text) return;
  // The scancode goes with the repeat because KeyUp releases by the same number.
  if (e.repeat) keys_.Repeat(std::move(*text), key);
  else keys_.Press(std::move(*text));
}

void SdlKeyboard::KeyUp(const SDL_KeyboardEvent& e) {
  keys_.Release(static_cast<int>(e.keysym.scancode));
}

void SdlKeyboard::Typed(const SDL_TextInputEvent& e) {
  // Text with no press before it (from an input method) is a press of its own.
  const bool repeat = text_to_come_ && text_repeats_;
  // Cleared once used: a second text event without a new press between counts as a press.
  text_to_come_ = false;
  for (std::string& k : KeyTextsOfTyped(e.text)) {
    if (repeat) keys_.Repeat(std::move(k), text_key_);
    else keys_.Press(std::move(k));
  }
}

}  // namespace quafflin
