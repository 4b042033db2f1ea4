// Fixed-column writers: exact strings, overflow included.
#include "lib/fixed_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace {

// The sign counts towards the width: -10 needs three columns and fills a field of two with
// asterisks, while 123 fits three exactly.
TEST(FixedFormat, IntegerField) {
  EXPECT_EQ(zt::format_i(5, 3), "  5");
  EXPECT_EQ(zt::format_i(-42, 4), " -42");
  EXPECT_EQ(zt::format_i(123, 3), "123");
  EXPECT_EQ(zt::format_i(1234, 3), "***");
  EXPECT_EQ(zt::format_i(-10, 2), "**");
  EXPECT_EQ(zt::format_i(0, 1), "0");
}

TEST(FixedFormat, FixedPointField) {
  struct Case { double v; int w, d; const char* out; };
  // Rounding comes before the width check: 999.95 becomes 1000.0, six characters, and still fits
  // seven, while -1000.00 needs eight and does not. Negative zero loses its sign.
  const Case cases[] = {
      {4.7, 7, 3, "  4.700"},   {47.5, 7, 2, "  47.50"},   {0.0, 7, 1, "    0.0"},
      {-0.0, 7, 1, "    0.0"},  {-3.25, 7, 2, "  -3.25"},  {999.95, 7, 1, " 1000.0"},
      {12345678.0, 7, 1, "*******"}, {-999.99, 7, 2, "-999.99"}, {-1000.0, 7, 2, "*******"},
      {0.5, 5, 3, "0.500"},
  };
  for (const Case& c : cases) EXPECT_EQ(zt::format_f(c.v, c.w, c.d), c.out) << c.v;
}

TEST(FixedFormat, FixedPointFieldZeroDecimalsHasPoint) {
  // Fw.0 prints the point; snprintf leaves it out, so check the layout explicitly.
  EXPECT_EQ(zt::format_f(42.0, 4, 0), " 42.");
}

TEST(FixedFormat, ScientificField) {
  struct Case { double v; int w, d; const char* out; };
  // Only exponents of two digits are written: 1.00E+100 would fit nine columns, yet the field is
  // asterisks. A carry in the mantissa raises the exponent, so 9.996E3 with two decimals is
  // 1.00E+04.
  const Case cases[] = {
      {2.0E16, 9, 2, " 2.00E+16"},          {-2.0E16, 9, 2, "-2.00E+16"},
      {1.0E15, 9, 1, "  1.0E+15"},          {1.0E-3, 9, 1, "  1.0E-03"},
      {180.0 / M_PI, 23, 15, "  5.729577951308232E+01"},
      {9.996E3, 9, 2, " 1.00E+04"},         {0.0, 10, 3, " 0.000E+00"},
      {1.0E100, 9, 2, "*********"},         {1.0E-100, 9, 2, "*********"},
      {-1.5E-20, 9, 2, "-1.50E-20"}, {-1.5E-20, 8, 2, "********"},
  };
  for (const Case& c : cases) EXPECT_EQ(zt::format_e(c.v, c.w, c.d), c.out) << c.v;
}

TEST(FixedFormat, NonFiniteValuesAreAsterisks) {
  EXPECT_EQ(zt::format_f(std::numeric_limits<double>::quiet_NaN(), 5, 1), "*****");
  EXPECT_EQ(zt::format_e(std::numeric_limits<double>::infinity(), 9, 2), "*********");
}

// format_a aligns short text to the right and pad_right to the left, but both keep the leading
// characters of text that is too long. A negative count of blanks gives an empty string.
TEST(FixedFormat, TextFields) {
  EXPECT_EQ(zt::format_a("AMP1", 8), "    AMP1");
  EXPECT_EQ(zt::format_a("ABCDEFGHIJ", 8), "ABCDEFGH");
  EXPECT_EQ(zt::blanks(3), "   ");
  EXPECT_EQ(zt::blanks(-2), "");
  EXPECT_EQ(zt::trim_right("a b  "), "a b");
  EXPECT_EQ(zt::trim_right("   "), "");
  EXPECT_EQ(zt::pad_right("ab", 4), "ab  ");
  EXPECT_EQ(zt::pad_right("abcdef", 4), "abcd");
}

