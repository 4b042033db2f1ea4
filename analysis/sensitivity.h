// Exact sensitivities of a node's voltage (or impedance) to every parameter, at one point,
// from the adjoint of the nodal equations: a fixed number of solves whatever the number
// of parameters.
#pragma once
#include <cmath>
#include <memory>
#include <vector>

#include "analysis/network_rules.h"
#include "analysis/parameters.h"
#include "circuit/guarded_solve.h"

namespace za {

// The derivative of coefficient `which` (0: coef1, 1: coef2) of `slot` with respect to a
// parameter, in the parameter's own unit (a phase: per degree).
struct Tangent {
  int slot = 0;
  int which = 0;
  double d = 0.0;
};

// What a run of sensitivities holds for all its points: the circuit, its parameters and
// how each moves the coefficients.
struct SensitivityRun {
  const zenta::BranchTable* table = nullptr;  // checked: coefficients converted
  int node_count = 0;
  int node = 1;             // node of solution
  bool impedance = false;   // 1 A injected at the node instead of the sources
  double two_pi = 6.283185307179586;        // constants 2 and 1 of the configuration
  double degrees_per_radian = 57.29577951308232;
  Network net;
  std::vector<Parameter> parameters;
  std::vector<std::vector<Tangent>> tangents;  // per parameter
};

// Fills run.net, run.parameters and run.tangents from the table. False when the table has
// no equations to plan.
bool prepare_run(SensitivityRun& run, const zenta::BranchTable& table, int node_count, int node, bool impedance,
                 double two_pi, double degrees_per_radian);

// One parameter's sensitivities at a point. Per ln p, or per degree for a phase.
struct Sensitivity {
  double s_mag = NAN;       // d ln|V| / d ln p
  double dphase_deg = NAN;  // d phase / d ln p, degrees
  double ddelay_s = NAN;    // d group delay / d ln p, seconds; NaN where the delay is not defined
  Complex dv{NAN, NAN};     // dV/dp (impedance: dZ/dp), per unit of p
};

// A point's outcome: V and its frequency derivative, and every parameter's sensitivities.
struct PointSensitivities {
  bool ok = false;        // false: the point could not be solved or checked; no values
  bool has_delay = false; // the group delay and its sensitivities are defined here
  Complex v, dv_df;
  double delay = NAN;     // -dphi/domega, seconds
  std::vector<Sensitivity> of;  // per parameter of the run
};

// What a point works in, kept for a run so that a point allocates nothing. On the heap:
// about 500 KB.
struct SensitivityTables {
  zenta::EquationPlan plan;
  zenta::KeptReduction reduction;    // A, reduced once for x and x'
  zenta::KeptReduction transposed;   // A^T, reduced once for lambda and mu
  zenta::NodeMatrix equations;       // A as built, for the check of its solves
  zenta::NodeMatrix equations_t;     // A^T as built
  zenta::NodeMatrix derivative;      // dA/df
  zenta::NodeVector x, dx, lambda, mu, b, e;  // b: a right-hand side; e: e_node
  zenta::GuardScratch guard;
  std::vector<SlotValue> values;                 // per slot
  std::vector<std::array<Complex, 2>> grad, grad_f;  // dV/dcoef and dV'/dcoef per slot
  bool planned = false;
};

std::unique_ptr<SensitivityTables> new_sensitivity_tables();

// The sensitivities at f. The equations are the circuit program's own (its plan and build).
void point_sensitivities(const SensitivityRun& run, SensitivityTables& t, double f, PointSensitivities& out);

}  // namespace za
