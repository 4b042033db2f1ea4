// The numbers of zentaplot's options, read strictly: each value as ZENTA reads it, but only
// in the forms that ZENTA reads without loss, and a limits triple with exactly three values.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zp {

// A value as it was typed: mantissa x 10^exponent, exact (valid = false when the digits
// do not fit 18 of them).
struct Decimal {
  std::int64_t mantissa = 0;
  int exponent = 0;
  bool valid = false;
};

struct TypedValue {
  double value = 0.0;  // as ZENTA reads it (the same double as the decimal, rounded once)
  Decimal decimal;
};

// One value: [+|-]digits[.digits] with an exponent (1E3, 2.5e-6) or one prefix letter of
// T G M K m u n p f, blanks around it. Returns "" or why the text is not such a value.
std::string read_typed_value(std::string_view text, TypedValue& out);

// MIN,MAX,STEP (separated by "," ";" or "/" as ZENTA separates them), at most the 48
// characters ZENTA reads. `option` names the option in the message. Returns "" or the message.
std::string read_limits(std::string_view option, std::string_view text, std::array<TypedValue, 3>& out);

// Point i of an interval from `start` by `step`, start + i x step worked out in decimal
// and rounded once, so that 0,1m,100u gives 0.0003 and not 0.00030000000000000003.
double interval_point(const TypedValue& start, const TypedValue& step, long i);

}  // namespace zp

namespace zp {

// Why ZENTA's fre (kind "--fre") or tim ("--tim", at most `max_points`) refuses limits read
// by read_limits, in the terms of the option; "" when it takes them. Its rules, so that the
// message can say which one.
std::string sweep_refusal(const std::array<TypedValue, 3>& limits);
std::string interval_refusal(const std::array<TypedValue, 3>& limits, double max_points, bool step_may_be_negative);

}  // namespace zp
