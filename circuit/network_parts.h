// What the solver's files share, for them alone: a point's values, and the forms of its
// stamp sums, table clearing and reduction on each processor path. The entry points are in
// network.h; the point rules and the plan in equations.cpp; the reduction in
// elimination.h/.cpp; the x86-64 forms in equations_x86.cpp and elimination_x86.cpp.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>

#include "circuit/network.h"
#include "lib/processor_path.h"

namespace zenta::solver {

constexpr double kInductorAtDc = 1.0E6;  // conductance of an inductor at 0 Hz

struct Admittance {
  double re = 0.0;
  double im = 0.0;
};

inline bool finite(Admittance y) { return std::isfinite(y.re) && std::isfinite(y.im); }

// Per value v, (re, im, -re, -im) at 4 * v: a term of the plan indexes its pair.
using SignedValues = std::array<double, 4 * (kBranchSlots + 1)>;

// -x is exact, and y + (-x) is y - x to the last bit.
inline void put(SignedValues& value, int v, Admittance a) {
  double* p = value.data() + 4 * v;
  p[0] = a.re;
  p[1] = a.im;
  p[2] = -a.re;
  p[3] = -a.im;
}

using Rows = std::array<std::uint64_t, kMaxNodes + 1>;

// Bit 4g of the result: group g of `columns` (columns 4g..4g+3) holds one of them.
inline std::uint64_t group_marks(std::uint64_t columns) {
  columns |= columns >> 2;
  columns |= columns >> 1;
  return columns & 0x1111111111111111u;
}

// V = b / d as the circuit program forms a node voltage: magnitude signed at 0 Hz by a phase
// beyond half_pi. False when d or V is 0 or V is not finite (magnitude and phase unchanged).
bool voltage_from(double d_re, double d_im, double b_re, double b_im, double freq, double half_pi,
                  double& magnitude, double& phase);

// Every value of a point by the portable forms, the simple rules' from `coef` (laid out as
// plan.coef, for another table of the plan's circuit) and the rest from `table`: what
// build_equations takes for `table` planned alone. False when one is not finite.
bool value_point_with(const EquationPlan& plan, const double* coef, const BranchTable& table,
                      const PointContext& point, SignedValues& value);

// Whether this point runs the vector forms (the path chosen in network.cpp).
bool vector_forms();

// The pattern to that of `stamped` (rows 1..kMaxNodes), whose entries the caller writes whole.
void take_pattern(NodeMatrix& y, const Rows& stamped);
// Every entry of rows 1..kMaxNodes to +0, and the pattern to that of `stamped`.
void clear_table_portable(NodeMatrix& y, const Rows& stamped);

// The reduction of one table, and of two built by one plan (elimination.cpp).
void reduce_portable(NodeMatrix& y, int nn, int s);
void reduce_two_portable(NodeMatrix& y0, NodeMatrix& y1, int nn, int s);

// From pivot k on, a table that left the schedule `sc` at k (pivots before k done by it):
// the reduction that follows the entries, as solve_point goes on (elimination.cpp).
void finish_alone(NodeMatrix& y, const ReductionSchedule& sc, int nn, int s, int k);

// A batch's stamp sums, reduction and check screen (lanes.h), each form the same bits. The
// reduction's stop[l]: the pivot where lane l left the schedule, nn + 1 when it did not.
// The screen: the lanes of `going` whose result stands without check_point's further course.
void stamp_lanes_portable(BatchWork& w, const Rows& stamped, int injected_row);
void reduce_lanes_portable(BatchWork& w, int nn, int* stop);
bool reduce_rows_portable(BatchWork& w, int nn);  // the same row by row; false: a lane leaves it
unsigned screen_lanes_portable(BatchWork& w, int nn, int s, unsigned going);

#if ZT_X86_64
void stamp_lanes_avx2(BatchWork& w, const Rows& stamped, int injected_row);
void reduce_lanes_avx2(BatchWork& w, int nn, int* stop);
bool reduce_rows_avx2(BatchWork& w, int nn);
unsigned screen_lanes_avx2(BatchWork& w, int nn, int s, unsigned going);

// The x86-64 forms, the same bits as the portable ones. equations_x86.cpp: the values of
// the simple rules up to kSrlRule (SSE2), the stamp sums (SSE2) and the clearing (AVX2).
bool value_simple_sse2(const EquationPlan& plan, const double* coef, double f, double inverse_f, SignedValues& value);
void sum_stamps_sse2(const EquationPlan& plan, const double* values, NodeMatrix& y);
void clear_table_avx2(NodeMatrix& y, const Rows& stamped);  // y.pattern_known only
// elimination_x86.cpp: the reduction (AVX2).
void reduce_avx2(NodeMatrix& y, int nn, int s);
void reduce_two_avx2(NodeMatrix& y0, NodeMatrix& y1, int nn, int s);
#endif

}  // namespace zenta::solver