// The fields hold what printf's conversions write, digit for digit: halfway cases (exact
// binary ties), carries into a new digit, tiny and huge magnitudes, every count of decimals.
TEST(FixedFormat, DigitsAsPrintfWritesThem) {
  // Exact ties go to the even digit as in the C library: 0.125 with two decimals gives 0.12 and
  // 0.375 gives 0.38. 1.005 is no tie, since its double lies just below, and gives 1.00.
  const double values[] = {0.0,     0.125,   0.375,    2.5,      1.005,   9.9999999, 99.995, 1234.5678,
                           1e-7,    4.7e-6,  123456789.0, 6.02e23, 1e300,   -0.125,  -2.5,   -1.998e-6,
                           0.1,     1.0 / 3.0, 2.0 / 3.0, 5e-324,  1.7976931348623157e308};
  char expected[400];
  for (double v : values) {
    for (int decimals = 0; decimals <= 12; ++decimals) {
      std::snprintf(expected, sizeof expected, decimals > 0 ? "%.*f" : "%.*f.", decimals, v);
      const std::string text(expected);
      // Longer texts, such as 1e300 in full, are left out: they would overflow the field, and the
      // unsigned count of blanks would wrap around.
      if (text.size() < 40) {
        EXPECT_EQ(zt::format_f(v, 40, decimals), std::string(40 - text.size(), ' ') + text) << v;
      }
      std::snprintf(expected, sizeof expected, "%.*E", decimals, v);
      const std::string e(expected);
      // Four characters from the E on mean a sign and two digits; values such as 1e300 have three
      // and would come out as asterisks.
      if (e.size() - e.find('E') == 4) {
        EXPECT_EQ(zt::format_e(v, 30, decimals), std::string(30 - e.size(), ' ') + e) << v;
      }
    }
  }
}

// Random values of every kind against printf: any magnitude and any bits, exact binary
// ties k/2^j, values a few units from a decimal rounding boundary, typed-looking values;
// both signs, 0 to 12 decimals (the fixed form's own arithmetic serves up to 9 below 2^53).
TEST(FixedFormat, RandomValuesAsPrintfWritesThem) {
  // The fixed seed repeats the same sequence on every run, so a failure can be reproduced.
  std::mt19937_64 random(99);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  char expected[600];
  for (int i = 0; i < 100000; ++i) {
    const int decimals = static_cast<int>(random() % 13);
    double v = 0.0;
    switch (i % 5) {
      case 0: v = std::ldexp(unit(random) + 0.5, static_cast<int>(random() % 200) - 140); break;
      // A whole number over a power of two is held exactly, so real ties occur: 5 over 2 is 2.5,
      // halfway at no decimals.
      case 1: v = std::ldexp(static_cast<double>(random() % 100000), -static_cast<int>(random() % 40)); break;
      case 2: {
        const double k = std::floor(unit(random) * std::pow(10.0, static_cast<int>(random() % 12)));
        // With k = 12 and two decimals this is 0.125, the boundary between 0.12 and 0.13; the
        // steps then move it up to three doubles to either side.
        v = (k + 0.5) / std::pow(10.0, decimals);
        const int steps = static_cast<int>(random() % 7) - 3;
        for (int s = 0; s < std::abs(steps); ++s) v = std::nextafter(v, steps > 0 ? 1e300 : -1e300);
        break;
      }
      case 3: v = std::bit_cast<double>(random()); break;
      default: v = std::round(unit(random) * 1e6) / 1e3 * (unit(random) < 0.5 ? 1e-6 : 1.0); break;
    }
    if (random() & 1) v = -v;
    // Arbitrary bits can also be NaN or infinity, which the field shows as asterisks where printf
    // writes words.
    if (!std::isfinite(v)) continue;
    // Only a true negative zero is replaced, because the field drops its sign; a small negative
    // value that rounds to zero keeps the minus that printf writes.
    std::snprintf(expected, sizeof expected, decimals > 0 ? "%.*f" : "%.*f.", decimals, v == 0.0 ? 0.0 : v);
    const std::string text(expected);
    if (text.size() > 500) continue;
    // The width is exactly the length of the text, so one character too many would turn the field
    // into asterisks.
    ASSERT_EQ(zt::format_f(v, static_cast<int>(text.size()), decimals), text) << v << " " << decimals;
  }
}

}  // namespace
