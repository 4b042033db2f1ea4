// Fixed-column field writers built on the printf conversions (by std::to_chars, which
// writes the same characters).
#include "lib/fixed_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace zt {

namespace {

std::string fit(const char* text, int width) {
  if (width <= 0) return {};
  const std::size_t length = std::strlen(text);
  if (length > static_cast<std::size_t>(width)) return std::string(width, '*');
  std::string s(width, ' ');  // the text at the right, in one string
  std::memcpy(s.data() + (width - length), text, length);
  return s;
}

}  // namespace

std::string format_i(long long value, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld", value);
  return fit(buf, width);
}

std::string format_f(double value, int width, int decimals) {
  if (!std::isfinite(value)) return std::string(width > 0 ? width : 0, '*');
  if (value == 0.0) value = 0.0;  // no "-0.0" for a negative zero
  char buf[400];
  // to_chars writes what printf's "%.*f" writes (the same digits, rounded the same way),
  // several times faster; a negative count of decimals keeps printf's meaning.
  if (decimals >= 0) {
    auto [end, error] = std::to_chars(buf, buf + sizeof buf - 2, value, std::chars_format::fixed, decimals);
    if (error == std::errc()) {
      if (decimals == 0) *end++ = '.';
      *end = '\0';
      return fit(buf, width);
    }
  }
  std::snprintf(buf, sizeof buf, decimals > 0 ? "%.*f" : "%.*f.", decimals, value);
  return fit(buf, width);
}

std::string format_e(double value, int width, int decimals) {
  if (!std::isfinite(value)) return std::string(width > 0 ? width : 0, '*');
  if (value == 0.0) value = 0.0;
  char buf[64];
  // As "%.*E" writes it: to_chars' form with the exponent's letter in capitals.
  auto [end, error] = decimals >= 0 ? std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::scientific, decimals)
                                    : std::to_chars_result{buf, std::errc::value_too_large};
  if (error == std::errc()) {
    *end = '\0';
    if (char* e = std::strchr(buf, 'e')) *e = 'E';
  } else {
    std::snprintf(buf, sizeof buf, "%.*E", decimals, value);
  }
  // The exponent field has room for two digits only.
  std::string s(buf);
  std::size_t e = s.find('E');
  if (e == std::string::npos || s.size() - e != 4) return std::string(width > 0 ? width : 0, '*');
  return fit(s.c_str(), width);
}

std::string format_a(std::string_view text, int width) {
  if (width <= 0) return {};
  if (static_cast<int>(text.size()) >= width) return std::string(text.substr(0, width));
  return std::string(width - text.size(), ' ') + std::string(text);
}

std::string blanks(int count) { return std::string(count > 0 ? count : 0, ' '); }

std::string trim_right(std::string_view text) {
  std::size_t n = text.find_last_not_of(' ');
  return n == std::string_view::npos ? std::string() : std::string(text.substr(0, n + 1));
}

std::string pad_right(std::string_view text, std::size_t width) {
  std::string s(text.substr(0, std::min(text.size(), width)));
  s.resize(width, ' ');
  return s;
}

bool is_blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

std::string folded_name(std::string_view text, std::size_t width) {
  std::string name = pad_right(text, width);
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

}  // namespace zt
