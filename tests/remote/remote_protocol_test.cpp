/*
 * Gives ParseRemoteMessage one text at a time and checks whether it is accepted or which refusal
 * comes back. A table of named cases drives one parameterised test, and a second test carries
 * parsed key messages on into RemoteKeyText to check the bytes that come out. The cases share no
 * state, so a row can be added or removed alone.
 */
#include "remote/remote_protocol.h"

#include <gtest/gtest.h>

#include <string>

namespace quafflin {
namespace {

// The name becomes the last part of the test's name, so it must be unique in the table and hold
// only letters, digits and underscores.
struct ParseCase {
  const char* name;
  // A std::string and not a char pointer, because one case has a zero byte in the middle.
  std::string text;
  bool accepted;
  RemoteRefusal refusal;  // when refused
};

class RemoteMessageParse : public testing::TestWithParam<ParseCase> {};

TEST_P(RemoteMessageParse, AcceptsOnlyWellFormedMessages) {
  const ParseCase& c = GetParam();
  const ParsedRemoteMessage parsed = ParseRemoteMessage(c.text);
  EXPECT_EQ(parsed.message.has_value(), c.accepted);
  // An accepted row leaves its refusal as {}, which is not compared.
  if (!c.accepted) {
    EXPECT_EQ(parsed.refusal, c.refusal) << RemoteRefusalName(parsed.refusal);
  }
}

// The shape a token must have: 32 lowercase hex digits. Three characters, or 32 capitals, are
// refused.
const std::string kToken(32, 'a');
// The length limit counts the whole message: "key " and 252 letters make 256 bytes, which get as
// far as the key's name, while 257 are kTooLong. The name limit does not count bytes: the accented
// name takes 18 and passes, but 17 plain letters are refused. A complete UTF-8 sequence is judged
// as a key name, so E2 96 B2 gives kUnknownKey, while the cut E2 96 gives kNotUtf8.
INSTANTIATE_TEST_SUITE_P(
    Table, RemoteMessageParse,
    testing::Values(
        ParseCase{"KeyUp", "key up", true, {}},
        ParseCase{"KeyAny", "key any", true, {}},
        ParseCase{"KeyEsc", "key esc", true, {}},
        ParseCase{"UnknownKey", "key f1", false, RemoteRefusal::kUnknownKey},
        ParseCase{"KeyCaseMatters", "key UP", false, RemoteRefusal::kUnknownKey},
        ParseCase{"KeyWithoutName", "key", false, RemoteRefusal::kMalformed},
        ParseCase{"KeyTrailingSpace", "key up ", false, RemoteRefusal::kMalformed},
        ParseCase{"KeyDoubleSpace", "key  up", false, RemoteRefusal::kMalformed},
        ParseCase{"Join", "join 0427", true, {}},
        ParseCase{"JoinThreeDigits", "join 123", false, RemoteRefusal::kMalformed},
        ParseCase{"JoinLetters", "join 12a4", false, RemoteRefusal::kMalformed},
        ParseCase{"Resume", "resume " + kToken, true, {}},
        ParseCase{"ResumeShortToken", "resume abc", false, RemoteRefusal::kMalformed},
        ParseCase{"ResumeUpperHex", "resume " + std::string(32, 'A'), false, RemoteRefusal::kMalformed},
        ParseCase{"Player1", "player 1", true, {}},
        ParseCase{"Player16", "player 16", true, {}},
        ParseCase{"Player0", "player 0", false, RemoteRefusal::kMalformed},
        ParseCase{"Player17", "player 17", false, RemoteRefusal::kMalformed},
        ParseCase{"PlayerLeadingZero", "player 07", false, RemoteRefusal::kMalformed},
        ParseCase{"HoldAnArrow", "hold left", true, {}},
        ParseCase{"ReleaseAnArrow", "release left", true, {}},
        ParseCase{"HoldEnterDoesNotRepeat", "hold enter", false, RemoteRefusal::kUnknownKey},
        ParseCase{"Horse1", "horse 1", true, {}},
        ParseCase{"Horse4", "horse 4", true, {}},
        ParseCase{"Horse5", "horse 5", false, RemoteRefusal::kMalformed},
        ParseCase{"Horse0", "horse 0", false, RemoteRefusal::kMalformed},
        ParseCase{"NameWithSpaces", "name Ann Marie", true, {}},
        ParseCase{"NameSixteenChars", "name Zoë Ångström-Ba", true, {}},
        ParseCase{"NameSeventeenChars", "name ABCDEFGHIJKLMNOPQ", false, RemoteRefusal::kMalformed},
        ParseCase{"NameEmpty", "name ", false, RemoteRefusal::kMalformed},
        ParseCase{"NameTrailingSpace", "name Ann ", false, RemoteRefusal::kMalformed},
        ParseCase{"NameTwoSpaces", "name Ann  B", false, RemoteRefusal::kMalformed},
        ParseCase{"NameTab", "name Ann\tB", false, RemoteRefusal::kMalformed},
        ParseCase{"NameNewline", "name Ann\nB", false, RemoteRefusal::kMalformed},
        ParseCase{"NameC1Control", "name Ann\xC2\x85", false, RemoteRefusal::kMalformed},
        ParseCase{"NameNotUtf8", "name \xFF", false, RemoteRefusal::kNotUtf8},
        ParseCase{"UnknownWord", "shout hello", false, RemoteRefusal::kMalformed},
        ParseCase{"Empty", "", false, RemoteRefusal::kMalformed},
        ParseCase{"NulInside", std::string("key\0up", 6), false, RemoteRefusal::kMalformed},
        ParseCase{"Longest", "key " + std::string(252, 'x'), false, RemoteRefusal::kUnknownKey},
        ParseCase{"OneByteTooLong", "key " + std::string(253, 'x'), false, RemoteRefusal::kTooLong},
        ParseCase{"LoneContinuationByte", "key \x80", false, RemoteRefusal::kNotUtf8},
        ParseCase{"OverlongSlash", "key \xC0\xAF", false, RemoteRefusal::kNotUtf8},
        ParseCase{"Surrogate", "key \xED\xA0\x80", false, RemoteRefusal::kNotUtf8},
        ParseCase{"CutSequence", "key \xE2\x96", false, RemoteRefusal::kNotUtf8},
        ParseCase{"ValidUtf8ButUnknown", "key \xE2\x96\xB2", false, RemoteRefusal::kUnknownKey}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(RemoteKeys, GiveTheKeyboardsKeyTexts) {
  // The message is dereferenced unchecked, and std::get throws for another kind, so pass only
  // texts that parse as a key.
  const auto key = [](const char* text) {
    const auto parsed = ParseRemoteMessage(text);
    return RemoteKeyText(std::get<KeyMessage>(*parsed.message).key);
  };
  // An arrow is two bytes, the first of them zero, so the length is given; without it the string
  // would end at the zero and be empty.
  EXPECT_EQ(key("key up"), std::string("\0H", 2));
  EXPECT_EQ(key("key down"), std::string("\0P", 2));
  EXPECT_EQ(key("key left"), std::string("\0K", 2));
  EXPECT_EQ(key("key right"), std::string("\0M", 2));
  EXPECT_EQ(key("key enter"), "\r");
  EXPECT_EQ(key("key esc"), "\x1b");
  EXPECT_EQ(key("key any"), " ");
}

}  // namespace
}  // namespace quafflin
