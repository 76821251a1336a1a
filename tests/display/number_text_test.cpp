/*
 * Checks the exact text NumberText gives for integers, including that no blank follows the digits.
 */
#include "display/number_text.h"

#include <gtest/gtest.h>

namespace quafflin {
namespace {

TEST(NumberTextTest, BlankBeforeNonNegativeMinusBeforeNegative) {
  // Zero takes the blank too; the last two are the signed 16-bit limits.
  const struct {
    int v;
    const char* text;
  } cases[] = {{0, " 0"}, {7, " 7"}, {480, " 480"}, {-5, "-5"}, {-32768, "-32768"}, {32767, " 32767"}};
  for (const auto& c : cases) EXPECT_EQ(NumberText(c.v), c.text) << c.v;
}

}  // namespace
}  // namespace quafflin
