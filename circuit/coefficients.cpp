// Conversion of each slot's stored values into the solver's coefficient pair.
#include <cmath>

#include "circuit/circuit_model.h"

namespace zenta {

namespace {

constexpr double kNepersPerInch = 9.594104583E-05;    // one db per 100 ft, per inch
constexpr double kRadiansPerInchHz = 5.323445611E-10; // 2 pi / speed of light in inch/s
constexpr double kDefaultVelocity = 0.75;             // when the stored velocity is 0
constexpr double kLeastAttenuation = 1.0E-18;         // keeps the line's loss above zero

bool ordinary(BranchCoefficients& c, int base, double a, double b, double two_pi, double degrees_per_radian) {
  switch (base) {
    case kRes:
      if (a == 0.0) return false;
      c = {1.0 / a, 0.0};
      return true;
    case kCap:
      c = {0.0, two_pi * a};
      return true;
    case kInd:
      if (a == 0.0) return false;
      c = {0.0, -1.0 / (two_pi * a)};
      return true;
    case kLq: {
      if (a == 0.0) return false;
      double g = b / (two_pi * a * (b * b + 1.0));
      c = {g, -g * b};
      return true;
    }
    case kCq:
      if (b == 0.0) return false;
      c = {two_pi * a / b, two_pi * a};
      return true;
    case kSrl:
      c = {a, -two_pi * b};
      return true;
    case kSrc:
      c = {a, two_pi * b};
      return true;
    case kPrc:
      if (a == 0.0) return false;
      c = {1.0 / a, two_pi * b};
      return true;
    case kPrl:
      if (a == 0.0 || b == 0.0) return false;
      c = {1.0 / a, -1.0 / (two_pi * b)};
      return true;
    case kSig:
      c = {a * std::cos(b / degrees_per_radian), a * std::sin(b / degrees_per_radian)};
      return true;
    default:  // IDC, GMS, HFS
      c = {a, 0.0};
      return true;
  }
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
  switch (parts.kind) {
    case kOrdinary:
      ok = ordinary(c, parts.base, b.value1, b.value2, two_pi, degrees_per_radian);
      break;
    case kTransformer:
      if (parts.position <= 1) ok = ordinary(c, kInd, b.value1, 0.0, two_pi, degrees_per_radian);
      else c = {-b.value1, 0.0};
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
      if (parts.position == 0) ok = ordinary(c, kRes, b.value1, 0.0, two_pi, degrees_per_radian);
      else if (parts.position == 1) c = {0.0, two_pi * b.value1};
      else if (parts.position == 2) c = {b.value1, 0.0};
      else c = {b.value2, 0.0};
      break;
    case kAmplifier:
      if (parts.position <= 2) ok = ordinary(c, kRes, b.value1, 0.0, two_pi, degrees_per_radian);
      else c = {b.value1, b.value2};
      break;
    default:
      ok = false;
      break;
  }
  if (!ok) c = {};
  return ok;
}

}  // namespace zenta
