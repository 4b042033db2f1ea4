// The nodal equations of one analysis point: the per-frequency rule of every branch type,
// the stamps into the equation table, and the reduction for one node voltage.
#include "circuit/network.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zenta {

namespace {

constexpr double kInductorAtDc = 1.0E6;  // conductance of an inductor at 0 Hz

struct Admittance {
  double re = 0.0;
  double im = 0.0;
};

bool finite(Admittance y) { return std::isfinite(y.re) && std::isfinite(y.im); }

bool is_controlled(int base) { return base == kGms || base == kHfs; }

// A slot takes part while it is closed; a controlled source also needs a closed controller
// within the circuit.
bool takes_part(const BranchTable& table, int j) {
  const BranchRecord& b = table.slot[j];
  if (b.status <= 0) return false;
  if (!is_controlled(decompose_code(b.type_code).base)) return true;
  return b.status <= table.count && table.slot[b.status].status > 0;
}

// Series and shunt admittances of the line whose first slot is j0. False when the line
// has no finite equivalent at this frequency (D of zero: no loss and a whole number of
// half waves, or Zo of zero).
bool line_admittances(const BranchTable& table, int j0, double freq, Admittance& series, Admittance& shunt) {
  if (j0 < 1 || j0 + 2 > kBranchSlots) return false;
  const double zo = table.coef[j0].coef1;
  const double beta_l = freq * table.coef[j0].coef2;
  const double c = std::cos(beta_l);
  const double s = std::sin(beta_l);
  const double a = table.coef[j0 + 1].coef1;  // sinh(alpha l)
  const double ch = table.coef[j0 + 1].coef2; // cosh(alpha l)
  const double sinh_re = c * a;
  const double sinh_im = s * ch;
  const double cosh_m1_re = c * ch - 1.0;
  const double cosh_m1_im = s * a;
  const double d = (sinh_re * sinh_re + sinh_im * sinh_im) * zo;
  if (d == 0.0) return false;
  series = {sinh_re / d, -(sinh_im / d)};
  shunt = {series.re * cosh_m1_re - series.im * cosh_m1_im, series.re * cosh_m1_im + series.im * cosh_m1_re};
  return finite(series) && finite(shunt);
}

// Admittance of a passive slot at the point by its own rule (macromodel rules included).
// False when it has none there (a line at D = 0). A source has no admittance: zero.
bool passive_admittance(const BranchTable& table, int j, const PointContext& point, Admittance& y) {
  const CodeParts parts = decompose_code(table.slot[j].type_code);
  const double f = point.freq;
  const double inverse_f = point.inverse_freq;
  double g = table.coef[j].coef1;
  double b = table.coef[j].coef2;
  y = {};
  if (parts.kind == kLine) {
    Admittance series, shunt;
    if (!line_admittances(table, j - parts.position, f, series, shunt)) return false;
    y = parts.position == 1 ? series : shunt;
    return true;
  }
  if (parts.kind == kAmplifier) {
    if (parts.position <= 2) y = {g, b};
    return true;
  }
  switch (parts.base) {
    case kRes:
      break;
    case kCap:
    case kPrc:
      b = b * f;
      break;
    case kInd:
    case kPrl:
      b = b * inverse_f;
      if (f == 0.0) g = kInductorAtDc;
      break;
    case kLq:
      g = g * inverse_f;
      b = b * inverse_f;
      if (f == 0.0) g = kInductorAtDc;
      break;
    case kCq:
      g = g * f;
      b = b * f;
      break;
    case kSrl: {
      const double x = b * f;
      const double t = g * g + x * x;
      g = g / t;
      b = x / t;
      break;
    }
    case kSrc: {
      const double x = b * f;
      const double t = x * x * g * g + 1.0;
      b = x / t;
      g = table.coef[j].coef1 * x * b;
      break;
    }
    default:
      return true;
  }
  y = {g, b};
  return true;
}

// Factor of a controlled slot: GMS as stored, HFS times its controller's admittance, and
// the amplifier's single pole for its output sources.
bool controlled_factor(const BranchTable& table, int j, const PointContext& point, Admittance& y) {
  const CodeParts parts = decompose_code(table.slot[j].type_code);
  const double g = table.coef[j].coef1;
  if (parts.kind == kAmplifier) {
    // The stored 1/fc carries the opposite sign to the gain (-1/fc with +A/Rout, +1/fc with
    // -A/Rout); taken as it is, the inverting input's pole would lead where the other lags
    // and the amplifier would answer a common-mode input. Both take the lag, so that each is
    // (gain)/(1 + j f/fc).
    const double x = -point.freq * std::fabs(table.coef[j].coef2);
    const double pole_g = g / (1.0 + x * x);
    y = {pole_g, pole_g * x};
    return true;
  }
  if (parts.base == kGms) {
    y = {g, table.coef[j].coef2};
    return true;
  }
  Admittance controller;
  if (!passive_admittance(table, table.slot[j].status, point, controller)) return false;
  y = {g * controller.re, g * controller.im};
  return true;
}

struct Stamper {
  NodeMatrix& y;
  int rhs;

