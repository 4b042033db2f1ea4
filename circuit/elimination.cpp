// The reduction's schedule, made from a table's pattern, and the portable forms of its row
// updates: the reference that the processor-specific forms are held to.
#include "circuit/elimination.h"

#include <bit>
#include <cstdint>

#include "circuit/network_parts.h"

namespace zenta::solver {

namespace {

// The groups that hold `columns`.
inline Bits groups_of(Bits columns) {
  Bits groups = 0;
  for (; columns != 0; columns &= columns - 1) groups |= Bits{1} << (std::countr_zero(columns) / 4);
  return groups;
}

inline void update_column(const RowUpdate& u, const PivotRow& p, int c) {
  u.re[c] = u.re[c] + (u.m.re * p.re[c] - u.m.im * p.im[c]);
  u.im[c] = u.im[c] + (u.m.re * p.im[c] + u.m.im * p.re[c]);
}

// Four columns from c, all loads ahead of the stores, which vectorises at -O2.
inline void update_four(const RowUpdate& u, const PivotRow& p, int c) {
  const double* a = p.re + c;
  const double* b = p.im + c;
  double* yr = u.re + c;
  double* yi = u.im + c;
  const double mr = u.m.re, mi = u.m.im;
  const double r0 = yr[0], r1 = yr[1], r2 = yr[2], r3 = yr[3];
  const double i0 = yi[0], i1 = yi[1], i2 = yi[2], i3 = yi[3];
  const double a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
  const double b0 = b[0], b1 = b[1], b2 = b[2], b3 = b[3];
  yr[0] = r0 + (mr * a0 - mi * b0);
  yr[1] = r1 + (mr * a1 - mi * b1);
  yr[2] = r2 + (mr * a2 - mi * b2);
  yr[3] = r3 + (mr * a3 - mi * b3);
  yi[0] = i0 + (mr * b0 + mi * a0);
  yi[1] = i1 + (mr * b1 + mi * a1);
  yi[2] = i2 + (mr * b2 + mi * a2);
  yi[3] = i3 + (mr * b3 + mi * a3);
}

// The forms for any processor.
struct PortableForms {
  static constexpr bool kBatches = false;
  static Bits nonzero_columns(const double* re, const double* im, int nc) {
    Bits bits = 0;
    for (int c = 1; c <= nc; ++c) bits |= Bits{re[c] != 0.0 || im[c] != 0.0} << c;
    return bits;
  }
  static void update_rows(const RowUpdate* rows, int n, const PivotRow& p) {
    const int head = p.k / 4;
    for (int i = 0; i < n; ++i) {
      Bits groups = p.groups;
      if ((groups >> head) & 1) {
        for (int c = p.k + 1; c < 4 * head + 4; ++c) update_column(rows[i], p, c);
        groups &= groups - 1;
      }
      for (; groups != 0; groups &= groups - 1) update_four(rows[i], p, 4 * std::countr_zero(groups));
    }
  }
};

}  // namespace

void trace_schedule(Bits* p, int nn, int s, int last, ReductionSchedule* out) {
  int next = 0;
  for (int k = 1; k <= last; ++k) {
    const Bits pivot_columns = p[k] & beyond(k);
    const Bits column_k = Bits{1} << k;
    if (out != nullptr) {
      out->first[k] = static_cast<std::uint16_t>(next);
      out->groups[k] = static_cast<std::uint16_t>(groups_of(pivot_columns));
    }
    // Only the row of the node of solution is reduced above the pivot: one voltage is wanted.
    for (int r = s < k ? s : k + 1; r <= nn; r = r == s && s < k ? k + 1 : r + 1) {
      if ((p[r] & column_k) == 0) continue;
      p[r] |= pivot_columns;
      if (out != nullptr) out->row[next++] = static_cast<std::uint8_t>(r);
    }
  }
  if (out != nullptr) out->first[last + 1] = static_cast<std::uint16_t>(next);
}

void make_schedule(const NodeMatrix& y, int nn, int s, ReductionSchedule& sc) {
  sc.node_count = nn;
  sc.node_of_solution = s;
  sc.start.fill(0);
  for (int r = 1; r <= nn; ++r) sc.start[r] = y.pattern[r];
  sc.reached = sc.start;
  trace_schedule(sc.reached.data(), nn, s, nn, &sc);
}

void finish_alone(NodeMatrix& y, const ReductionSchedule& sc, int nn, int s, int k) {
  finish_reduction<PortableForms>(y, sc, nn, s, k);
}

void reduce_portable(NodeMatrix& y, int nn, int s) { reduce<PortableForms>(y, nn, s); }
void reduce_two_portable(NodeMatrix& y0, NodeMatrix& y1, int nn, int s) { reduce_two<PortableForms>(y0, y1, nn, s); }

}  // namespace zenta::solver
