// How the trace quotes a text: printable ASCII as it is but for the quote and the backslash,
// every other byte as \xNN.
#include <gtest/gtest.h>

#include <string>

#include "display/trace.h"

namespace quafflin {
namespace {

TEST(TraceQuotingTest, PrintableAsciiAsItIsOtherBytesInHex) {
  const struct {
    std::string text;
    const char* quoted;
  } cases[] = {
      {"", "\"\""},
      {"PRESS ESC", "\"PRESS ESC\""},
      {" ~", "\" ~\""},  // both ends of printable ASCII
      {"\x1f", "\"\\x1F\""},
      {"\x7f", "\"\\x7F\""},
      {"\xff\x80", "\"\\xFF\\x80\""},
      {std::string("\0H", 2), "\"\\x00H\""},  // an arrow key's text
      {"\x1b", "\"\\x1B\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\b", "\"a\\\\b\""},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteText(c.text), c.quoted) << c.quoted;
}

TEST(TraceQuotingTest, EveryByteOutsidePrintableAsciiHasItsOwnEscape) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    EXPECT_EQ(IsPrintableAscii(byte), b >= 0x20 && b <= 0x7E) << b;
    const std::string escape = ByteEscape(byte);
    constexpr const char* kDigits = "0123456789ABCDEF";
    EXPECT_EQ(escape, std::string("\\x") + kDigits[b >> 4] + kDigits[b & 15]) << b;
  }
}

}  // namespace
}  // namespace quafflin
