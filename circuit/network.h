// The nodal equations of the circuit at one frequency, and their reduction for the
// voltage of the node of solution.
#pragma once
#include <array>
#include <cstdint>

#include "circuit/circuit_model.h"
#include "circuit/codes.h"

namespace zenta {

// Columns of a row of the equation table: 0 to kMaxNodes + 1 in use, padded to whole
// 64-byte lines so that the reduction can load and store a row in eight-column pieces.
constexpr int kMatrixColumns = 48;

// The course of the reduction that follows from the pattern of a table alone, taking every
// pivot as nonzero and every multiplier as finite: which rows each pivot updates and which
// groups of four columns of its row can be nonzero. The points of a run share their
// pattern, so it is made at the first and serves the others; a point whose pivot is 0 or
// whose multiplier is not finite goes on from there with the reduction that follows the
// entries.
struct ReductionSchedule {
  int node_count = 0;  // 0: none made yet
  int node_of_solution = 0;
  std::array<std::uint64_t, kMaxNodes + 1> start{};    // the pattern of rows 1..node_count it was made from
  std::array<std::uint64_t, kMaxNodes + 1> reached{};  // the same after every pivot
  std::array<std::uint16_t, kMaxNodes + 2> first{};    // pivot k updates rows row[first[k] .. first[k + 1])
  std::array<std::uint16_t, kMaxNodes + 1> groups{};   // bit g: columns 4g..4g+3 of pivot row k take part
  std::array<std::uint8_t, kMaxNodes * kMaxNodes> row{};
};

// Complex equation table, real and imaginary parts apart so that row updates vectorise.
// Rows 1 to node_count are node balances; columns 1 to node_count multiply node voltages,
// column node_count + 1 holds the injected currents. Index 0 and the padding are unused
// (building may write 0 into [0][0]).
struct NodeMatrix {
  alignas(64) std::array<std::array<double, kMatrixColumns>, kMaxNodes + 1> re;
  alignas(64) std::array<std::array<double, kMatrixColumns>, kMaxNodes + 1> im;
  // Bit c of pattern[r] is set when entry (r, c) may be nonzero. While pattern_known, every
  // entry of rows 1..kMaxNodes outside the pattern is +0: the next build clears only the
  // pattern, and the reduction starts from it. build_equations sets it; a table filled by
  // hand leaves it false (the default) and is read in full.
  alignas(32) std::array<std::uint64_t, kMaxNodes + 4> pattern;
  bool pattern_known = false;
  ReductionSchedule schedule;  // kept by solve_point
};
static_assert(kMatrixColumns % 8 == 0 && kMatrixColumns >= kMaxNodes + 2);

// What a point of a run needs besides the circuit.
struct PointContext {
  double freq = 0.0;            // Hz
  double inverse_freq = 0.0;    // 1/freq, 0 at 0 Hz
  int result_kind = kResponse;  // a ResultKind: impedance injects 1 A, 3-5 are waveform runs
  int node_of_solution = 1;
  double wave_a = 0.0;          // waveform runs: coefficient pair of this point
  double wave_b = 0.0;
};

// The entries of the equation table that the plan stamps, and what each sums. A place is
// an entry's index from y.re[0][0] (and y.im[0][0]): kMatrixColumns * row + col. A term is
// the index of a double in the point's values: 4 * v for value v, 4 * v + 2 for its
// negative, where value 0 is +0 and value p + 1 that of slot by_rule[p].
// Entries of two or more terms go in blocks of four, places[4 * b .. 4 * b + 3] for block
// b, summed side by side: entry i of the block is 0 plus term[first + 4 * t + i] for
// t = 0 .. count - 1, in table order. Term 0 (+0) pads an entry with fewer terms and fills
// a block short of four entries, whose place is then 0 ([0][0]).
struct StampBlock {
  int first;
  int count;
};

// An entry of one term: written as 0 plus that term.
struct SingleStamp {
  int term;
  int place;
};

// What every point of a run shares: the branches that take part, the rule that values
// each, the coefficients of those valued by a simple rule, and the entries that their
// stamps reach, each with its additions in table order (none into row or column 0). Made
// by plan_equations from the branch table; it holds while the table and node count stay.
struct EquationPlan {
  bool ok = false;  // false: node_count out of range or a node outside 0..node_count
  int node_count = 0;
  std::array<int, kBranchSlots + 1> rule_of{};  // per slot, its rule (0: takes no part)
  std::array<int, kBranchSlots> by_rule{};      // taking part slots, grouped by rule
  std::array<int, 16> rule_start{};             // group of rule r: by_rule[rule_start[r] .. rule_start[r + 1])
  // (coef1, coef2) of slot by_rule[p] at 2 * p, side by side so that each group of a simple
  // rule is valued in one pass over them.
  alignas(16) std::array<double, 2 * kBranchSlots> coef;
  std::array<int, 4 * kBranchSlots> places;       // the first 4 * block_count are set
  std::array<StampBlock, kBranchSlots> blocks;    // the first block_count are set
  int block_count = 0;
  // Entries by falling number of terms, so that the padding stays small: at most four times
  // the largest entry's terms beyond the terms themselves.
  std::array<int, 20 * kBranchSlots> term;  // the first term_count are set
  int term_count = 0;
  std::array<SingleStamp, 4 * kBranchSlots> single;  // the first single_count are set
  int single_count = 0;
  std::array<std::uint64_t, kMaxNodes + 1> row_pattern{};  // bit c of row r: (r, c) receives stamps
};

// Plans the equations of `table` with `node_count` nodes. Returns plan.ok.
bool plan_equations(const BranchTable& table, int node_count, EquationPlan& plan);

// Clears rows 1..node_count and stamps every branch that takes part (impedance injection
// first for kind 2). Returns false when the point has no finite equations: a line with no
// equivalent there (D of 0), a value that is not finite (e.g. a 0 Ohm series R-L at 0 Hz),
// or a node outside 0..node_count (node_count itself 1 to 40). `table` is the one planned.
bool build_equations(const EquationPlan& plan, const BranchTable& table, const PointContext& point, NodeMatrix& y);

// The same for a single point: plans and builds.
bool build_equations(const BranchTable& table, int node_count, const PointContext& point, NodeMatrix& y);

// The forms of the arithmetic of a point (stamp sums and elimination). All give the same
// results to the last bit; the processor-specific ones are faster where the processor has
// them. `automatic` follows the processor path (lib/processor_path.h).
enum class EliminationPath { automatic, portable, avx2 };

// Whether this build and processor can run `path`.
bool elimination_path_available(EliminationPath path);
// Chooses the path of every later point (tests and benchmarks). False, and no change, when
// the path is not available.
bool set_elimination_path(EliminationPath path);
// The path in use (never automatic).
EliminationPath elimination_path();

// Eliminates without row exchange and takes V(node_of_solution). Returns false when the
// point fails (zero diagonal, V exactly 0, or a result that is not finite); magnitude and
// phase are then left unchanged.
// `half_pi` is constant 3 of the configuration: at 0 Hz a phase beyond it signs the magnitude.
bool solve_point(NodeMatrix& y, int node_count, int node_of_solution, double freq, double half_pi,
                 double& magnitude, double& phase);

// The outcome of a point: ok false when it fails (magnitude and phase then 0 or as before).
struct PointSolution {
  bool ok = false;
  double magnitude = 0.0;
  double phase = 0.0;
};

// Two points of one run at once, each with the same results as solve_point gives it: tables
// built from the same plan share the course of their reduction, and their pivot chains,
// independent, overlap. Tables whose patterns differ are solved one after the other.
void solve_two_points(NodeMatrix& y0, NodeMatrix& y1, int node_count, int node_of_solution, const double (&freq)[2],
                      double half_pi, PointSolution (&out)[2]);

// ---------------------------------------------------------------------------------------
// Tables of one circuit side by side
//
// A Monte Carlo sample, or a corner of a tolerance box, is the circuit with other values:
// the same branches, types and nodes, so the same plan and the same course of the
// reduction. solve_batch builds and reduces up to kLanes such tables at one point, table l
// in lane l of every vector, all in the one fixed order of the schedule; each lane takes
// exactly the operations of the portable path for its table alone, and so the same bits.
// Usage, one BatchWork per thread (it is large: allocate it):
//   plan_equations(tables[0], node_count, plan);
//   load_batch(plan, tables, count, work);          // once per set of tables
//   for each point: solve_batch(work, point, half_pi, &guard, out);

// Tables a batch solves side by side: one vector of four doubles (AVX2) per entry part.
constexpr int kLanes = 4;

// Entry (r, c) of kLanes tables: lane l is table l's. One 64-byte line.
struct alignas(64) LaneEntry {
  std::array<double, kLanes> re;
  std::array<double, kLanes> im;
};
using LaneMatrix = std::array<std::array<LaneEntry, kMatrixColumns>, kMaxNodes + 1>;
using LaneVector = std::array<LaneEntry, kMaxNodes + 2>;  // [1..node_count] in use

enum class SolveCheck : unsigned char;  // circuit/guarded_solve.h
struct GuardScratch;

// What a batch keeps from point to point: its tables' coefficients, the equations as built
// (for the check) and in reduction, the course of the reduction, and a table of one lane
// for a lane that leaves that course. Filled by load_batch; the tables stay the caller's.
struct BatchWork {
  int count = 0;      // tables loaded, 1..kLanes (0: none); lanes beyond it repeat table 0
  int node_count = 0;
  std::array<const BranchTable*, kLanes> tables{};
  const EquationPlan* plan = nullptr;
  // (coef1, coef2) of slot plan.by_rule[p] of table l at [l][2p], as plan.coef holds table 0's.
  alignas(16) std::array<std::array<double, 2 * kBranchSlots>, kLanes> coef;  // SSE2 loads of pairs
  alignas(64) LaneMatrix kept;  // the equations as built, rows 1..node_count
  alignas(64) LaneMatrix y;     // the same in reduction
  alignas(64) LaneVector x;     // every node voltage, for the check
  // Per value v of the plan: (re, im, -re, -im) at 4v, each a lane per table.
  alignas(64) std::array<std::array<double, kLanes>, 4 * (kBranchSlots + 1)> values;
  std::array<std::uint64_t, kMaxNodes + 1> pattern{};  // of the equations as built this point
  std::array<std::uint64_t, kMaxNodes + 1> filled{};   // entries of y that may be nonzero now
  bool cleared = false;                                 // y's entries outside `filled` are +0
  ReductionSchedule schedule;
  std::array<std::uint64_t, kMaxNodes + 2> columns{};  // pivot k's row, beyond k, that can be nonzero
  // The same schedule by rows: row r takes pivots by_row[by_row_first[r] .. by_row_first[r + 1]),
  // in increasing order.
  std::array<std::uint16_t, kMaxNodes + 2> by_row_first{};
  std::array<std::uint8_t, kMaxNodes * kMaxNodes> by_row{};
  NodeMatrix alone;  // a lane on its own: a pivot of 0 or a multiplier that is not finite
};

// One table's outcome at a point, as build_equations, solve_point and check_point give it
// alone: ok false when the point fails (no finite equations, or the solve fails).
struct LaneSolution {
  bool ok = false;
  double magnitude = 0.0;
  double phase = 0.0;
  SolveCheck check{};  // kept when not checked
};

// Takes `count` (1..kLanes) tables of the circuit that `plan` was planned from, differing
// in their values only. False, and nothing loaded, when count is out of range or the plan
// is not ok.
bool load_batch(const EquationPlan& plan, const BranchTable* const* tables, int count, BatchWork& work);

// Every loaded table at `point` (node of solution point.node_of_solution); out[0..count).
// With `guard`, each lane takes check_point's course: a lane whose residual shows nothing
// lost keeps its bits, one that fails the screen is checked and refined alone. The
// circuit program's run also skips a node of solution that floats and solves a waveform
// point of coefficient 0 with a unit drive: those are the caller's, as for solve_point.
void solve_batch(BatchWork& work, const PointContext& point, double half_pi, GuardScratch* guard, LaneSolution* out);

}  // namespace zenta
