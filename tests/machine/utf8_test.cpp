/*
 * Decodes each row's bytes twice, once replacing malformed sequences and once refusing them, so
 * both modes are held to the same idea of what is malformed. The rows sit on the edges of the
 * encoding: least and last code points, overlong forms, surrogates and sequences cut short.
 */
#include "machine/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace quafflin {
namespace {

constexpr char32_t kBad = kReplacementCodePoint;

struct Utf8Case {
  const char* name;
  // Carries its own length, so a row may hold a zero byte: "a\0b" given with length 3 keeps its b.
  std::string text;
  std::u32string replaced;  // decoded with each malformed sequence replaced
  bool valid;               // whether it is UTF-8 (and so not refused)
};

class Utf8Decode : public testing::TestWithParam<Utf8Case> {};

// Worked out by hand from the encoding, not from the decoder.
TEST_P(Utf8Decode, ReplacesOrRefusesTheSameSequences) {
  const Utf8Case& c = GetParam();
  const std::optional<std::u32string> replaced = DecodeUtf8(c.text, MalformedUtf8::kReplace);
  // Replacing must succeed even on malformed text, and the dereference below needs a value.
  ASSERT_TRUE(replaced.has_value());
  EXPECT_EQ(*replaced, c.replaced);
  const std::optional<std::u32string> refused = DecodeUtf8(c.text, MalformedUtf8::kRefuse);
  EXPECT_EQ(refused.has_value(), c.valid);
  // A valid row that was refused has already failed above; this keeps it from dereferencing an
  // empty optional.
  if (c.valid && refused) {
    EXPECT_EQ(*refused, c.replaced);
  }
}

// A replacement may stand for several bytes: F0 8F BF BF gives one, but F8 88 80 80 80 gives five,
// as F8 leads no sequence. Literals are split before a hex digit, which the \x escape would
// otherwise swallow.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Decode,
    testing::Values(
        Utf8Case{"Empty", "", U"", true},
        Utf8Case{"Ascii", "aZ~", U"aZ~", true},
        Utf8Case{"NulIsACharacter", std::string("a\0b", 3), {U'a', 0, U'b'}, true},
        Utf8Case{"TwoBytes", "\xC3\xA9", U"\u00E9", true},
        Utf8Case{"ThreeBytes", "\xE2\x95\x90", U"\u2550", true},
        Utf8Case{"FourBytes", "\xF0\x9F\x8D\xBA", U"\U0001F37A", true},
        Utf8Case{"LastCodePoint", "\xF4\x8F\xBF\xBF", U"\U0010FFFF", true},
        Utf8Case{"LeastOfEachLength", "\x7F\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80",
                 U"\u007F\u0080\u0800\U00010000", true},
        Utf8Case{"PastTheLastCodePoint", "\xF4\x90\x80\x80" "a", {kBad, U'a'}, false},
        Utf8Case{"OverlongSlash", "\xC0\xAF" "a", {kBad, U'a'}, false},
        Utf8Case{"OverlongThreeBytes", "\xE0\x80\xAF", {kBad}, false},
        Utf8Case{"OverlongFourBytes", "\xF0\x8F\xBF\xBF", {kBad}, false},
        Utf8Case{"FirstSurrogate", "\xED\xA0\x80", {kBad}, false},
        Utf8Case{"LastSurrogate", "\xED\xBF\xBF", {kBad}, false},
        Utf8Case{"BeforeTheSurrogates", "\xED\x9F\xBF", U"\uD7FF", true},
        Utf8Case{"StrayContinuation", "\x80" "b", {kBad, U'b'}, false},
        Utf8Case{"NoSuchLeadByte", "\xF8\x88\x80\x80\x80", {kBad, kBad, kBad, kBad, kBad}, false},
        Utf8Case{"LeadThenAscii", "\xC3" "a", {kBad, U'a'}, false},
        Utf8Case{"CutAfterTwoOfThree", "\xE2\x96" "x", {kBad, U'x'}, false},
        Utf8Case{"CutAtTheEnd", "ok\xF0\x9F\x8D", {U'o', U'k', kBad}, false},
        Utf8Case{"TwoLeadsInARow", "\xC3\xC3\xA9", {kBad, U'\u00E9'}, false}),
    [](const testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quafflin
