// The exact group delay: the derivative of the nodal equations with respect to frequency,
// A(w) x' = -(dA/dw) x, so that dV/dw and -dphi/dw follow at every point without a
// difference over the sweep step.
#pragma once
#include <vector>

#include "circuit/guarded_solve.h"
#include "zentaplot/data.h"

namespace zp {

// The solver's view of one slot of the branch table, as the circuit check left it.
struct SolverSlot {
  int kind = 0;             // 0 ordinary, 1 transformer, 2 line, 3 transistor, 4 amplifier
  int position = 0;         // slot within its group
  int base = 0;             // branch type whose rule applies
  int plus = 0, minus = 0;  // nodes
  int status = 0;           // > 0 closed; the controlling slot of a controlled source
  double coef1 = 0.0, coef2 = 0.0;
  bool takes_part = false;  // closed, and a controlled source's controller closed too
};

// The circuit as the equations see it: slots 1..count (index 0 unused).
struct Network {
  int node_count = 0;
  std::vector<SolverSlot> slot;
  double two_pi = 6.283185307179586;  // constant 2 of the configuration
};

// The equations at f: n rows of n + 1 columns (node voltages, then the injected currents),
// row-major, node r at row r - 1. `derivative` gives dA/df instead (no right-hand side).
// Returns false where the network has no finite equations, or no derivative (a rule in
// 1/f at 0 Hz).
bool build_network_equations(const Network& net, double f, Kind kind, int node, bool derivative,
                             std::vector<Complex>& rows);

// Solves the n x n system in `rows` (n + 1 columns, the last the right-hand side) as the
// circuit program solves its points, with the same check (circuit/guarded_solve.h). False
// when it is singular or no solve can vouch for its digits.
bool solve_checked(const std::vector<Complex>& rows, int n, zenta::GuardScratch& scratch, std::vector<Complex>& x);

// -dphi/domega of V(node) at f, in seconds, from `equations` (the suite's own, n x (n + 1))
// and the network's derivative. False where it is not defined or not to be trusted.
bool exact_group_delay(const Network& net, const std::vector<Complex>& equations, double f, Kind kind, int node,
                       zenta::GuardScratch& scratch, double& delay);

}  // namespace zp
