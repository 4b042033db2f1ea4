// The nodal equations of one analysis point: the per-frequency rule of every branch type,
// the stamps into the equation table, and the reduction for one node voltage.
#include "circuit/network.h"

#include <algorithm>
#include <cmath>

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
    const double x = point.freq * table.coef[j].coef2;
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
  for (int r = 1; r <= node_count; ++r) {
    std::fill(y.re[r].begin() + 1, y.re[r].begin() + rhs + 1, 0.0);
    std::fill(y.im[r].begin() + 1, y.im[r].begin() + rhs + 1, 0.0);
  }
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

// Columns first..last of one row. An odd column goes first so that the rest are whole pairs
// with their loads ahead of the stores: the pair loop then vectorises at -O2.
void update_one(const RowUpdate& u, const double* pivot_re, const double* pivot_im, int first, int last) {
  int c = first;
  if ((last - first + 1) % 2 != 0) {
    const double a = pivot_re[c], b = pivot_im[c];
    u.re[c] = u.re[c] + (u.m_re * a - u.m_im * b);
    u.im[c] = u.im[c] + (u.m_re * b + u.m_im * a);
    ++c;
  }
  const int pairs = (last - c + 1) / 2;
  double* re = u.re + c;
  double* im = u.im + c;
  const double* p_re = pivot_re + c;
  const double* p_im = pivot_im + c;
  const double mr = u.m_re, mi = u.m_im;
  for (int i = 0; i < pairs; ++i) {
    const int c0 = 2 * i, c1 = 2 * i + 1;
    const double a0 = p_re[c0], a1 = p_re[c1];
    const double b0 = p_im[c0], b1 = p_im[c1];
    const double r0 = re[c0], r1 = re[c1];
    const double i0 = im[c0], i1 = im[c1];
    re[c0] = r0 + (mr * a0 - mi * b0);
    re[c1] = r1 + (mr * a1 - mi * b1);
    im[c0] = i0 + (mr * b0 + mi * a0);
    im[c1] = i1 + (mr * b1 + mi * a1);
  }
}

// Two rows at once, sharing the loads of the pivot row; the same arithmetic per row.
void update_two(const RowUpdate& u, const RowUpdate& v, const double* pivot_re, const double* pivot_im, int first,
                int last) {
  int c = first;
  if ((last - first + 1) % 2 != 0) {
    const double a = pivot_re[c], b = pivot_im[c];
    u.re[c] = u.re[c] + (u.m_re * a - u.m_im * b);
    u.im[c] = u.im[c] + (u.m_re * b + u.m_im * a);
    v.re[c] = v.re[c] + (v.m_re * a - v.m_im * b);
    v.im[c] = v.im[c] + (v.m_re * b + v.m_im * a);
    ++c;
  }
  const int pairs = (last - c + 1) / 2;
  double* ure = u.re + c;
  double* uim = u.im + c;
  double* vre = v.re + c;
  double* vim = v.im + c;
  const double* p_re = pivot_re + c;
  const double* p_im = pivot_im + c;
  const double umr = u.m_re, umi = u.m_im, vmr = v.m_re, vmi = v.m_im;
  for (int i = 0; i < pairs; ++i) {
    const int c0 = 2 * i, c1 = 2 * i + 1;
    const double a0 = p_re[c0], a1 = p_re[c1];
    const double b0 = p_im[c0], b1 = p_im[c1];
    const double ur0 = ure[c0], ur1 = ure[c1];
    const double ui0 = uim[c0], ui1 = uim[c1];
    const double vr0 = vre[c0], vr1 = vre[c1];
    const double vi0 = vim[c0], vi1 = vim[c1];
    ure[c0] = ur0 + (umr * a0 - umi * b0);
    ure[c1] = ur1 + (umr * a1 - umi * b1);
    uim[c0] = ui0 + (umr * b0 + umi * a0);
    uim[c1] = ui1 + (umr * b1 + umi * a1);
    vre[c0] = vr0 + (vmr * a0 - vmi * b0);
    vre[c1] = vr1 + (vmr * a1 - vmi * b1);
    vim[c0] = vi0 + (vmr * b0 + vmi * a0);
    vim[c1] = vi1 + (vmr * b1 + vmi * a1);
  }
}

}  // namespace

bool solve_point(NodeMatrix& y, int node_count, int node_of_solution, double freq, double half_pi,
                 double& magnitude, double& phase) {
  const int nn = node_count;
  const int nc = nn + 1;
  const int s = node_of_solution;
  if (nn < 1 || nn > kMaxNodes || s < 1 || s > nn) return false;
  std::array<RowUpdate, kMaxNodes> rows;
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
    int i = 0;
    for (; i + 1 < n; i += 2) update_two(rows[i], rows[i + 1], pivot_re, pivot_im, k + 1, nc);
    if (i < n) update_one(rows[i], pivot_re, pivot_im, k + 1, nc);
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
