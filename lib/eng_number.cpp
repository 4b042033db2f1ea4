// Engineering numbers: reading typed values and writing them with a prefix letter.
#include "lib/eng_number.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lib/console.h"
#include "lib/fixed_format.h"

namespace zt {

namespace {

// The index of the last character that is not a blank, or npos. Eight characters at a
// time from the end: the fields and lines are mostly trailing blanks.
std::size_t last_non_blank(std::string_view text) {
  std::size_t n = text.size();
  constexpr std::uint64_t kBlanks = 0x2020202020202020;
  for (std::uint64_t word = 0; n >= 8; n -= 8) {
    std::memcpy(&word, text.data() + n - 8, 8);
    if (word != kBlanks) break;
  }
  while (n > 0 && text[n - 1] == ' ') --n;
  return n == 0 ? std::string_view::npos : n - 1;
}

constexpr std::array<bool, 256> kDelimiter = [] {
  std::array<bool, 256> d{};
  d[';'] = d['/'] = d[','] = true;
  return d;
}();

// Whether a byte of the word is ";", "/" or ",": a byte of w ^ c is zero where the byte
// is c, and (v - 0x01..) & ~v & 0x80.. is nonzero exactly when a byte of v is zero.
constexpr bool has_delimiter(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
  auto has_zero = [](std::uint64_t v) { return ((v - kOnes) & ~v & kHighs) != 0; };
  return has_zero(word ^ (kOnes * ';')) || has_zero(word ^ (kOnes * '/')) || has_zero(word ^ (kOnes * ','));
}

// `text` cut to the field width and padded with blanks, written over the field's storage.
void set_field(std::string& field, std::string_view text) {
  const std::size_t n = std::min(text.size(), kFieldWidth);
  field.resize(kFieldWidth);
  std::memset(field.data(), ' ', kFieldWidth);  // (a fixed length: a few vector stores)
  if (n != 0) std::memcpy(field.data(), text.data(), n);  // (an empty view's data may be null)
}

}  // namespace

void split_fields(LineBuffers& buffers) {
  std::string& line = buffers.input;
  line.resize(kInputLineWidth, ' ');
  // Four delimiters always close the line; what was typed there is lost, but for the
  // length of the typed text, wanted only when fewer than five delimiters come.
  char typed_tail[4];
  std::memcpy(typed_tail, line.data() + 60, 4);
  std::memcpy(line.data() + 60, ";;;;", 4);
  std::array<int, 6> p{0, 0, 0, 0, 0, 0};
  int found = 0;
  // Eight columns at a time: a word without a delimiter is passed over whole.
  static_assert(kInputLineWidth % 8 == 0);
  for (int first = 0; first < static_cast<int>(kInputLineWidth) && found < 5; first += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, line.data() + first, 8);
    if (!has_delimiter(word)) continue;
    for (int col = first + 1; col <= first + 8 && found < 5; ++col)
      if (kDelimiter[static_cast<unsigned char>(line[col - 1])]) p[++found] = col;
  }
  if (found < 5) {
    std::memcpy(line.data() + 60, typed_tail, 4);
    const std::size_t last = last_non_blank(line);
    p[5] = last == std::string::npos ? 0 : static_cast<int>(last) + 1;
    std::memcpy(line.data() + 60, ";;;;", 4);
  }
  for (int k = 1; k <= 5; ++k) {
    int from = p[k - 1] + 1;
    int to = p[k] - 1;
    if (to >= from)
      set_field(buffers.field[k - 1], std::string_view(line).substr(from - 1, to - from + 1));
    else
      set_field(buffers.field[k - 1], {});
  }
}

