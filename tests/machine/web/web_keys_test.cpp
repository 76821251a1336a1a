// The page's key presses as the program's key texts: the PC's control characters and scan
// codes for the named keys, code page 437 for typed characters, nothing for keys the PC does
// not pass on.
#include "machine/web/web_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "machine/window/sdl_keys.h"
#include "tests/support/case_names.h"

namespace quafflin {
namespace {

// Checks WebKeyText from two sides. A parameterized table runs it on one key press per case, and a
// second test walks the named keys and holds both WebKeyText and the window's KeyTextOf to one
// expected text. The two small helpers build those expected texts: one byte for a character or
// control code, or a zero byte followed by a scan code. The zero byte is built by count because a
// string made from the literal "\0" alone would end at once and be empty.
std::string Scan(int code) { return std::string(1, '\0') + static_cast<char>(code); }
// Taking an int lets a case pass 'a' as well as 0x82; the cast keeps the low byte, even where char
// is signed and the value turns negative.
std::string Char(int code) { return std::string(1, static_cast<char>(code)); }

struct WebKeyCase {
  // Also the source of the test's name through CamelCaseName, so two cases must not come out
  // alike: GoogleTest refuses duplicate names in a suite.
  const char* what;
  // Designated initializers have to follow the member order, here name, typed, shift, ctrl, alt;
  // members left out keep their defaults.
  WebKeyPress press;
  // std::nullopt means the key gives no text at all, which is not equal to an empty string.
  std::optional<std::string> want;
};

// GoogleTest finds this by the argument's type, so it has to stay in the struct's namespace; a
// failing case then prints its label rather than raw bytes.
std::ostream& operator<<(std::ostream& os, const WebKeyCase& c) { return os << c.what; }

class WebKeyTable : public ::testing::TestWithParam<WebKeyCase> {};

TEST_P(WebKeyTable, GivesThePcKeyText) {
  const WebKeyCase& c = GetParam();
  // Both presence and content count, and the length too: Scan(72) is two bytes and differs from
  // Char(72), the letter H.
  EXPECT_EQ(WebKeyText(c.press), c.want);
}

// Cases with a name test named keys; those with an empty name test the typed code point. Ctrl with
// a letter gives its place in the alphabet, so c gives 3 and Z gives 26. ArrowUpper guards against
// matching only the start of a name. 0x20AC and 0xD800 mark two different outcomes: a real
// character without a code page 437 byte becomes '?', while a surrogate gives nothing.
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

// Every named key the page and the window both take: the PC's own text for it (its scan codes
// as the PC's keyboard gives them, written out here), and the same from the window's keyboard,
// so that a key swapped in either table fails.
TEST(PageAndWindowKeys, EveryNamedKeyGivesThePcTextInBoth) {
  struct Case {
    const char* name;
    SDL_Scancode window_key;
    // A plain string, not an optional, since a key listed here must give a text on both sides.
    std::string pc;
  };
  // The function keys run on without a gap, F1 at 59 up to F10 at 59 + 9 = 68. F11 and F12 have no
  // row because the page gives no text for them.
  const Case cases[] = {
      {"Enter", SDL_SCANCODE_RETURN, Char(13)},  {"Escape", SDL_SCANCODE_ESCAPE, Char(27)},
      {"Backspace", SDL_SCANCODE_BACKSPACE, Char(8)}, {"Tab", SDL_SCANCODE_TAB, Char(9)},
      {"ArrowUp", SDL_SCANCODE_UP, Scan(72)},     {"ArrowDown", SDL_SCANCODE_DOWN, Scan(80)},
      {"ArrowLeft", SDL_SCANCODE_LEFT, Scan(75)}, {"ArrowRight", SDL_SCANCODE_RIGHT, Scan(77)},
      {"Home", SDL_SCANCODE_HOME, Scan(71)},      {"End", SDL_SCANCODE_END, Scan(79)},
      {"PageUp", SDL_SCANCODE_PAGEUP, Scan(73)},  {"PageDown", SDL_SCANCODE_PAGEDOWN, Scan(81)},
      {"Insert", SDL_SCANCODE_INSERT, Scan(82)},  {"Delete", SDL_SCANCODE_DELETE, Scan(83)},
      {"Clear", SDL_SCANCODE_KP_5, Scan(76)},     {"F1", SDL_SCANCODE_F1, Scan(59)},
      {"F2", SDL_SCANCODE_F2, Scan(60)},          {"F3", SDL_SCANCODE_F3, Scan(61)},
      {"F4", SDL_SCANCODE_F4, Scan(62)},          {"F5", SDL_SCANCODE_F5, Scan(63)},
      {"F6", SDL_SCANCODE_F6, Scan(64)},          {"F7", SDL_SCANCODE_F7, Scan(65)},
      {"F8", SDL_SCANCODE_F8, Scan(66)},          {"F9", SDL_SCANCODE_F9, Scan(67)},
      {"F10", SDL_SCANCODE_F10, Scan(68)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WebKeyText({.name = c.name}), c.pc) << "the page's " << c.name;
    // Zeroed so that no modifier is set and sym stays 0: the text has to come from the scancode
    // alone.
    SDL_Keysym key{};
    key.scancode = c.window_key;  // Num Lock off: the keypad is the cursor block
    EXPECT_EQ(KeyTextOf(key), c.pc) << "the window's " << c.name;
  }
}

}  // namespace
}  // namespace quafflin
