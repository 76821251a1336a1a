// The page's key presses as the program's key texts: the PC's control characters and scan
// codes for the named keys, code page 437 for typed characters, nothing for keys the PC does
// not pass on.
#include "machine/web_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "tests/support/case_names.h"

namespace quafflin {
namespace {

// A two-character text: a NUL byte, then the scan code, so Scan(72) holds the bytes 0 and 72. The
// NUL comes from the count-and-character constructor because a literal starting with "\0" would
// convert to an empty string.
std::string Scan(int code) { return std::string(1, '\0') + static_cast<char>(code); }
// The cast keeps codes above 127 to one byte, so Char(0x82) is a single code page 437 character
// and not its UTF-8 form.
std::string Char(int code) { return std::string(1, static_cast<char>(code)); }

// One row of the table. The description serves both as the failure message's label and as the
// source of the test's name.
struct WebKeyCase {
  const char* what;
  WebKeyPress press;
  // No value means that the press gives no text at all, which compares unequal to an empty text.
  std::optional<std::string> want;
};

// GoogleTest prints a failing parameter through this operator, which it finds because it shares
// the struct's namespace. Without it the report would show the struct's raw bytes.
std::ostream& operator<<(std::ostream& os, const WebKeyCase& c) { return os << c.what; }

class WebKeyTable : public ::testing::TestWithParam<WebKeyCase> {};

TEST_P(WebKeyTable, GivesThePcKeyText) {
  const WebKeyCase& c = GetParam();
  EXPECT_EQ(WebKeyText(c.press), c.want);
}

// A named key fills in the name and leaves the typed character out; a typed character comes with
// an empty name. Designated initializers must keep the order in which the fields are declared.
// Expected control codes are the letter's place in the alphabet whatever its case: 'c' is 0x63,
// whose low five bits are 3, and 'Z' is 0x5A, giving 26. The function keys run on from F1 at 59,
// so F5 is 63 and F10 is 68. Descriptions must stay distinct after CamelCaseName, as GoogleTest
// rejects duplicate test names.
INSTANTIATE_TEST_SUITE_P(
    Keys, WebKeyTable,
    ::testing::Values(
        WebKeyCase{"Enter", {.name = "Enter"}, Char(13)},
        WebKeyCase{"Escape", {.name = "Escape"}, Char(27)},
        WebKeyCase{"Backspace", {.name = "Backspace"}, Char(8)},
        WebKeyCase{"Tab", {.name = "Tab"}, Char(9)},
        WebKeyCase{"Shift+Tab is the back-tab scan code", {.name = "Tab", .shift = true}, Scan(15)},
        WebKeyCase{"up", {.name = "ArrowUp"}, Scan(72)},
        WebKeyCase{"down", {.name = "ArrowDown"}, Scan(80)},
        WebKeyCase{"left", {.name = "ArrowLeft"}, Scan(75)},
        WebKeyCase{"right", {.name = "ArrowRight"}, Scan(77)},
        WebKeyCase{"Home", {.name = "Home"}, Scan(71)},
        WebKeyCase{"End", {.name = "End"}, Scan(79)},
        WebKeyCase{"PageUp", {.name = "PageUp"}, Scan(73)},
        WebKeyCase{"PageDown", {.name = "PageDown"}, Scan(81)},
        WebKeyCase{"Insert", {.name = "Insert"}, Scan(82)},
        WebKeyCase{"Delete", {.name = "Delete"}, Scan(83)},
        WebKeyCase{"the keypad's 5 with Num Lock off", {.name = "Clear"}, Scan(76)},
        WebKeyCase{"F1", {.name = "F1"}, Scan(59)},
        WebKeyCase{"F5", {.name = "F5"}, Scan(63)},
        WebKeyCase{"F10", {.name = "F10"}, Scan(68)},
        WebKeyCase{"F11 is not the PC's", {.name = "F11"}, std::nullopt},
        WebKeyCase{"F12 is not the PC's", {.name = "F12"}, std::nullopt},
        WebKeyCase{"Shift alone", {.name = "Shift", .shift = true}, std::nullopt},
        WebKeyCase{"a dead key", {.name = "Dead"}, std::nullopt},
        WebKeyCase{"a name that only starts like one", {.name = "ArrowUpper"}, std::nullopt},
        WebKeyCase{"a letter", {.name = "", .typed = 'a'}, Char('a')},
        WebKeyCase{"a capital", {.name = "", .typed = 'Q', .shift = true}, Char('Q')},
        WebKeyCase{"space", {.name = "", .typed = ' '}, Char(' ')},
        WebKeyCase{"a digit", {.name = "", .typed = '7'}, Char('7')},
        WebKeyCase{"Ctrl+C is the control code 3", {.name = "", .typed = 'c', .ctrl = true}, Char(3)},
        WebKeyCase{"Ctrl+Shift+Z is the control code 26", {.name = "", .typed = 'Z', .shift = true, .ctrl = true}, Char(26)},
        WebKeyCase{"Ctrl with a digit gives nothing", {.name = "", .typed = '1', .ctrl = true}, std::nullopt},
        WebKeyCase{"AltGr (Ctrl+Alt) types its character", {.name = "", .typed = '@', .ctrl = true, .alt = true}, Char('@')},
        WebKeyCase{"an accented letter in code page 437", {.name = "", .typed = 0x00E9}, Char(0x82)},
        WebKeyCase{"the pound sign", {.name = "", .typed = 0x00A3}, Char(0x9C)},
        WebKeyCase{"a character outside code page 437", {.name = "", .typed = 0x20AC}, Char('?')},
        WebKeyCase{"a character beyond the basic plane", {.name = "", .typed = 0x1F37A}, Char('?')},
        WebKeyCase{"a lone surrogate is no character", {.name = "", .typed = 0xD800}, std::nullopt},
        WebKeyCase{"a control character typed", {.name = "", .typed = 0x7F}, std::nullopt},
        WebKeyCase{"nothing typed", {.name = ""}, std::nullopt}),
    [](const ::testing::TestParamInfo<WebKeyCase>& info) { return CamelCaseName(info.param.what); });

}  // namespace
}  // namespace quafflin
