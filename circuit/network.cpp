// The solver's entry points: the path of its arithmetic, and the voltage of the node of
// solution from one table or two. Building the equations is in equations.cpp, the
// reduction in elimination.h/.cpp, their x86-64 forms in equations_x86.cpp and
// elimination_x86.cpp.
#include "circuit/network.h"

#include <cmath>

#include "circuit/network_parts.h"

namespace zenta {

namespace {

// The path set by a test or benchmark; automatic follows the processor path.
EliminationPath chosen_path = EliminationPath::automatic;

// A path set explicitly wins; otherwise the processor path decides at every call. The result is
// never automatic.
EliminationPath active_path() {
  if (chosen_path != EliminationPath::automatic) return chosen_path;
  return zt::processor_path() == zt::ProcessorPath::avx2 ? EliminationPath::avx2 : EliminationPath::portable;
}

// V(s) from the reduced table.
bool take_voltage(const NodeMatrix& y, int nn, int s, double freq, double half_pi, double& magnitude, double& phase) {
  // The injected currents sit in the column just after the node columns. This works only after the
  // reduction, when row s gives its voltage as that entry divided by the diagonal.
  const int nc = nn + 1;
  return solver::voltage_from(y.re[s][s], y.im[s][s], y.re[s][nc], y.im[s][nc], freq, half_pi, magnitude, phase);
}

}  // namespace

// Complex division b / d, multiplying by the conjugate of d. For d = 3 + 4i and b = 25, t is 25
// and V is 3 - 4i, with magnitude 5. The outputs are written only after the last test, so a failed
// point leaves them alone.
bool solver::voltage_from(double d_re, double d_im, double b_re, double b_im, double freq, double half_pi,
                          double& magnitude, double& phase) {
  const double t = d_re * d_re + d_im * d_im;
  if (t == 0.0) return false;
  const double v_re = (b_re * d_re + b_im * d_im) / t;
  const double v_im = (b_im * d_re - b_re * d_im) / t;
  double m = std::sqrt(v_re * v_re + v_im * v_im);
  if (v_re == 0.0 && v_im == 0.0) return false;
  const double angle = std::atan2(v_im, v_re);
  // At 0 Hz a negative voltage shows as an angle of pi. With b = -2 and d = 1 the magnitude
  // becomes -2, while the phase is still returned as pi.
  if (freq == 0.0 && std::fabs(angle) > half_pi) m = -m;
  if (!std::isfinite(m) || !std::isfinite(angle)) return false;
  magnitude = m;
  phase = angle;
  return true;
}

bool solver::vector_forms() { return active_path() != EliminationPath::portable; }

bool elimination_path_available(EliminationPath path) {
  switch (path) {
    case EliminationPath::automatic:
    case EliminationPath::portable:
      return true;
    case EliminationPath::avx2:
      return zt::processor_path_available(zt::ProcessorPath::avx2);
  }
  return false;
}

bool set_elimination_path(EliminationPath path) {
  // Checked before storing, so an explicit choice that cannot run here never reaches active_path.
  if (!elimination_path_available(path)) return false;
  chosen_path = path;
  return true;
}

EliminationPath elimination_path() { return active_path(); }

bool solve_point(NodeMatrix& y, int node_count, int node_of_solution, double freq, double half_pi,
                 double& magnitude, double& phase) {
  const int nn = node_count;
  const int s = node_of_solution;
  // Guards the table indexes used by the reduction and by take_voltage, so it has to come first.
  if (nn < 1 || nn > kMaxNodes || s < 1 || s > nn) return false;
#if ZT_X86_64
  if (solver::vector_forms()) solver::reduce_avx2(y, nn, s);
  else solver::reduce_portable(y, nn, s);
#else
  solver::reduce_portable(y, nn, s);
#endif
  return take_voltage(y, nn, s, freq, half_pi, magnitude, phase);
}

void solve_two_points(NodeMatrix& y0, NodeMatrix& y1, int node_count, int node_of_solution, const double (&freq)[2],
                      double half_pi, PointSolution (&out)[2]) {
  const int nn = node_count;
  const int s = node_of_solution;
  // Cleared before the range check, so a caller that reuses out does not see an old success when
  // the arguments are refused.
  out[0].ok = out[1].ok = false;
  if (nn < 1 || nn > kMaxNodes || s < 1 || s > nn) return;
  // Sharing one course of reduction needs equal patterns in rows 1 to nn. A table filled by hand
  // has no known pattern, so it sends both tables to solve_point, one after the other.
  bool same = y0.pattern_known && y1.pattern_known;
  for (int r = 1; r <= nn && same; ++r) same = y0.pattern[r] == y1.pattern[r];
  if (!same) {
    out[0].ok = solve_point(y0, nn, s, freq[0], half_pi, out[0].magnitude, out[0].phase);
    out[1].ok = solve_point(y1, nn, s, freq[1], half_pi, out[1].magnitude, out[1].phase);
    return;
  }
#if ZT_X86_64
  if (solver::vector_forms()) solver::reduce_two_avx2(y0, y1, nn, s);
  else solver::reduce_two_portable(y0, y1, nn, s);
#else
  solver::reduce_two_portable(y0, y1, nn, s);
#endif
  // Each voltage is taken with its own frequency, since the sign rule at 0 Hz may apply to one
  // point and not the other. One point can fail without affecting the other.
  out[0].ok = take_voltage(y0, nn, s, freq[0], half_pi, out[0].magnitude, out[0].phase);
  out[1].ok = take_voltage(y1, nn, s, freq[1], half_pi, out[1].magnitude, out[1].phase);
}

}  // namespace zenta
