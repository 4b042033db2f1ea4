// Engineering numbers: the field splitter, the value readers and the writer of values
// with a one-letter power-of-ten prefix ("4.7K", "10u").
#pragma once
#include <array>
#include <string>
#include <string_view>

namespace zt {

struct Console;

struct PrefixRow {
  char letter;  // prefix letter; blank for values without one
  double bound; // upper bound of the row's range (1000 times ten to the power)
  int power;    // power of ten of the letter
};

// Eleven rows "TGMK munpfa", falling by 1000 per row.
using PrefixTable = std::array<PrefixRow, 11>;

constexpr PrefixTable kStandardPrefixes{{
    {'T', 1.0E15, 12}, {'G', 1.0E12, 9}, {'M', 1.0E9, 6}, {'K', 1.0E6, 3},
    {' ', 1.0E3, 0},   {'m', 1.0, -3},   {'u', 1.0E-3, -6}, {'n', 1.0E-6, -9},
    {'p', 1.0E-9, -12}, {'f', 1.0E-12, -15}, {'a', 1.0E-15, -18},
}};

constexpr std::size_t kInputLineWidth = 64;  // command and branch lines
constexpr std::size_t kFieldWidth = 48;      // field buffers and value answers

// The input line and the five field buffers that split_fields fills.
struct LineBuffers {
  std::string input = std::string(kInputLineWidth, ' ');            // 64 columns
  std::array<std::string, 5> field{std::string(kFieldWidth, ' '), std::string(kFieldWidth, ' '),
                                   std::string(kFieldWidth, ' '), std::string(kFieldWidth, ' '),
                                   std::string(kFieldWidth, ' ')};  // 48 columns each
};

// Cuts the input line at ";", "/" and "," into five fields (columns 61-64 are lost).
void split_fields(LineBuffers& buffers);
double read_value(std::string_view text, const PrefixTable& prefixes);
// Three values from one 48-column answer (fields 1 to 3); uses the buffers as scratch.
void read_three_values(std::string_view text, const PrefixTable& prefixes, LineBuffers& buffers,
                       double& first, double& second, double& third);
// −1 unless the text begins with a decimal digit; else the value truncated toward zero.
int read_integer_field(std::string_view text, const PrefixTable& prefixes);
// Scales `value` into its prefix range; digit_class 1-3 for 1..999, 0 when unscaled.
void choose_prefix(double& value, char& letter, int& digit_class, const PrefixTable& prefixes);
// The 9, 10 or 11 columns of style 4, 5 or 6.
std::string format_eng_value(double value, int style, const PrefixTable& prefixes);
// Writes format_eng_value to the current output unit, leaving the line open.
void write_eng_value(Console& con, double value, int style, const PrefixTable& prefixes);

}  // namespace zt
