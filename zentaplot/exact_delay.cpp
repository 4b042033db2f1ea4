// The exact group delay of a point, from the equations and their frequency derivative.
#include "zentaplot/exact_delay.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "lib/complex_quotient.h"

namespace zp {

bool exact_group_delay(const Network& net, DelayTables& t, double f, Kind kind, int node, double& delay) {
  const int n = net.node_count;
  if (node < 1 || node > n || n > zenta::kMaxNodes) return false;
  zenta::keep_equations(t.reduction.table, n, t.equations);
  zenta::SolveCheck check = zenta::SolveCheck::kept;
  if (!zenta::solve_all_kept(t.equations, n, t.guard, t.reduction, t.x, check) || check == zenta::SolveCheck::inaccurate)
    return false;
  if (!build_network_equations(net, f, kind, node, true, t.derivative)) return false;
  // A x' = -(dA/df) x, with A the suite's own matrix, by its kept reduction. The products in
  // the order of the columns, as complex products form them; 0 - s rather than -s, so that
  // no current is -0.
  // Two lanes (real, imaginary) of GCC's generic vectors, x read whole: (a xr - b xi,
  // a xi + b xr) as a xr + (-(b xi)) and a xi + b xr, the same bits.
  using Pair = double __attribute__((vector_size(16)));
  const zenta::NodeMatrix& da = t.derivative;
  for (int r = 1; r <= n; ++r) {
    Pair sum{0.0, 0.0};
    const std::uint64_t columns = da.pattern[static_cast<std::size_t>(r)] & ((std::uint64_t{2} << n) - 2);
    for (std::uint64_t bits = columns; bits != 0; bits &= bits - 1) {
      const int c = std::countr_zero(bits);
      const double a = da.re[r][c], b = da.im[r][c];
      Pair xv;
      std::memcpy(&xv, &t.x[static_cast<std::size_t>(c)], sizeof xv);
      const Pair by_a = Pair{a, a} * xv;  // a xr, a xi
      const Pair by_b = Pair{b, b} * xv;  // b xr, b xi
      sum += by_a + Pair{-by_b[1], by_b[0]};
    }
    t.b[static_cast<std::size_t>(r)] = {0.0 - sum[0], 0.0 - sum[1]};
  }
  if (!zenta::solve_again_checked(t.equations, n, t.b, t.guard, t.reduction, t.dx, check) ||
      check == zenta::SolveCheck::inaccurate)
    return false;
  const Complex v = t.x[static_cast<std::size_t>(node)];
  if (v == Complex{}) return false;
  // phi = arg V, so dphi/df = Im(V'/V); d/domega = d/df / 2 pi.
  delay = -std::imag(zt::quotient(t.dx[static_cast<std::size_t>(node)], v)) / net.two_pi;
  return std::isfinite(delay);
}

}  // namespace zp