double read_value(std::string_view text, const PrefixTable& prefixes) {
  std::size_t last = last_non_blank(text);
  if (last == std::string_view::npos) return 0.0;
  constexpr std::int32_t kMantissaCap = 99999999;
  std::int32_t mantissa = 0;
  std::int32_t exponent = 0;
  std::int32_t sign = 1;
  std::int32_t shift = 0;
  bool point = false;
  bool exponent_mode = false;
  for (std::size_t i = 0; i <= last; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c > 'u') continue;
    if (c >= '0' && c <= '9') {
      int d = c - '0';
      if (exponent_mode) {
        if (exponent < 29) exponent = 10 * exponent + d;
      } else if (mantissa < kMantissaCap) {
        mantissa = 10 * mantissa + d;
        if (point && shift > -9) --shift;
      }
    } else if (c == 'E' || c == 'e') {
      exponent_mode = true;
      if (mantissa == 0) mantissa = 1;
      mantissa *= sign;
      sign = 1;
    } else if (c >= ':') {
      const PrefixRow* row = nullptr;
      for (int r = 0; r < 10; ++r)
        if (prefixes[r].letter == static_cast<char>(c)) { row = &prefixes[r]; break; }
      if (row == nullptr || row->power == 0) continue;
      exponent = row->power;
      if (mantissa == 0) mantissa = 1;
      break;
    } else if (c == '+') {
      sign = 1;
    } else if (c == '-') {
      sign = -1;
    } else if (c == '.') {
      if (exponent_mode) break;
      point = true;
    }
  }
  if (exponent_mode) exponent *= sign;
  else mantissa *= sign;
  exponent += shift;
  // The decimal value M x 10^X, rounded once to the nearest double. M has at most 8 digits
  // and 10^X up to 10^22 is exact, so one multiplication or division rounds it once, as
  // strtod does; other exponents go through strtod.
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (exponent >= 0 && exponent <= 22) return static_cast<double>(mantissa) * kPowers[exponent];
  if (exponent < 0 && exponent >= -22) return static_cast<double>(mantissa) / kPowers[-exponent];
  char buf[48];
  std::snprintf(buf, sizeof buf, "%de%d", static_cast<int>(mantissa), static_cast<int>(exponent));
  return std::strtod(buf, nullptr);
}

void read_three_values(std::string_view text, const PrefixTable& prefixes, LineBuffers& buffers,
                       double& first, double& second, double& third) {
  // The answer padded to a field, two delimiters and blanks, built in place.
  std::string& line = buffers.input;
  const std::size_t n = std::min(text.size(), kFieldWidth);
  line.resize(kInputLineWidth);
  std::memcpy(line.data(), text.data(), n);
  std::memset(line.data() + n, ' ', kInputLineWidth - n);
  std::memcpy(line.data() + kFieldWidth, ";;", 2);
  split_fields(buffers);
  first = read_value(buffers.field[0], prefixes);
  second = read_value(buffers.field[1], prefixes);
  third = read_value(buffers.field[2], prefixes);
}

int read_integer_field(std::string_view text, const PrefixTable& prefixes) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return -1;
  double v = std::trunc(read_value(text, prefixes));
  // Only small node and branch numbers are meaningful; keep the rest in 16 bits.
  if (v > 32767.0) return 32767;
  if (v < -32768.0) return -32768;
  return static_cast<int>(v);
}

void choose_prefix(double& value, char& letter, int& digit_class, const PrefixTable& prefixes) {
  double a = std::fabs(value);
  letter = prefixes[4].letter;
  for (int c = 1; c <= 10; ++c) {
    if (prefixes[c].bound <= a && a < prefixes[c - 1].bound) {
      letter = prefixes[c - 1].letter;
      value *= prefixes[10 - c].bound;
      break;
    }
  }
  double scaled = std::fabs(value);
  if (scaled >= 1.0 && scaled < 10.0) digit_class = 1;
  else if (scaled >= 10.0 && scaled < 100.0) digit_class = 2;
  else if (scaled >= 100.0 && scaled < 1000.0) digit_class = 3;
  else digit_class = 0;
  if (digit_class == 0) letter = prefixes[4].letter;
}

std::string format_eng_value(double value, int style, const PrefixTable& prefixes) {
  double work = value;
  char letter = prefixes[4].letter;
  int digit_class = 3;
  if (work != 0.0) choose_prefix(work, letter, digit_class, prefixes);
  // Width of the fixed forms and of the scientific form of each style.
  int width = style == 5 ? 8 : style == 6 ? 9 : 7;
  int e_decimals = style == 5 ? 3 : style == 6 ? 4 : 2;
  if (digit_class == 0) return format_e(work, width + 2, e_decimals);
  int decimals = (width - 4) - (digit_class - 1);
  std::string text = format_f(work, width, decimals);
  text += ' ';
  text += letter;
  return text;
}

void write_eng_value(Console& con, double value, int style, const PrefixTable& prefixes) {
  out_open(con, format_eng_value(value, style, prefixes));
}

}  // namespace zt
