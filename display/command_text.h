#pragma once
// What the drawing-command strings and the music strings read alike: blanks (space, tab)
// skipped everywhere, even between the digits of a number; letters of either case; and
// numbers of an optional sign and at most four digits, a fifth only as the very last
// character of the text, with a semicolon right after them dropped.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quafflin {

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }
constexpr bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

enum class NumberRead {
  kNumber,     // a number was read
  kNone,       // neither sign nor digit follows; only blanks were passed
  kMalformed,  // a sign without digits, or too many digits (reading stops at the extra one)
};

// A position in a command text, for the two string languages to read from.
class CommandText {
 public:
  explicit CommandText(std::string_view text) : text_(text) {}

 protected:
  void SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }
  // Whether only blanks are left (they are passed).
  bool AtEnd() {
    SkipBlanks();
    return pos_ >= text_.size();
  }
  NumberRead ReadNumber(int32_t& value);

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace quafflin
