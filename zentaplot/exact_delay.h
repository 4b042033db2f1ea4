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

// The equations at f into `rows` (rows 1..n, columns 1..n node voltages and n + 1 the
// injected currents, as the suite's table holds them, with their pattern). `derivative`
// gives dA/df instead (no right-hand side). Returns false where the network has no finite
// equations, or no derivative (a rule in 1/f at 0 Hz). Only the entries of the last build's
// pattern are cleared: a table given to it again allocates and clears nothing more.
bool build_network_equations(const Network& net, double f, Kind kind, int node, bool derivative,
                             zenta::NodeMatrix& rows);

// What the exact delay of one point works in, kept for a run so that a point allocates
// nothing. The caller builds the suite's equations at f into `reduction.table`.
struct DelayTables {
  zenta::KeptReduction reduction;  // the suite's equations, reduced once for both solves
  zenta::NodeMatrix equations;     // their copy as built, for the check of each solve
  zenta::NodeMatrix derivative;    // dA/df
  zenta::NodeVector x, dx, b;      // V, dV/df and the currents -(dA/df) V of its solve
  zenta::GuardScratch guard;       // the check's working copies
};

// -dphi/domega of V(node) at f, in seconds, from the suite's own equations in
// tables.reduction.table and the network's derivative: A x = i and A x' = -(dA/df) x by
// one reduction, each solve with the check of circuit/guarded_solve. False where it is not
// defined or not to be trusted.
bool exact_group_delay(const Network& net, DelayTables& tables, double f, Kind kind, int node, double& delay);

}  // namespace zp
