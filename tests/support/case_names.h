#pragma once
// Names for the cases of a parameterised test, made from the text a case already carries, so
// that CTest lists "Keys/WebKeyTable.GivesThePcKeyText/ShiftTabIsTheBackTabScanCode" rather than
// an index or the bytes of the case. Test names hold only letters, digits and underscores.

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

namespace quafflin {

// A phrase in CamelCase: "Shift+Tab is the back-tab scan code" -> "ShiftTabIsTheBackTabScanCode".
// Apostrophes join their word ("keypad's" -> "Keypads").
inline std::string CamelCaseName(std::string_view phrase) {
  std::string name;
  bool word_start = true;
  for (const char ch : phrase) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (ch == '\'') continue;
    if (!std::isalnum(c)) {
      word_start = true;
      continue;
    }
    name += word_start ? static_cast<char>(std::toupper(c)) : ch;
    word_start = false;
  }
  return name.empty() ? "Empty" : name;
}

// A short text whose every character counts (a music string, a command), each sign spelled:
// "C#8." -> "CSharp8Dot", "T C" -> "T_C", "" -> "Empty". Letter case is kept, since it can
// matter to what the text means. A text that starts with a digit starts "Text", so that
// "1" does not read as a case's index.
inline std::string SpelledName(std::string_view text) {
  std::string name =
      !text.empty() && std::isdigit(static_cast<unsigned char>(text.front())) ? "Text" : "";
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (std::isalnum(c)) {
      name += ch;
      continue;
    }
    switch (ch) {
      case ' ': name += "_"; break;
      case '#': name += "Sharp"; break;
      case '+': name += "Plus"; break;
      case '-': name += "Minus"; break;
      case '.': name += "Dot"; break;
      case ',': name += "Comma"; break;
      case ';': name += "Semicolon"; break;
      case '<': name += "Less"; break;
      case '>': name += "Greater"; break;
      default: {
        char hex[8];
        std::snprintf(hex, sizeof hex, "x%02X", c);
        name += hex;
      }
    }
  }
  return name.empty() ? "Empty" : name;
}

}  // namespace quafflin
