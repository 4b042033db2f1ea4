// Engineering numbers: the reader's quirks, the splitter and the writer's layouts.
#include "lib/eng_number.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lib/console.h"

namespace {

const zt::PrefixTable& kTable = zt::kStandardPrefixes;

// Prefix letters depend on case: K is a thousand, while k is unknown and skipped. Blanks and
// unknown letters are passed over, so "4.7 ohm" reaches the m and becomes 4.7E-3, but in "4.7Kohm"
// the K comes first and settles the scale. A missing or zero mantissa before a prefix or exponent
// counts as 1, as in "M" and "0M". A minus sign works after the digits too, and a second point is
// ignored.
TEST(ReadValue, TypedExamples) {
  struct Case { const char* text; double value; };
  // Digits that no longer fit are dropped without scaling: "1234567890" loses its last digit and
  // gives 123456789, ten times less than typed. Once an exponent is read, a later prefix has no
  // effect, so "1e-3K" stays 1.0E-3.
  const Case cases[] = {
      {"4.7K", 4700.0},      {"4.7k", 4.7},         {"1M", 1.0E6},          {"1m", 1.0E-3},
      {"10u", 1.0E-5},       {"3f", 3.0E-15},       {"3a", 3.0},            {"M", 1.0E6},
      {"E3", 1000.0},        {"0M", 1.0E6},         {"0m", 1.0E-3},         {"4.7Kohm", 4700.0},
      {"4.7 ohm", 4.7E-3},   {"-5", -5.0},          {"5-", -5.0},           {"1.5E-3", 1.5E-3},
      {"2e+2", 200.0},       {"1e-3K", 1.0E-3},     {"1.2.3", 1.23},        {"1e2.5", 100.0},
      {"1234567890", 123456789.0}, {"999999999", 99999999.0}, {"0.0000000001", 1.0E-9},
      {"1e300", 1.0E30},     {"", 0.0},             {"   ", 0.0},           {"2.2n", 2.2E-9},
      {"1.5T", 1.5E12},      {"47", 47.0},          {"-2.5e-1", -0.25},     {"x9y", 9.0},
      {"1G", 1.0E9},         {"100p", 1.0E-10},     {"0", 0.0},             {".5", 0.5},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(zt::read_value(c.text, kTable), c.value) << '"' << c.text << '"';
}

TEST(ReadValue, DecimalValuesAreRoundedOnce) {
  // The value of the typed decimal, not an accumulation of powers of ten.
  EXPECT_EQ(zt::read_value("1.5E-3", kTable), 1.5E-3);
  // EXPECT_EQ asks for the identical double, where EXPECT_DOUBLE_EQ would let a few units in the
  // last place pass.
  EXPECT_EQ(zt::read_value("4.7u", kTable), 4.7E-6);
  EXPECT_EQ(zt::read_value("0.1", kTable), 0.1);
  // Eight-digit mantissas over every exponent, those with an exact power of ten and those
  // beyond: the nearest double each time.
  for (const char* mantissa : {"1", "7", "-3", "12345678", "99999999", "-31415927"}) {
    for (int exponent = -28; exponent <= 28; ++exponent) {
      const std::string text = std::string(mantissa) + "E" + std::to_string(exponent);
      // strtod serves as the reference for the nearest double; the text has no prefix letter, so
      // both read the same number.
      EXPECT_EQ(zt::read_value(text, kTable), std::strtod(text.c_str(), nullptr)) << text;
    }
  }
}

TEST(ReadValue, EditedPrefixTableChangesInput) {
  zt::PrefixTable table = kTable;
  // Row 3 is the one for K. With its letter changed, k scales by 1000 and K becomes an unknown
  // letter that is skipped. The change is made to a copy, so the other tests keep the standard
  // table.
  table[3].letter = 'k';
  EXPECT_DOUBLE_EQ(zt::read_value("4.7k", table), 4700.0);
  EXPECT_DOUBLE_EQ(zt::read_value("4.7K", table), 4.7);
}

// A fraction is cut off, not rounded, and a value too large stops at 32767, the top of a signed
// 16-bit integer. An empty field, a minus sign or a leading blank gives -1.
TEST(ReadIntegerField, Cases) {
  EXPECT_EQ(zt::read_integer_field("12", kTable), 12);
  EXPECT_EQ(zt::read_integer_field("12.9", kTable), 12);
  EXPECT_EQ(zt::read_integer_field("-3", kTable), -1);
  EXPECT_EQ(zt::read_integer_field(" 3", kTable), -1);
  EXPECT_EQ(zt::read_integer_field("7K", kTable), 7000);
  EXPECT_EQ(zt::read_integer_field("", kTable), -1);
  EXPECT_EQ(zt::read_integer_field("9T", kTable), 32767);
}

// Splits one line with new buffers, checks that each field is filled to 48 columns, and returns
// the fields without trailing blanks. Leading blanks stay, which is why " 10 / 20 " gives " 10"
// and " 20".
std::array<std::string, 5> split(const std::string& line) {
  zt::LineBuffers b;
  b.input = line;
  zt::split_fields(b);
  std::array<std::string, 5> out;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(b.field[i].size(), 48u);
    std::size_t n = b.field[i].find_last_not_of(' ');
    out[i] = n == std::string::npos ? "" : b.field[i].substr(0, n + 1);
  }
  return out;
}

TEST(SplitFields, Delimiters) {
  EXPECT_EQ(split("a;b/c,d"), (std::array<std::string, 5>{"a", "b", "c", "d", ""}));
  // Two delimiters in a row make an empty field, so later values keep their positions.
  EXPECT_EQ(split("a,,b"), (std::array<std::string, 5>{"a", "", "b", "", ""}));
  EXPECT_EQ(split("R1,1,0,1K"), (std::array<std::string, 5>{"R1", "1", "0", "1K", ""}));
  EXPECT_EQ(split(" 10 / 20 "), (std::array<std::string, 5>{" 10", " 20", "", "", ""}));
  EXPECT_EQ(split("1,2,3,4,5,6,7"), (std::array<std::string, 5>{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(split("R1"), (std::array<std::string, 5>{"R1", "", "", "", ""}));
}

TEST(SplitFields, ColumnsBeyondSixtyAreLost) {
  std::string line = "1" + std::string(57, ' ') + ",23456";  // delimiter in column 59
  auto f = split(line);
  EXPECT_EQ(f[0], "1");
  EXPECT_EQ(f[1], "2");  // column 60; columns 61 to 64 became delimiters
  EXPECT_EQ(f[2], "");
  EXPECT_EQ(f[3], "");
}

// Lines of random delimiters, blanks, letters and bytes above 127, of every length around
// the 64 columns, against the splitting done column by column: five fields between the
// first five delimiters (columns 61 to 64 are four), the last one ending at the line's
// last non-blank when there are fewer.
TEST(SplitFields, AgreesWithAColumnByColumnSplit) {
  // The fixed seed gives the same lines on every run, so a failure can be repeated.
  std::mt19937 random(17);
  const std::string alphabet = " ;/,aZ9.\xe9\x80";
  for (int trial = 0; trial < 20000; ++trial) {
    const int length = static_cast<int>(random() % 72);
    std::string line;
    // Every third trial draws only from the first four characters, the blank and the three
    // delimiters, to get many empty and very short fields.
    for (int i = 0; i < length; ++i) line += alphabet[random() % (trial % 3 == 0 ? 4 : alphabet.size())];
    std::string padded = line.substr(0, std::min<std::size_t>(line.size(), 64));
    padded.resize(64, ' ');
    const std::size_t last = padded.find_last_not_of(' ');
    // The last typed column, counted from 1, is taken before columns 61 to 64 are overwritten with
    // delimiters.
    const int typed = last == std::string::npos ? 0 : static_cast<int>(last) + 1;
    padded.replace(60, 4, ";;;;");
    // Holds a 0 for the start of the line and then the delimiter columns, counted from 1, so field
    // k lies between cut[k - 1] and cut[k].
    std::vector<int> cut{0};
    for (int col = 1; col <= 64 && cut.size() < 6; ++col)
      if (padded[col - 1] == ';' || padded[col - 1] == '/' || padded[col - 1] == ',') cut.push_back(col);
    // The four forced delimiters leave an end missing only when columns 1 to 60 have none. For
    // "R1" the cuts are 0, 61, 62, 63, 64 and 2, and the last pair gives an empty fifth field.
    if (cut.size() < 6) cut.push_back(typed);
    std::array<std::string, 5> expected;
    for (int k = 1; k <= 5; ++k) {
      // The column after a delimiter, counted from 1, is the delimiter's own number as an offset
      // from 0. For "ab;c" the first cuts are 0 and 3, so the field is substr(0, 2), "ab". The
      // condition keeps out empty fields and the negative length that a small last cut would give.
      if (cut[k] - 1 >= cut[k - 1] + 1) expected[k - 1] = padded.substr(cut[k - 1], cut[k] - 1 - cut[k - 1]);
      expected[k - 1].resize(48, ' ');
    }
    zt::LineBuffers b;
    b.input = line;
    // Longer than a field, so any old text that the splitter failed to clear would show in the
    // comparison.
    b.field[1] = "left over from an earlier, longer answer typed into this field buffer";
    zt::split_fields(b);
    for (int k = 0; k < 5; ++k) ASSERT_EQ(b.field[k], expected[k]) << "line \"" << line << "\" field " << k + 1;
  }
}

TEST(ReadThreeValues, Cases) {
  struct Case { const char* text; double a, b, c; };
  const Case cases[] = {
      {"1K,2K,3K", 1000, 2000, 3000}, {"5", 5, 0, 0}, {"1,,3", 1, 0, 3}, {"10 / 20", 10, 20, 0},
      {"1;2;3;4;5", 1, 2, 3},
  };
  for (const Case& c : cases) {
    zt::LineBuffers b;
    // Starting from -1 tells a value that was set to 0 for a missing field from one that was never
    // set.
    double x = -1, y = -1, z = -1;
    zt::read_three_values(c.text, kTable, b, x, y, z);
    EXPECT_DOUBLE_EQ(x, c.a) << c.text;
    EXPECT_DOUBLE_EQ(y, c.b) << c.text;
    EXPECT_DOUBLE_EQ(z, c.c) << c.text;
  }
}

TEST(ChoosePrefix, RangesAndClasses) {
  struct Case { double in; double scaled; char letter; int digit_class; };
  const Case cases[] = {
      {4700.0, 4.7, 'K', 1},     {1.0E12, 1.0, 'T', 1},    {999.0, 999.0, ' ', 3},
      {1.0, 1.0, ' ', 1},        {0.5, 500.0, 'm', 3},     {-2.2E-9, -2.2, 'n', 1},
      {1.0E-15, 1.0, 'f', 1},    {5.0E-16, 5.0E-16, ' ', 0}, {2.0E16, 2.0E16, ' ', 0},
      {0.0, 0.0, ' ', 0},        {47.5, 47.5, ' ', 2},
  };
  for (const Case& c : cases) {
    double v = c.in;
    char letter = '?';
    int digit_class = -1;
    zt::choose_prefix(v, letter, digit_class, kTable);
    // The tolerance is relative to the expected value, so for zero it is zero and the result must
    // match exactly.
    EXPECT_NEAR(v, c.scaled, 1e-12 * std::fabs(c.scaled)) << c.in;
    EXPECT_EQ(letter, c.letter) << c.in;
    EXPECT_EQ(digit_class, c.digit_class) << c.in;
  }
}

// The style is the number of significant digits with a prefix, and the text is style + 5
// characters wide: 4700 gives "  4.700 K" in style 4 and "  4.7000 K" in style 5. The decimals are
// chosen before rounding, so 999.95 prints as 1000.0 and does not move to K. From 1.0E15 up and
// below 1.0E-15 an exponent form of the same width takes over.
TEST(FormatEngValue, Styles) {
  struct Case { double v; int style; const char* out; };
  const Case cases[] = {
      {4700.0, 4, "  4.700 K"},   {0.0012, 4, "  1.200 m"},  {47.5, 4, "  47.50  "},
      {2.0E16, 4, " 2.00E+16"},   {0.0, 4, "    0.0  "},    {999.95, 4, " 1000.0  "},
      {-4700.0, 4, " -4.700 K"},  {-2.0E16, 4, "-2.00E+16"}, {1.0E15, 4, " 1.00E+15"},
      {9.99E14, 4, "  999.0 T"},  {1.0E-15, 4, "  1.000 f"}, {9.0E-16, 4, " 9.00E-16"},
      {-123.456, 4, " -123.5  "}, {1.0, 4, "  1.000  "},
      {4700.0, 5, "  4.7000 K"},  {0.0, 5, "    0.00  "},  {2.0E16, 5, " 2.000E+16"},
      {-12.3456, 5, " -12.346  "}, {150.0E3, 5, "  150.00 K"},
      {4700.0, 6, "  4.70000 K"}, {0.0, 6, "    0.000  "}, {2.0E16, 6, " 2.0000E+16"},
      {-1.0E-20, 6, "-1.0000E-20"}, {33.3333E-6, 6, "  33.3333 u"},
  };
  for (const Case& c : cases) EXPECT_EQ(zt::format_eng_value(c.v, c.style, kTable), c.out) << c.v << " style " << c.style;
}

TEST(FormatEngValue, WritesOpenOnCurrentUnit) {
  std::ostringstream screen;
  zt::Console con;
  con.screen = &screen;
  // The last argument leaves the line open, so the number and then "Ohm" join it, and the O is
  // shown instead of being taken as carriage control.
  zt::write_record(con, zt::kScreen, " R =", true);
  zt::write_eng_value(con, 4700.0, 4, kTable);
  zt::write_record(con, zt::kScreen, "Ohm");
  EXPECT_EQ(screen.str(), "R =  4.700 KOhm");
}

}  // namespace
