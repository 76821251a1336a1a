#pragma once
// UTF-8 text as code points. What counts as UTF-8 is the same wherever text comes in: no
// overlong forms, no surrogates, nothing past U+10FFFF, no sequence cut short. What a malformed
// sequence does depends on who sent it: the window's typed text is the player's own keys, and
// each malformed sequence still counts as one key press (U+FFFD, decoding going on after it);
// a phone's message is the outside world's, and one that is not UTF-8 is refused whole.

#include <optional>
#include <string>
#include <string_view>

namespace quafflin {

inline constexpr char32_t kReplacementCodePoint = 0xFFFD;

enum class MalformedUtf8 {
  kReplace,  // each malformed sequence becomes one U+FFFD
  kRefuse,   // the whole text is refused
};

// The code points of `text`, or nothing when it is malformed and `malformed` refuses it.
// A malformed sequence ends at the first byte that cannot continue it (a lead byte and the
// continuation bytes that follow it, or one stray byte).
std::optional<std::u32string> DecodeUtf8(std::string_view text, MalformedUtf8 malformed);

}  // namespace quafflin
