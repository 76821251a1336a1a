#include "machine/web/web_keys.h"

#include <array>
#include <utility>

#include "machine/code_page_437.h"
#include "machine/key_codes.h"

namespace quafflin {
namespace {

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

}  // namespace

std::optional<std::string> WebKeyText(const WebKeyPress& press) {
  const std::string_view name = press.name;
  if (!name.empty()) {
    if (name == "Enter") return CharKeyText(kEnterChar);
    if (name == "Escape") return CharKeyText(kEscapeChar);
    if (name == "Backspace") return CharKeyText(kBackspaceChar);
    if (name == "Tab") return press.shift ? ScanKeyText(kScanShiftTab) : CharKeyText(kTabChar);
    for (const auto& [key_name, scan] : kScanKeys) {
      if (key_name == name) return ScanKeyText(scan);
    }
    return std::nullopt;
  }
  const char32_t cp = press.typed;
  if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return std::nullopt;
  // Ctrl with a letter is the control code 1..26 on the PC; with Alt as well it is AltGr,
  // which types the character itself.
  if (press.ctrl && !press.alt) {
    if (cp >= 'a' && cp <= 'z') return CharKeyText(static_cast<char>(cp - 'a' + 1));
    if (cp >= 'A' && cp <= 'Z') return CharKeyText(static_cast<char>(cp - 'A' + 1));
    return std::nullopt;
  }
  if (cp < 0x20 || cp == 0x7F) return std::nullopt;
  return CharKeyText(Cp437OfCodePoint(cp));
}

}  // namespace quafflin
