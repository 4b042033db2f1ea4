// The nodal equations of the circuit at one frequency, and their reduction for the
// voltage of the node of solution.
#pragma once
#include <array>

#include "circuit/circuit_model.h"

namespace zenta {

// Complex equation table, real and imaginary parts apart so that row updates vectorise.
// Rows 1 to node_count are node balances; columns 1 to node_count multiply node voltages,
// column node_count + 1 holds the injected currents. Index 0 is unused.
struct NodeMatrix {
  alignas(64) std::array<std::array<double, kMaxNodes + 2>, kMaxNodes + 1> re;
  alignas(64) std::array<std::array<double, kMaxNodes + 2>, kMaxNodes + 1> im;
};

// What a point of a run needs besides the circuit.
struct PointContext {
  double freq = 0.0;          // Hz
  double inverse_freq = 0.0;  // 1/freq, 0 at 0 Hz
  int result_kind = 1;        // 1 response, 2 impedance, 3-5 waveform runs
  int node_of_solution = 1;
  double wave_a = 0.0;        // waveform runs: coefficient pair of this point
  double wave_b = 0.0;
};

// Clears rows 1..node_count and stamps every branch that takes part (impedance injection
// first for kind 2). Returns false when the point has no finite equations: a line with no
// equivalent there (D of 0), a value that is not finite (e.g. a 0 Ohm series R-L at 0 Hz),
// or a node outside 0..node_count (node_count itself 1 to 40).
bool build_equations(const BranchTable& table, int node_count, const PointContext& point, NodeMatrix& y);

// Eliminates without row exchange and takes V(node_of_solution). Returns false when the
// point fails (zero diagonal, V exactly 0, or a result that is not finite); magnitude and
// phase are then left unchanged.
// `half_pi` is constant 3 of the configuration: at 0 Hz a phase beyond it signs the magnitude.
bool solve_point(NodeMatrix& y, int node_count, int node_of_solution, double freq, double half_pi,
                 double& magnitude, double& phase);

}  // namespace zenta
