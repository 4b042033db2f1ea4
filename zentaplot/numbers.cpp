// Strict reading of option values, checked against the suite's own reader.
#include "zentaplot/numbers.h"

#include <cmath>
#include <cstdlib>

#include "lib/eng_number.h"
#include "lib/fixed_format.h"

namespace zp {

namespace {

constexpr std::string_view kPrefixLetters = "TGMKmunpf";
constexpr std::string_view kForm = "give digits with an exponent (1E3) or one prefix letter of T G M K m u n p f";

// Strips blanks only, not tabs. The result is a view into the caller's text and must not outlive
// it.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

int prefix_power(char letter) {
  // The row whose letter is a blank is passed over, so a blank never counts as a prefix.
  for (const zt::PrefixRow& row : zt::kStandardPrefixes)
    if (row.letter == letter && row.letter != ' ') return row.power;
  return 0;
}

// What the text after the digits means when it is no prefix: the spellings of other tools.
std::string suffix_hint(std::string_view rest) {
  // rest must not be empty, as front() is read below; the caller gets here only with text left
  // after the digits.
  std::string lower;
  for (char c : rest) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Tested before a prefix letter is cut off, because "meg" would lose its m and no longer match.
  if (lower.rfind("meg", 0) == 0) return ": meg is not a prefix here (M is mega, m is milli)";
  if (rest.front() == 'k') return ": k is not a prefix here (K is kilo)";
  // Cuts one prefix letter so that a unit behind it is recognised: "MHz" becomes "hz" and "ms"
  // becomes "s".
  if (lower.size() > 1 && kPrefixLetters.find(rest.front()) != std::string_view::npos) lower.erase(0, 1);
  if (lower == "hz" || lower == "s" || lower == "sec" || lower == "v") return ": give the number without its unit";
  return "";
}

// Powers of ten up to 10^22 are exact as doubles, so one multiplication or division by an entry
// rounds only once. The index is the exponent.
constexpr std::array<double, 23> kPowers = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

// Collects the digits as one integer and tracks its power of ten separately, so "2.5e-6" becomes
// digits 25, scale -1 and exponent -6, that is 25e-7. out is written only once all checks have
// passed.
std::string read_typed_value(std::string_view text, TypedValue& out) {
  const std::string_view s = trimmed(text);
  const std::string quoted = "\"" + std::string(s) + "\"";
  if (s.empty()) return "a value is empty";
  std::size_t i = 0;
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
  std::string digits;  // significant digits, without leading zeros
  int scale = 0;       // the power of ten of the last digit
  int digit_count = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      ++digit_count;
      if (point) --scale;
      // Leading zeros are dropped but still move the scale: 0.05 gives digits 5 and scale -2.
      // Digits left empty after the loop therefore mean the value zero.
      if (c != '0' || !digits.empty()) digits += c;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digit_count == 0) return quoted + " is not a number: " + std::string(kForm);
  int exponent = 0;
  if (i < s.size()) {
    const std::string_view rest = s.substr(i);
    if ((rest[0] == 'E' || rest[0] == 'e') && rest.size() >= 2) {
      std::size_t k = 1;
      bool minus = false;
      if (rest[k] == '+' || rest[k] == '-') minus = rest[k++] == '-';
      const std::size_t first = k;
      // The bound on e keeps the sum from overflowing. A digit left over when the loop stops makes
      // k differ from the size, so 1e10000 is refused as malformed, while 1E1000 passes here and
      // fails the range check below.
      int e = 0;
      while (k < rest.size() && rest[k] >= '0' && rest[k] <= '9' && e < 1000) e = 10 * e + (rest[k++] - '0');
      if (k == first || k != rest.size()) return quoted + " is not a number: " + std::string(kForm);
      exponent = minus ? -e : e;
    } else if (rest.size() == 1 && kPrefixLetters.find(rest[0]) != std::string_view::npos) {
      exponent = prefix_power(rest[0]);
    } else {
      return quoted + " is not a number" + (suffix_hint(rest).empty() ? ": " + std::string(kForm) : suffix_hint(rest));
    }
  }
  // The exact value, rounded once, against what ZENTA's reader makes of the same text: it
  // keeps 8 or 9 digits and 9 after the point, so longer forms would be read as another value.
  const std::string exact = (negative ? "-" : "") + (digits.empty() ? std::string("0") : digits) + "e" +
                            std::to_string(scale + exponent);
  // The text holds no decimal point, so the locale's point character cannot affect strtod.
  const double value = std::strtod(exact.c_str(), nullptr);
  if (!std::isfinite(value)) return quoted + " is out of range";
  const double zenta = zt::read_value(zt::pad_right(s, zt::kFieldWidth), zt::kStandardPrefixes);
  if (value != zenta && digits.empty()) return quoted + ": write 0 alone (ZENTA reads a prefix or exponent on 0 as on 1)";
  if (value != zenta)
    return quoted + " has more digits than ZENTA reads: give at most 8 significant digits, 9 after the point";
  out = TypedValue{};
  out.value = value;
  // Eighteen digits always fit a signed 64-bit integer, so neither strtoll nor the negation can
  // overflow. With more, decimal stays invalid and interval_point falls back to plain doubles.
  if (digits.size() <= 18) {
    out.decimal.mantissa = digits.empty() ? 0 : std::strtoll(digits.c_str(), nullptr, 10);
    if (negative) out.decimal.mantissa = -out.decimal.mantissa;
    out.decimal.exponent = scale + exponent;
    out.decimal.valid = true;
  }
  return "";
}

std::string read_limits(std::string_view option, std::string_view text, std::array<TypedValue, 3>& out) {
  const std::string head = std::string(option) + " " + std::string(text) + ": ";
  if (text.size() > zt::kFieldWidth)
    return head + "longer than the " + std::to_string(zt::kFieldWidth) + " characters ZENTA reads";
  // One field more than needed, so that a surplus value is noticed and refused instead of ignored.
  std::array<std::string_view, 4> fields;
  std::size_t count = 0, from = 0;
  // k runs up to the size itself, so the end of the text closes the last field as a separator
  // would. Empty text thus counts as one empty field.
  for (std::size_t k = 0; k <= text.size(); ++k) {
    if (k < text.size() && text[k] != ',' && text[k] != ';' && text[k] != '/') continue;
    if (count == fields.size()) break;
    fields[count++] = text.substr(from, k - from);
    from = k + 1;
  }
  if (count < 3) return head + "give MIN,MAX,STEP (" + (count == 2 ? "STEP is missing)" : "MAX and STEP are missing)");
  if (count > 3) return head + "give MIN,MAX,STEP: more than three values";
  static constexpr const char* kNames[] = {"MIN", "MAX", "STEP"};
  for (std::size_t k = 0; k < 3; ++k) {
    // Fields are stored as they are read, so after a refusal out may already hold the earlier
    // values.
    const std::string why = read_typed_value(fields[k], out[k]);
    // Matches the exact wording returned by read_typed_value; change both together. "1,,3" is
    // reported as MAX is empty.
    if (!why.empty()) return head + kNames[k] + " " + (why == "a value is empty" ? std::string("is empty") : why);
  }
  return "";
}

double interval_point(const TypedValue& start, const TypedValue& step, long i) {
  const double plain = start.value + static_cast<double>(i) * step.value;
  if (!start.decimal.valid || !step.decimal.valid) return plain;
  constexpr std::int64_t kExact = std::int64_t{1} << 53;  // integers a double holds exactly
  // Both values are brought to the smaller exponent, where they are integers. For 0,1m,100u the
  // step is 100 x 10^-6, so point 3 is 300 / 10^6 = 0.0003.
  const int e = std::min(start.decimal.exponent, step.decimal.exponent);
  auto scaled = [&](const Decimal& d, std::int64_t& into) {
    into = d.mantissa;
    for (int k = e; k < d.exponent; ++k) {
      // Checked before each multiplication: a value below 2^53 times ten still fits 64 bits, so
      // the product cannot overflow.
      if (std::llabs(into) >= kExact) return false;
      into *= 10;
    }
    return std::llabs(into) < kExact;
  };
  std::int64_t a = 0, d = 0;
  if (!scaled(start.decimal, a) || !scaled(step.decimal, d)) return plain;
  // Solved for i by division, because i * d itself might overflow. It keeps a + i * d within 2^53,
  // where the conversion to double is exact; d = 0 is left out to avoid dividing by zero.
  if (d != 0 && std::llabs(i) > (kExact - std::llabs(a)) / std::llabs(d)) return plain;
  const double n = static_cast<double>(a + i * d);
  if (e >= 0 && e <= 22) return n * kPowers[static_cast<std::size_t>(e)];
  // Divides by the positive power, since 10^-6 and its like are not exact doubles and multiplying
  // by them would round twice.
  if (e < 0 && e >= -22) return n / kPowers[static_cast<std::size_t>(-e)];
  return plain;
}

}  // namespace zp

