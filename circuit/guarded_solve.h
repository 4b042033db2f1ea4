// The check that follows the elimination of a point: the residual of the equations in
// more precision than the solve, and, where it shows lost digits, refinement with the same
// elimination, then a solve with row exchanges. A point whose residual shows nothing lost
// keeps the elimination's own result, bit for bit.
#pragma once
#include <array>
#include <complex>

#include "circuit/network.h"

namespace zenta {

using Complex = std::complex<double>;
using NodeVector = std::array<Complex, kMaxNodes + 1>;  // x[1..node_count]; 0 unused

// A backward error above this means the elimination without row exchanges lost digits that
// a stable solve keeps: a stable one stays within a few units of 2^-53 times the node
// count, and 2^-40 leaves ample room for 40 nodes.
constexpr double kTrustedBackwardError = 0x1p-40;
// A pivot below this part of its row's entries lost about 12 of the 53 bits to
// cancellation: the residual's correction tells whether the solution lost them too.
constexpr double kPivotCancellation = 0x1p-12;

// What the check made of a point.
enum class SolveCheck : unsigned char {
  kept,        // the elimination's result: its residual shows no lost digit
  refined,     // made good by refinement with the same elimination
  pivoted,     // made good by a solve with row exchanges, refined
  inaccurate,  // no solve reached the printed digits: the best one is kept, with a caution
};

// Row exchanges for the solve of last resort: the factors of rows 1..n, columns 1..n.
struct PivotedFactors {
  std::array<std::array<Complex, kMaxNodes + 1>, kMaxNodes + 1> lu;
  std::array<int, kMaxNodes + 1> row{};  // row[k]: the equation that stands at position k
};

// Working copies of a check, kept with the program so that a point allocates nothing.
struct GuardScratch {
  std::array<NodeMatrix, 2> kept;  // the equations of up to two points as built, before their reduction
  NodeMatrix work;                 // a correction's reduction
  PivotedFactors factors;
  NodeVector x, r, d;
};

// A point's voltage as the circuit program reports it: `magnitude` signed at 0 Hz by a
// phase beyond half_pi. False when V is 0 or not finite.
bool voltage_of(Complex v, double freq, double half_pi, double& magnitude, double& phase);

// Rows 1..node_count of the equations, columns up to the injected currents, and their
// pattern: what the check needs of a table before its reduction overwrites it.
void keep_equations(const NodeMatrix& from, int node_count, NodeMatrix& to);

// The check of a point after solve_point (or solve_two_points) reduced `reduced` from
// `kept` and gave magnitude and phase: returns kept and leaves them as they are, or replaces
// them by the better solution.
SolveCheck check_point(const NodeMatrix& kept, const NodeMatrix& reduced, int node_count, int node_of_solution,
                       double freq, double half_pi, GuardScratch& scratch, double& magnitude, double& phase);

// Every node voltage of `equations` (rows 1..node_count, node_count + 1 columns), by the
// circuit program's elimination with the same check. x[1..node_count]. Returns false, or
// the outcome in `check`.
bool solve_all_checked(const NodeMatrix& equations, int node_count, GuardScratch& scratch, NodeVector& x,
                       SolveCheck& check);

// A table reduced once for several right-hand sides: the reduction for node node_count,
// without row exchanges, whose entries below each pivot stay as the reduction found them,
// so that they give its multipliers again.
struct KeptReduction {
  using Pair = double __attribute__((vector_size(16)));
  using PivotColumn = std::array<Pair, kMaxNodes / 2 + 1>;  // rows 2j and 2j + 1 in lane 0 and 1

  NodeMatrix table;     // the equations, built by the caller and reduced by solve_all_kept
  bool usable = false;  // the reduction gave a full solution: no zero pivot, every entry finite
  // The multipliers -q / pivot of the entries below each pivot k (m_re[k], m_im[k], by row;
  // 0 where the reduction found q = 0, at rows k and before, and beyond the last row), worked
  // out once for every further right-hand side; `factored` when they are this reduction's.
  std::array<PivotColumn, kMaxNodes + 1> m_re, m_im;
  bool factored = false;
};

// solve_all_checked of `equations`, whose copy the caller built in `kept.table` (rows
// 1..node_count with their pattern, or a table filled by hand): reduces it there once and
// keeps the reduction, whose further solves serve the check's corrections instead of a
// reduction each. The same x and check as solve_all_checked, bit for bit.
bool solve_all_kept(const NodeMatrix& equations, int node_count, GuardScratch& scratch, KeptReduction& kept,
                    NodeVector& x, SolveCheck& check);

// The equations of the last solve_all_kept with their injected currents replaced by
// b[1..node_count] (written into `equations`, column node_count + 1), solved by the kept
// reduction with the same check: the same x and check as solve_all_checked of those
// equations, bit for bit, at the cost of a substitution where that reduces again. Column
// node_count + 1 of kept.table is overwritten. b must hold no -0 (the built tables hold
// none, which is what makes a skipped m * 0 leave an entry as it is).
bool solve_again_checked(NodeMatrix& equations, int node_count, const NodeVector& b, GuardScratch& scratch,
                         KeptReduction& kept, NodeVector& x, SolveCheck& check);

// solve_again_checked of two right-hand sides, b[0] and then b[1]: the same x, check and
// result (solved) of each, bit for bit, their substitutions and screens side by side, so
// that the two chains of each substitution overlap. A right-hand side whose screen fails
// is solved again alone.
void solve_two_again_checked(NodeMatrix& equations, int node_count, const std::array<const NodeVector*, 2>& b,
                             GuardScratch& scratch, KeptReduction& kept, const std::array<NodeVector*, 2>& x,
                             std::array<SolveCheck, 2>& check, std::array<bool, 2>& solved);

// A^T x = b[1..node_count] for the equations of the last solve_all_kept, by its own factors
// (A = L U without row exchanges: U^T then L^T substituted, no reduction of A^T), checked by
// the residual against the equations transposed as solve_all_checked checks its own and
// refined by the same substitutions. False where the kept reduction is not usable, a
// substitution gives no finite solution, or the check cannot vouch for the digits (check
// then says inaccurate): the caller reduces A^T itself. check is kept or refined otherwise.
bool solve_transposed_checked(const NodeMatrix& equations, int node_count, const NodeVector& b,
                              GuardScratch& scratch, KeptReduction& kept, NodeVector& x, SolveCheck& check);

// The componentwise backward error of x for the transposed equations A^T x = b.
double backward_error_transposed(const NodeMatrix& equations, int node_count, const NodeVector& b,
                                 const NodeVector& x, NodeVector* residual = nullptr);

// Componentwise backward error of x for the equations: max over rows of
// |b - A x| / (|A| |x| + |b|), the residual summed in twice the working precision.
double backward_error(const NodeMatrix& equations, int node_count, const NodeVector& x, NodeVector* residual = nullptr);

}  // namespace zenta
