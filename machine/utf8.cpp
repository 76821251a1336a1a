#include "machine/utf8.h"

#include <cstddef>
#include <cstdint>

namespace quafflin {
namespace {

struct Decoded {
  char32_t code_point = kReplacementCodePoint;
  size_t bytes = 1;
  bool valid = false;
};

// The sequence that starts at `at`.
Decoded DecodeOne(std::string_view text, size_t at) {
  const auto lead = static_cast<uint8_t>(text[at]);
  if (lead < 0x80) return {lead, 1, true};
  size_t length = 0;
  char32_t cp = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return {};  // a stray continuation byte, or no lead byte of UTF-8 at all
  }
  for (size_t k = 1; k < length; ++k) {
    if (at + k >= text.size()) return {kReplacementCodePoint, k, false};
    const auto next = static_cast<uint8_t>(text[at + k]);
    if ((next & 0xC0) != 0x80) return {kReplacementCodePoint, k, false};
    cp = (cp << 6) | (next & 0x3F);
  }
  // The shortest form only, and only the code points that are characters' own.
  static constexpr char32_t kLeastOfLength[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeastOfLength[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return {kReplacementCodePoint, length, false};
  }
  return {cp, length, true};
}

}  // namespace

std::optional<std::u32string> DecodeUtf8(std::string_view text, MalformedUtf8 malformed) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const Decoded d = DecodeOne(text, at);
    if (!d.valid && malformed == MalformedUtf8::kRefuse) return std::nullopt;
    out.push_back(d.code_point);
    at += d.bytes;
  }
  return out;
}

}  // namespace quafflin
