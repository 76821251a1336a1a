/*
 * Turns a browser key press into the bytes the program reads: one character byte, or a zero byte
 * followed by a scan code. A key with a name is settled by its name alone; only a nameless press
 * is judged by its typed code point and its modifiers. An empty result means the program does not
 * take the key.
 */
#include "machine/web_keys.h"

#include <array>
#include <utility>

#include "machine/code_page_437.h"
#include "machine/key_codes.h"

namespace quafflin {
namespace {

std::string CharKey(char c) { return std::string(1, c); }
// The zero byte is built by count because a "\0" literal would convert to an empty string, leaving
// the scan code alone to pass for a character.
std::string ScanKey(int scan_code) { return std::string(1, '\0') + static_cast<char>(scan_code); }

// The named keys that reach the program as a scan code.
constexpr std::array<std::pair<std::string_view, int>, 21> kScanKeys{{
    {"ArrowUp", kScanUp},       {"ArrowDown", kScanDown},     {"ArrowLeft", kScanLeft},
    {"ArrowRight", kScanRight}, {"Home", kScanHome},          {"End", kScanEnd},
    {"PageUp", kScanPageUp},    {"PageDown", kScanPageDown},  {"Insert", kScanInsert},
    {"Delete", kScanDelete},    {"Clear", kScanKeypad5},      {"F1", kScanF1},
    {"F2", kScanF1 + 1},        {"F3", kScanF1 + 2},          {"F4", kScanF1 + 3},
    {"F5", kScanF1 + 4},        {"F6", kScanF1 + 5},          {"F7", kScanF1 + 6},
    {"F8", kScanF1 + 7},        {"F9", kScanF1 + 8},          {"F10", kScanF10},
}};

char Cp437Of(char32_t cp) {
  if (cp < 0x80) return static_cast<char>(cp);
  for (int i = 0; i < 128; ++i) {
    // The table covers bytes 0x80 to 0xFF, so a match at index 1 gives 0x81.
    if (kCp437High[i] == cp) return static_cast<char>(0x80 + i);
  }
  return '?';
}

}  // namespace

std::optional<std::string> WebKeyText(const WebKeyPress& press) {
  const std::string_view name = press.name;
  if (!name.empty()) {
    if (name == "Enter") return CharKey(13);
    if (name == "Escape") return CharKey(27);
    if (name == "Backspace") return CharKey(8);
    if (name == "Tab") return press.shift ? ScanKey(kScanShiftTab) : CharKey(9);
    for (const auto& [key_name, scan] : kScanKeys) {
      if (key_name == name) return ScanKey(scan);
    }
    return std::nullopt;
  }
  const char32_t cp = press.typed;
  if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return std::nullopt;
  // Ctrl with a letter is the control code 1..26 on the PC; with Alt as well it is AltGr,
  // which types the character itself.
  if (press.ctrl && !press.alt) {
    // Both cases give the same code: 'c' and 'C' each become 3.
    if (cp >= 'a' && cp <= 'z') return CharKey(static_cast<char>(cp - 'a' + 1));
    if (cp >= 'A' && cp <= 'Z') return CharKey(static_cast<char>(cp - 'A' + 1));
    return std::nullopt;
  }
  if (cp < 0x20 || cp == 0x7F) return std::nullopt;
  return CharKey(Cp437Of(cp));
}

}  // namespace quafflin
