// Derived columns of the frequency tables and plots.
#include "circuit/derived_columns.h"

#include <cmath>

#include "circuit/codes.h"
#include "circuit/program.h"
#include "circuit/solution_run.h"

namespace zenta {

namespace {
constexpr double kPhaseResolution = 0x1p-44;
}  // namespace

void derive_columns(Program& p, DerivedColumns& d) {
  AnalysisLimits& lim = p.limits;
  const double degrees = p.config.constants[zcfg::kDegreesPerRadian];
  const double two_pi = p.config.constants[zcfg::kTwoPi];
  const double pi = 2.0 * p.config.constants[zcfg::kHalfPi];
  const int n = points_of_kind(p);
  start_points(lim);
  for (int k = 1; k <= n; ++k) {
    double previous = lim.current_freq;
    lim.inverse_freq = 0.0;
    advance_point(lim);
    double f = lim.current_freq;
    double m = p.results.result_mag[k];
    double phi = p.results.result_phase[k];
    d.frequency[k] = f;
    if (lim.result_kind == kImpedance) {
      d.impedance[k] = m;
      d.phase_deg[k] = phi * degrees;
      // At 0 Hz the magnitude is stored signed and its phase is then +-pi: the sign is
      // already in the cosine, so the rectangular parts take the plain magnitude.
      d.resistance[k] = std::fabs(m) * std::cos(phi);
      d.reactance[k] = std::fabs(m) * std::sin(phi);
      continue;
    }
    double x = std::fabs(m / p.state.reference_voltage);
    if (x != 0.0) x = 20.0 * std::log10(x);
    d.level_db[k] = std::trunc(x * 100.0) / 100.0;
    d.phase_deg[k] = f == 0.0 ? 0.0 : phi * degrees;
    d.output_voltage[k] = m;
    if (k >= 2) {
      const double before = p.results.result_phase[k - 1];
      double step = std::fabs(phi - before);
      if (step > pi) step = two_pi - step;
      // A difference below what the phases themselves vouch for (the solutions are checked
      // to 2^-44 of themselves) is rounding, not delay: printed, it would be noise.
      if (step <= kPhaseResolution * std::fmax(std::fabs(phi), std::fabs(before))) step = 0.0;
      d.group_delay[k] = step / ((f - previous) * two_pi);
    }
  }
}

}  // namespace zenta
