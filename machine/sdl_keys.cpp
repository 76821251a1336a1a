#include "machine/sdl_keys.h"

#include "machine/code_page_437.h"
#include "machine/key_codes.h"

namespace quafflin {
namespace {

// The PC character for a typed code point. One outside the PC's set still counts as a key
// press, so it arrives as '?' rather than not at all.
char Cp437Of(char32_t cp) {
  if (cp < 0x80) return static_cast<char>(cp);
  for (int i = 0; i < 128; ++i) {
    if (kCp437High[i] == cp) return static_cast<char>(0x80 + i);
  }
  return '?';
}

// Decodes UTF-8 leniently: a malformed sequence becomes U+FFFD and decoding goes on after it.
std::vector<char32_t> CodePoints(const char* text) {
  std::vector<char32_t> out;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  while (*s) {
    const unsigned char b = *s;
    // The lead byte gives the number of bytes to follow, -1 when it cannot start a sequence. For
    // C3 A9, one follows, and (3 << 6) | 0x29 gives U+00E9.
    const int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
    char32_t cp = extra == 0 ? b : extra == 1 ? b & 0x1F : extra == 2 ? b & 0x0F : b & 0x07;
    int used = 1;
    for (int i = 1; i <= extra; ++i) {
      // The terminating zero fails this test too, so a sequence cut short does not read past the
      // end of the text.
      if ((s[i] & 0xC0) != 0x80) {
        cp = 0xFFFD;
        break;
      }
      cp = (cp << 6) | (s[i] & 0x3F);
      // Counts just the bytes that belonged: E2 82 41 gives one U+FFFD, and then 41 is decoded as
      // a character of its own.
      used = i + 1;
    }
    if (extra < 0) cp = 0xFFFD;
    out.push_back(cp);
    s += used;
  }
  return out;
}

std::string CharKey(char c) { return std::string(1, c); }
std::string ScanKey(int scan_code) {
  return std::string(1, '\0') + static_cast<char>(scan_code);
}

}  // namespace

std::optional<std::string> KeyTextOf(const SDL_Keysym& key) {
  const bool shift = key.mod & KMOD_SHIFT;
  const bool ctrl = key.mod & KMOD_CTRL;
  const bool alt = key.mod & KMOD_ALT;
  const bool num_lock = key.mod & KMOD_NUM;
  switch (key.scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return CharKey(13);
    case SDL_SCANCODE_ESCAPE: return CharKey(27);
    case SDL_SCANCODE_BACKSPACE: return CharKey(8);
    case SDL_SCANCODE_TAB: return shift ? ScanKey(kScanShiftTab) : CharKey(9);
    case SDL_SCANCODE_UP: return ScanKey(kScanUp);
    case SDL_SCANCODE_DOWN: return ScanKey(kScanDown);
    case SDL_SCANCODE_LEFT: return ScanKey(kScanLeft);
    case SDL_SCANCODE_RIGHT: return ScanKey(kScanRight);
    case SDL_SCANCODE_HOME: return ScanKey(kScanHome);
    case SDL_SCANCODE_END: return ScanKey(kScanEnd);
    case SDL_SCANCODE_PAGEUP: return ScanKey(kScanPageUp);
    case SDL_SCANCODE_PAGEDOWN: return ScanKey(kScanPageDown);
    case SDL_SCANCODE_INSERT: return ScanKey(kScanInsert);
    case SDL_SCANCODE_DELETE: return ScanKey(kScanDelete);
    default: break;
  }
  if (key.scancode >= SDL_SCANCODE_F1 && key.scancode <= SDL_SCANCODE_F10) {
    return ScanKey(kScanF1 + (key.scancode - SDL_SCANCODE_F1));
  }
  // With Num Lock off the keypad is the PC's cursor block; with it on, its digits arrive as
  // text.
  if (!num_lock) {
    switch (key.scancode) {
      case SDL_SCANCODE_KP_8: return ScanKey(kScanUp);
      case SDL_SCANCODE_KP_2: return ScanKey(kScanDown);
      case SDL_SCANCODE_KP_4: return ScanKey(kScanLeft);
      case SDL_SCANCODE_KP_6: return ScanKey(kScanRight);
      case SDL_SCANCODE_KP_7: return ScanKey(kScanHome);
      case SDL_SCANCODE_KP_1: return ScanKey(kScanEnd);
      case SDL_SCANCODE_KP_9: return ScanKey(kScanPageUp);
      case SDL_SCANCODE_KP_3: return ScanKey(kScanPageDown);
      case SDL_SCANCODE_KP_0: return ScanKey(kScanInsert);
      case SDL_SCANCODE_KP_PERIOD: return ScanKey(kScanDelete);
      case SDL_SCANCODE_KP_5: return ScanKey(kScanKeypad5);
      default: break;
    }
  }
  // Ctrl with a letter types no text here; on the PC it is the control code 1..26.
  if (ctrl && !alt && key.sym >= SDLK_a && key.sym <= SDLK_z) {
    return CharKey(static_cast<char>(key.sym - SDLK_a + 1));
  }
  return std::nullopt;
}

std::vector<std::string> KeyTextsOfTyped(const char* utf8) {
  std::vector<std::string> keys;
  for (char32_t cp : CodePoints(utf8)) {
    if (cp < 0x20 || cp == 0x7F) continue;
    keys.push_back(CharKey(Cp437Of(cp)));
  }
  return keys;
}

}  // namespace quafflin