  void add(int r, int c, Admittance v) {
    if (r == 0 || c == 0) return;
    y.re[r][c] += v.re;
    y.im[r][c] += v.im;
  }
  void sub(int r, int c, Admittance v) {
    if (r == 0 || c == 0) return;
    y.re[r][c] -= v.re;
    y.im[r][c] -= v.im;
  }
  void admittance(int plus, int minus, Admittance v) {
    add(minus, minus, v);
    sub(plus, minus, v);
    add(plus, plus, v);
    sub(minus, plus, v);
  }
  void source(int plus, int minus, Admittance s) {
    add(plus, rhs, s);
    sub(minus, rhs, s);
  }
  void controlled(int plus, int minus, int control_plus, int control_minus, Admittance v) {
    add(minus, control_plus, v);
    sub(plus, control_plus, v);
    add(plus, control_minus, v);
    sub(minus, control_minus, v);
  }
};

bool node_in_range(int node, int node_count) { return node >= 0 && node <= node_count; }

}  // namespace

bool build_equations(const BranchTable& table, int node_count, const PointContext& point, NodeMatrix& y) {
  if (node_count < 1 || node_count > kMaxNodes) return false;
  const int count = std::min(table.count, kBranchSlots);
  const int rhs = node_count + 1;
  // Rows 1..node_count in one clear per table, unused columns with them: cheaper than a
  // clear of each row's span.
  std::memset(&y.re[1], 0, static_cast<std::size_t>(node_count) * sizeof(y.re[1]));
  std::memset(&y.im[1], 0, static_cast<std::size_t>(node_count) * sizeof(y.im[1]));
  const bool impedance_run = point.result_kind == 2;
  const bool waveform_run = point.result_kind >= 3;
  if (impedance_run) {
    if (point.node_of_solution < 1 || point.node_of_solution > node_count) return false;
    y.re[point.node_of_solution][rhs] = 1.0;
  }
  Stamper stamp{y, rhs};
  for (int j = 1; j <= count; ++j) {
    if (!takes_part(table, j)) continue;
    const BranchRecord& b = table.slot[j];
    if (!node_in_range(b.plus_node, node_count) || !node_in_range(b.minus_node, node_count)) return false;
    const CodeParts parts = decompose_code(b.type_code);
    Admittance v;
    if (parts.base == kSig && parts.kind == kOrdinary) {
      if (impedance_run) continue;
      if (waveform_run) v = {point.wave_a * b.value1, point.wave_b * b.value1};
      else v = {table.coef[j].coef1, table.coef[j].coef2};
      if (!finite(v)) return false;
      stamp.source(b.plus_node, b.minus_node, v);
    } else if (parts.base == kIdc && parts.kind == kOrdinary) {
      if (impedance_run || point.freq > 0.0) continue;
      v = {table.coef[j].coef1, table.coef[j].coef2};
      if (!finite(v)) return false;
      stamp.source(b.plus_node, b.minus_node, v);
    } else if (is_controlled(parts.base)) {
      const BranchRecord& control = table.slot[b.status];
      if (!node_in_range(control.plus_node, node_count) || !node_in_range(control.minus_node, node_count)) {
        return false;
      }
      if (!controlled_factor(table, j, point, v) || !finite(v)) return false;
      stamp.controlled(b.plus_node, b.minus_node, control.plus_node, control.minus_node, v);
    } else {
      if (!passive_admittance(table, j, point, v) || !finite(v)) return false;
      stamp.admittance(b.plus_node, b.minus_node, v);
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Reduction

namespace {

// A row to be reduced by the current pivot: row += m * pivot row.
struct RowUpdate {
  double* re;
  double* im;
  double m_re;
  double m_im;
};

void update_column(const RowUpdate& u, double a, double b, int c) {
  u.re[c] = u.re[c] + (u.m_re * a - u.m_im * b);
  u.im[c] = u.im[c] + (u.m_re * b + u.m_im * a);
}

// Four columns of one row from the pivot row's values a (real) and b (imaginary), all loads
// ahead of the stores.
inline void update_four(double* re, double* im, double mr, double mi, const double* a, const double* b) {
  const double r0 = re[0], r1 = re[1], r2 = re[2], r3 = re[3];
  const double i0 = im[0], i1 = im[1], i2 = im[2], i3 = im[3];
  re[0] = r0 + (mr * a[0] - mi * b[0]);
  re[1] = r1 + (mr * a[1] - mi * b[1]);
  re[2] = r2 + (mr * a[2] - mi * b[2]);
  re[3] = r3 + (mr * a[3] - mi * b[3]);
  im[0] = i0 + (mr * b[0] + mi * a[0]);
  im[1] = i1 + (mr * b[1] + mi * a[1]);
  im[2] = i2 + (mr * b[2] + mi * a[2]);
  im[3] = i3 + (mr * b[3] + mi * a[3]);
}

// Columns first..last of one or two rows (rows[1].re null for one), sharing the loads of
// the pivot row. The columns beyond a multiple of four go first, singly; the rest run four
// at a time with the loads ahead of the stores, which vectorises at -O2. A clone for 256-bit
// vectors is chosen at load time where the processor has them; it does the same arithmetic
// (no fused multiply-add).
__attribute__((target_clones("avx2", "default")))
void update_rows(const RowUpdate* rows, const double* pivot_re, const double* pivot_im, int first, int last) {
  // Copies: the stores below could otherwise alias the multipliers and force reloads.
  const RowUpdate u = rows[0];
  const RowUpdate v = rows[1];
  const bool two = v.re != nullptr;
  int c = first;
  for (int lead = (last - first + 1) % 4; lead > 0; --lead, ++c) {
    update_column(u, pivot_re[c], pivot_im[c], c);
    if (two) update_column(v, pivot_re[c], pivot_im[c], c);
  }
  double a[4], b[4];
  for (; c <= last; c += 4) {
    a[0] = pivot_re[c], a[1] = pivot_re[c + 1], a[2] = pivot_re[c + 2], a[3] = pivot_re[c + 3];
    b[0] = pivot_im[c], b[1] = pivot_im[c + 1], b[2] = pivot_im[c + 2], b[3] = pivot_im[c + 3];
    update_four(u.re + c, u.im + c, u.m_re, u.m_im, a, b);
    if (two) update_four(v.re + c, v.im + c, v.m_re, v.m_im, a, b);
  }
}

}  // namespace

bool solve_point(NodeMatrix& y, int node_count, int node_of_solution, double freq, double half_pi,
                 double& magnitude, double& phase) {
  const int nn = node_count;
  const int nc = nn + 1;
  const int s = node_of_solution;
  if (nn < 1 || nn > kMaxNodes || s < 1 || s > nn) return false;
  std::array<RowUpdate, kMaxNodes + 1> rows;
  for (int k = 1; k <= nn; ++k) {
    const double p_re = y.re[k][k];
    const double p_im = y.im[k][k];
    if (p_re == 0.0 && p_im == 0.0) continue;
    const double t = p_re * p_re + p_im * p_im;
    const double g = p_re / t;
    const double h = p_im / t;
    int n = 0;
    auto take = [&](int r) {
      const double q_re = y.re[r][k];
      const double q_im = y.im[r][k];
      if (q_re == 0.0 && q_im == 0.0) return;
      rows[n++] = {y.re[r].data(), y.im[r].data(), -(q_re * g + q_im * h), q_re * h - q_im * g};
    };
    // Only the row of the node of solution is reduced above the pivot: one voltage is wanted.
    if (s < k) take(s);
    for (int r = k + 1; r <= nn; ++r) take(r);
    const double* pivot_re = y.re[k].data();
    const double* pivot_im = y.im[k].data();
    rows[n] = {};  // an odd last row goes alone
    for (int i = 0; i < n; i += 2) update_rows(&rows[i], pivot_re, pivot_im, k + 1, nc);
  }
  const double d_re = y.re[s][s];
  const double d_im = y.im[s][s];
  const double b_re = y.re[s][nc];
  const double b_im = y.im[s][nc];
  const double t = d_re * d_re + d_im * d_im;
  if (t == 0.0) return false;
  const double v_re = (b_re * d_re + b_im * d_im) / t;
  const double v_im = (b_im * d_re - b_re * d_im) / t;
  double m = std::sqrt(v_re * v_re + v_im * v_im);
  if (v_re == 0.0 && v_im == 0.0) return false;
  const double angle = std::atan2(v_im, v_re);
  if (freq == 0.0 && std::fabs(angle) > half_pi) m = -m;
  if (!std::isfinite(m) || !std::isfinite(angle)) return false;
  magnitude = m;
  phase = angle;
  return true;
}

}  // namespace zenta