namespace zp {

std::string sweep_refusal(const std::array<TypedValue, 3>& limits) {
  const double low = limits[0].value, high = limits[1].value, delta = limits[2].value;
  if (delta == 0.0) return "";  // the single 0 Hz point, whatever MIN and MAX
  if (low < 0.0 || high < 0.0) return "MIN and MAX must not be negative";
  if (low >= high) return "MIN must be below MAX";
  if (low == 0.0 && delta < 0.0) return "a sweep in equal ratios (STEP = -N) cannot start at 0 Hz";
  // Kept as a double, so a huge quotient needs no conversion to an integer before it is compared.
  double count = 0.0;
  if (delta > 0.0) {
    const double n = (high - low) / delta;
    // Intervals plus one, rounded to the nearest: 1,10,3 gives 4 points, and 0,10,4 gives 3.5,
    // rounded to 4.
    count = n <= 0.0 ? 1.0 : std::round(n + 1.0);
  } else {
    // The lower limit truncates while the count rounds: STEP = -2.9 is refused as 2, but -3.6
    // counts as 4 points.
    if (std::trunc(-delta) < 3.0) return "STEP = -N needs N >= 3 points";
    count = std::round(-delta);
  }
  // Written as a negation so that a NaN count would be refused too.
  if (!(count <= 200.0)) return "more than 200 points";
  return "";
}

std::string interval_refusal(const std::array<TypedValue, 3>& limits, double max_points, bool step_may_be_negative) {
  const double low = limits[0].value, high = limits[1].value, step = limits[2].value;
  if (low == 0.0 && high == 0.0 && step == 0.0) return "0,0,0 gives no interval";
  // Without negative steps MIN must be strictly below MAX; with them, equal limits pass here and
  // only MIN above MAX is refused.
  if (!step_may_be_negative && !(high > low)) return "MIN must be below MAX";
  if (low > high) return "MIN must not be above MAX";
  if (step == 0.0) return "STEP must not be 0";
  if (!step_may_be_negative && step < 0.0) return "STEP must be positive";
  // max_points points span max_points - 1 steps: with a limit of 11, 0,10,1 is accepted and 0,11,1
  // refused. A negative STEP makes the quotient zero or less, so it does not reach a limit of one
  // or more points.
  if ((high - low) / step > max_points - 1.0) return "more than " + std::to_string(static_cast<long>(max_points)) + " points";
  return "";
}

}  // namespace zp
