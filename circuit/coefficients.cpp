// Conversion of each slot's stored values into the solver's coefficient pair.
#include <cmath>

#include "circuit/branch_types.h"
#include "circuit/circuit_model.h"

namespace zenta {

namespace {

constexpr double kNepersPerInch = kLineNepersPerInch;
constexpr double kRadiansPerInchHz = kLineRadiansPerInchHz;
constexpr double kDefaultVelocity = 0.75;             // when the stored velocity is 0
constexpr double kLeastAttenuation = 1.0E-18;         // keeps the line's loss above zero

// The coefficients of a slot converted as ordinary type `type`. False when a value that the
// conversion divides by is 0 (the type's zero-divisor rule).
bool ordinary(BranchCoefficients& c, int type, double a, double b, double two_pi, double degrees_per_radian) {
  if (divides_by_zero(type, a, b)) return false;
  const BranchTypeTraits* t = branch_traits(type);
  switch (t != nullptr ? t->conversion : Conversion::as_stored) {
    case Conversion::conductance:
      c = {1.0 / a, 0.0};
      break;
    case Conversion::capacitance:
      c = {0.0, two_pi * a};
      break;
    case Conversion::inductance:
      c = {0.0, -1.0 / (two_pi * a)};
      break;
    case Conversion::inductor_q: {
      double g = b / (two_pi * a * (b * b + 1.0));
      c = {g, -g * b};
      break;
    }
    case Conversion::capacitor_q:
      c = {two_pi * a / b, two_pi * a};
      break;
    case Conversion::series_rl:
      c = {a, -two_pi * b};
      break;
    case Conversion::series_rc:
      c = {a, two_pi * b};
      break;
    case Conversion::parallel_rc:
      c = {1.0 / a, two_pi * b};
      break;
    case Conversion::parallel_rl:
      c = {1.0 / a, -1.0 / (two_pi * b)};
      break;
    case Conversion::phasor:
      c = {a * std::cos(b / degrees_per_radian), a * std::sin(b / degrees_per_radian)};
      break;
    case Conversion::as_stored:
      c = {a, 0.0};
      break;
  }
  return true;
}

}  // namespace

bool convert_branch_values(BranchTable& table, int k, double two_pi, double degrees_per_radian) {
  BranchRecord& b = table.slot[k];
  BranchCoefficients& c = table.coef[k];
  CodeParts parts = decompose_code(b.type_code);
  // A line's later slots were written with its first one.
  if (parts.kind == kLine && parts.position > 0) return true;
  c = {};
  bool ok = true;
  // A macromodel slot converts its value 1 as its base type (kTransformerSlots and the
  // others in branch_types.h), but where its group says otherwise.
  switch (parts.kind) {
    case kOrdinary:
      ok = ordinary(c, parts.base, b.value1, b.value2, two_pi, degrees_per_radian);
      break;
    case kTransformer:
      if (parts.position <= 1) ok = ordinary(c, parts.base, b.value1, 0.0, two_pi, degrees_per_radian);
      else c = {-b.value1, 0.0};  // the coupled currents oppose
      break;
    case kLine:
      {
        if (k + 2 > kBranchSlots) return false;
        double length = table.slot[k + 1].value1;
        double attenuation = table.slot[k + 2].value1;
        double velocity = b.value2 == 0.0 ? kDefaultVelocity : b.value2;
        double alpha_l = attenuation * length * kNepersPerInch + kLeastAttenuation;
        c = {b.value1, length * kRadiansPerInchHz / velocity};
        // sinh directly, so that a tiny loss does not round to a zero series term.
        table.coef[k + 1] = {std::sinh(alpha_l), std::cosh(alpha_l)};
        table.coef[k + 2] = {alpha_l, 0.0};
      }
      break;
    case kTransistor:
      if (parts.position <= 2) ok = ordinary(c, parts.base, b.value1, 0.0, two_pi, degrees_per_radian);
      else c = {b.value2, 0.0};  // the output conductance, as stored
      break;
    case kAmplifier:
      if (parts.position <= 2) ok = ordinary(c, parts.base, b.value1, 0.0, two_pi, degrees_per_radian);
      else c = {b.value1, b.value2};  // gain over output resistance, and the pole
      break;
    default:
      ok = false;
      break;
  }
  if (!ok) c = {};
  return ok;
}

}  // namespace zenta
