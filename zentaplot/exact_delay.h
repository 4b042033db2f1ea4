// The exact group delay: the derivative of the nodal equations with respect to frequency,
// A(w) x' = -(dA/dw) x, so that dV/dw and -dphi/dw follow at every point without a
// difference over the sweep step.
#pragma once
#include <vector>

#include "analysis/network_rules.h"
#include "circuit/guarded_solve.h"
#include "zentaplot/data.h"

namespace zp {

// The circuit as the equations see it (analysis/network_rules.h).
using za::Network;
using za::SolverSlot;

// The equations at f, or their derivative dA/df, for a run of `kind`
// (za::build_network_equations).
inline bool build_network_equations(const Network& net, double f, Kind kind, int node, bool derivative,
                                    zenta::NodeMatrix& rows) {
  return za::build_network_equations(net, f, kind == Kind::impedance, node, derivative, rows);
}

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
