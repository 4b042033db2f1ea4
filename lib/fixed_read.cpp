// Fixed-column numeric fields, read as formatted input reads them.
#include "lib/fixed_read.h"

#include <charconv>
#include <cmath>
#include <istream>
#include <string>

#include "lib/line_reader.h"

namespace zt {

namespace {

// Numeric input: blanks are not significant; an all-blank field reads as zero.
std::string without_blanks(std::string_view field) {
  std::string text;
  for (char c : field) {
    if (c != ' ') text.push_back(c);
  }
  return text;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Copies the digits from text[i] on to `out`; returns how many there were.
int copy_digits(const std::string& text, std::size_t& i, std::string& out) {
  int count = 0;
  for (; i < text.size() && is_digit(text[i]); ++i, ++count) out.push_back(text[i]);
  return count;
}

}  // namespace

bool read_i_field(std::string_view field, int& value) {
  std::string text = without_blanks(field);
  if (text.empty()) {
    value = 0;
    return true;
  }
  std::size_t start = text[0] == '+' ? 1 : 0;
  if (start == text.size()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data() + start, end, value);
  return ec == std::errc() && ptr == end;
}

// Accepts [sign] digits [. digits] [exponent], the exponent being E, e, D or d with an
// optionally signed integer, or a signed integer alone ("1.0+15").
bool read_e_field(std::string_view field, double& value) {
  std::string text = without_blanks(field);
  if (text.empty()) {
    value = 0.0;
    return true;
  }
  std::size_t i = 0;
  std::string normal;  // the form from_chars reads: no "+" in front, exponent after "E"
  if (text[i] == '+' || text[i] == '-') {
    if (text[i] == '-') normal.push_back('-');
    ++i;
  }
  int mantissa_digits = copy_digits(text, i, normal);
  if (i < text.size() && text[i] == '.') {
    normal.push_back(text[i++]);
    mantissa_digits += copy_digits(text, i, normal);
  }
  if (mantissa_digits == 0) return false;
  if (i < text.size()) {
    char mark = text[i];
    if (mark == 'E' || mark == 'e' || mark == 'D' || mark == 'd') {
      ++i;
    } else if (mark != '+' && mark != '-') {
      return false;
    }
    normal.push_back('E');
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) normal.push_back(text[i++]);
    if (copy_digits(text, i, normal) == 0 || i != text.size()) return false;
  }
  const char* end = normal.data() + normal.size();
  auto [ptr, ec] = std::from_chars(normal.data(), end, value);
  return ec == std::errc() && ptr == end;
}

std::string LineFields::text(std::size_t width) {
  if (!ended && column + width > line.size()) ok = false;
  std::string field = column < line.size() ? line.substr(column, width) : std::string();
  field.resize(width, ' ');
  column += width;
  return field;
}

int LineFields::integer(std::size_t width) {
  int v = 0;
  bool whole = column + width <= line.size();
  if (!read_i_field(text(width), v) || !whole) ok = false;
  return v;
}

double LineFields::real(std::size_t width) {
  double v = 0.0;
  bool whole = column + width <= line.size();
  if (!read_e_field(text(width), v) || !std::isfinite(v) || !whole) ok = false;
  return v;
}

bool next_line(std::istream& in, LineFields& fields, std::size_t width) {
  fields.column = 0;
  const LineRead got = read_bounded_line(in, fields.line, line_bound(width));
  if (got == LineRead::end) return false;
  fields.ended = got != LineRead::cut;
  // Characters past the last field would be ignored, and a line end moved into a field
  // shifts every field after it: the line was not written by its layout.
  fields.ok = got != LineRead::too_long && fields.line.find_first_not_of(' ', width) == std::string::npos;
  return true;
}

int first_extra_line(std::istream& in, int lines_read, std::size_t width) {
  std::string line;
  for (int number = lines_read + 1; number <= lines_read + kMaxEndLines + 1; ++number) {
    const LineRead got = read_bounded_line(in, line, line_bound(width));
    if (got == LineRead::end) return 0;
    if (got == LineRead::too_long || number > lines_read + kMaxEndLines ||
        line.find_first_not_of(" \r") != std::string::npos)
      return number;
  }
  return 0;
}

}  // namespace zt
