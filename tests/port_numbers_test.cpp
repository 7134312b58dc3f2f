// The one reader of bounded whole numbers: exactly the digits of a number
// within its bounds, a sign only where the bounds allow one.
#include <gtest/gtest.h>

#include <cstdint>

#include "port/numbers.h"

namespace {

TEST(ReadNumberTest, TakesOnlyThePlainDigitsOfANumberWithinItsBounds) {
  struct Case {
    const char* Text;
    int64_t Low, High;
    bool Taken;
    int64_t Value;
  };
  const Case cases[] = {
      {"0", 0, 10, true, 0},
      {"10", 0, 10, true, 10},
      {"007", 0, 10, true, 7},
      {"11", 0, 10, false, 0},
      {"-1", 0, 10, false, 0},
      {"-0", 0, 10, false, 0},  // no sign where none is allowed, not even on 0
      {"-32768", -32768, 32767, true, -32768},
      {"-32769", -32768, 32767, false, 0},
      {"-", -5, 5, false, 0},
      {"+5", 0, 10, false, 0},
      {" 5", 0, 10, false, 0},
      {"5 ", 0, 10, false, 0},
      {"5x", 0, 10, false, 0},
      {"0x5", 0, 10, false, 0},
      {"", 0, 10, false, 0},
      {"9223372036854775807", 0, INT64_MAX, true, INT64_MAX},
      {"9223372036854775808", 0, INT64_MAX, false, 0},
      {"-9223372036854775808", INT64_MIN, 0, true, INT64_MIN},
      {"99999999999999999999999", 0, INT64_MAX, false, 0},
  };
  for (const Case& c : cases) {
    int64_t value = 42;
    EXPECT_EQ(ReadNumber(c.Text, c.Low, c.High, value), c.Taken) << '"' << c.Text << '"';
    // A refused text leaves the value as it was.
    EXPECT_EQ(value, c.Taken ? c.Value : 42) << '"' << c.Text << '"';
  }
}

TEST(ReadNumberTest, TheIntFormKeepsToItsBounds) {
  int value = -7;
  EXPECT_TRUE(ReadNumber("100", 0, 100, value));
  EXPECT_EQ(value, 100);
  EXPECT_FALSE(ReadNumber("4294967296", 0, 100, value));  // 2^32 does not wrap to 0
  EXPECT_EQ(value, 100);
  EXPECT_TRUE(ReadNumber("-2147483648", INT32_MIN, INT32_MAX, value));
  EXPECT_EQ(value, INT32_MIN);
}

}  // namespace
