/*
 * Reads one number with an optional sign, telling an absent number from a broken one so that a
 * caller can treat them differently.
 */
#include "display/command_text.h"

namespace quafflin {

namespace {
constexpr int kMaxDigits = 4;
}

NumberRead CommandText::ReadNumber(int32_t& value) {
  SkipBlanks();
  bool negative = false;
  bool signed_number = false;
  if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) {
    negative = text_[pos_] == '-';
    signed_number = true;
    ++pos_;
  }
  int digits = 0;
  int32_t v = 0;
  while (!AtEnd() && IsDigit(text_[pos_])) {
    // "12345" is read at the very end of the text, but with a blank after it the fifth digit is
    // malformed.
    ++digits;
    // One digit more than the limit gets through only as the very last character.
    if (digits > kMaxDigits && (digits > kMaxDigits + 1 || pos_ + 1 != text_.size())) {
      return NumberRead::kMalformed;
    }
    v = v * 10 + (text_[pos_] - '0');
    ++pos_;
  }
  if (digits == 0) return signed_number ? NumberRead::kMalformed : NumberRead::kNone;
  if (!AtEnd() && text_[pos_] == ';') ++pos_;
  // The caller's value is written only on success.
  value = negative ? -v : v;
  return NumberRead::kNumber;
}

}  // namespace quafflin
