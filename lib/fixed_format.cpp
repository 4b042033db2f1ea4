// Fixed-column field writers built on the printf conversions (by std::to_chars, which
// writes the same characters).
#include "lib/fixed_format.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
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

namespace {

// What printf's "%.*f" writes for up to 9 decimals of a value below 2^53, by integers:
// value = m 2^-s exactly, so value 10^d = (m 10^d) 2^-s, at most 83 bits over a shift
// below 128, is rounded to the nearest integer, halfway cases to the even one (as
// printf does, from the exact binary value), then written with d digits after the
// point. Returns the end of the text, or nullptr for other values (to_chars' part).
__extension__ typedef unsigned __int128 Wide;  // (g++ and clang on x86-64 and aarch64)

char* small_fixed(char* out, double value, int decimals) {
  constexpr int kMostDecimals = 9;
  if (decimals > kMostDecimals) return nullptr;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  if (biased == 0 || biased >= 1023 + 53) return nullptr;  // subnormal or zero, or 2^53 and above
  const std::uint64_t m = (bits & 0xfffffffffffff) | (std::uint64_t{1} << 52);
  const int shift = 1075 - biased;  // value = m 2^-shift, shift 0 .. 1074
  if (shift >= 128) return nullptr;
  static constexpr std::uint64_t kTens[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
  const Wide scaled = static_cast<Wide>(m) * kTens[decimals];
  Wide q = shift == 0 ? scaled : scaled >> shift;
  if (shift > 0) {
    const Wide rest = scaled - (q << shift);
    const Wide half = static_cast<Wide>(1) << (shift - 1);
    if (rest > half || (rest == half && (q & 1) != 0)) ++q;
  }
  // Its digits, at least decimals + 1 of them, from the right (in 64 bits: larger counts
  // are to_chars' part too).
  if (q >> 64 != 0) return nullptr;
  std::uint64_t rounded = static_cast<std::uint64_t>(q);
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + static_cast<int>(rounded % 10));
    rounded /= 10;
  } while (rounded != 0 || n <= decimals);
  char* p = out;
  if (bits >> 63) *p++ = '-';
  for (int i = n - 1; i >= decimals; --i) *p++ = digits[i];
  if (decimals > 0) {
    *p++ = '.';
    for (int i = decimals - 1; i >= 0; --i) *p++ = digits[i];
  }
  return p;
}

}  // namespace

std::string format_f(double value, int width, int decimals) {
  if (!std::isfinite(value)) return std::string(width > 0 ? width : 0, '*');
  if (value == 0.0) value = 0.0;  // no "-0.0" for a negative zero
  char buf[400];
  if (decimals >= 0) {
    if (char* end = small_fixed(buf, value, decimals)) {
      if (decimals == 0) *end++ = '.';
      *end = '\0';
      return fit(buf, width);
    }
  }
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

std::string shortest_number(double value) {
  if (std::isnan(value)) return "";
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  if (ec != std::errc{}) return "";
  return std::string(buf, end);
}

}  // namespace zt
