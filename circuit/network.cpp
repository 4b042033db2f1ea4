// The nodal equations of one analysis point: the per-frequency rule of every branch type,
// the stamps into the equation table, and the reduction for one node voltage.
#include "circuit/network.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

// Processor-specific forms of the kernels exist for x86-64 only; every other target uses
// the portable forms, which are also the reference that the tests hold the others to.
#if defined(__x86_64__)
#define ZENTA_X86_64 1
#include <immintrin.h>
#else
#define ZENTA_X86_64 0
#endif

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
  // A nearly lossless line near 0 Hz (or a half wave) joins its ends: bounded like an
  // inductor at 0 Hz, its series admittance would otherwise swamp every other entry. The
  // shunt keeps its ratio to the series admittance, cosh - 1.
  const double size = std::hypot(series.re, series.im);
  if (size > kInductorAtDc) {
    const double scale = kInductorAtDc / size;
    series = {series.re * scale, series.im * scale};
  }
  shunt = {series.re * cosh_m1_re - series.im * cosh_m1_im, series.re * cosh_m1_im + series.im * cosh_m1_re};
  return finite(series) && finite(shunt);
}

// How a taking part slot is valued at a point. The simple rules (kAsStored to kSrcRule)
// need only the slot's own coefficients and the frequency.
enum Rule : int {
  kNoPart = 0,
  kAsStored,       // RES, amplifier input and output resistances
  kTimesF,         // CAP, PRC
  kOverF,          // IND, PRL
  kLqRule,
  kCqRule,
  kSrlRule,
  kSrcRule,
  kOtherPassive,   // lines and anything else by passive_admittance
  kControlledRule,
  kSignalRule,
  kDirectRule,
  kRuleCount,
};

int base_rule(int base) {
  switch (base) {
    case kRes: return kAsStored;
    case kCap: case kPrc: return kTimesF;
    case kInd: case kPrl: return kOverF;
    case kLq: return kLqRule;
    case kCq: return kCqRule;
    case kSrl: return kSrlRule;
    case kSrc: return kSrcRule;
    default: return kOtherPassive;
  }
}

// Admittance by a simple rule from the slot's coefficients g = coef1, b = coef2.
inline Admittance simple_rule(int rule, double g, double b, double f, double inverse_f) {
  switch (rule) {
    case kTimesF:
      b = b * f;
      break;
    case kOverF:
      b = b * inverse_f;
      if (f == 0.0) g = kInductorAtDc;
      break;
    case kLqRule:
      g = g * inverse_f;
      b = b * inverse_f;
      if (f == 0.0) g = kInductorAtDc;
      break;
    case kCqRule:
      g = g * f;
      b = b * f;
      break;
    case kSrlRule: {
      const double x = b * f;
      if (g == 0.0 && x == 0.0) {
        // No resistance at 0 Hz: an inductor there. A pair of zeros adds nothing.
        g = b == 0.0 ? 0.0 : kInductorAtDc;
        b = 0.0;
        break;
      }
      const double t = g * g + x * x;
      g = g / t;
      b = x / t;
      break;
    }
    case kSrcRule: {
      const double x = b * f;
      const double t = x * x * g * g + 1.0;
      b = x / t;
      g = g * x * b;
      break;
    }
    default:
      break;
  }
  return {g, b};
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
  const int rule = base_rule(parts.base);
  if (rule == kOtherPassive) return true;
  y = simple_rule(rule, g, b, f, inverse_f);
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

bool node_in_range(int node, int node_count) { return node >= 0 && node <= node_count; }

// Rule of a slot valued as an admittance.
int passive_rule(CodeParts parts) {
  if (parts.kind == kLine) return kOtherPassive;
  if (parts.kind == kAmplifier) return parts.position <= 2 ? kAsStored : kOtherPassive;
  return base_rule(parts.base);
}

// Per slot j, (re, im, -re, -im) at 4 * j: term t of the plan at 2 * t, as one pair.
using SignedValues = std::array<double, 4 * (kBranchSlots + 1)>;

// -x is exact, and y + (-x) is y - x to the last bit.
inline void put(SignedValues& value, int j, Admittance v) {
  double* p = value.data() + 4 * j;
  p[0] = v.re;
  p[1] = v.im;
  p[2] = -v.re;
  p[3] = -v.im;
}

// Values of one group of simple-rule slots; inlined with `rule` constant, so that each
// group is a loop without branches on the type.
__attribute__((always_inline)) inline bool value_group(const EquationPlan& plan, const BranchTable& table, int rule,
                                                       double f, double inverse_f, SignedValues& value) {
  bool good = true;
  for (int i = plan.rule_start[rule]; i < plan.rule_start[rule + 1]; ++i) {
    const int j = plan.by_rule[i];
    const Admittance v = simple_rule(rule, table.coef[j].coef1, table.coef[j].coef2, f, inverse_f);
    put(value, j, v);
    good = good && finite(v);
  }
  return good;
}

// The path in use; automatic until the first point or a test's choice resolves it.
EliminationPath chosen_path = EliminationPath::automatic;

EliminationPath fastest_path() {
#if ZENTA_X86_64
  if (__builtin_cpu_supports("avx512f")) return EliminationPath::avx512;
  if (__builtin_cpu_supports("avx2")) return EliminationPath::avx2;
#endif
  return EliminationPath::portable;
}

EliminationPath active_path() {
  if (chosen_path == EliminationPath::automatic) chosen_path = fastest_path();
  return chosen_path;
}

// Each entry's sum of four blocks' terms at a time, from +0 in table order.
void sum_stamps_portable(const EquationPlan& plan, const double* values, NodeMatrix& y) {
  for (int b = 0; b < plan.block_count; ++b) {
    const int* term = plan.term.data() + plan.blocks[b].first;
    double re[4] = {0.0, 0.0, 0.0, 0.0}, im[4] = {0.0, 0.0, 0.0, 0.0};
    for (int t = 0; t < plan.blocks[b].count; ++t, term += 4) {
      for (int i = 0; i < 4; ++i) {
        re[i] += values[2 * term[i]];
        im[i] += values[2 * term[i] + 1];
      }
    }
    const StampEntry* e = plan.entries.data() + 4 * b;
    for (int i = 0; i < 4; ++i) {
      y.re[e[i].row][e[i].col] = re[i];
      y.im[e[i].row][e[i].col] = im[i];
    }
  }
}

#if ZENTA_X86_64
// The same sums in registers, both parts of a value at once.
void sum_stamps_sse2(const EquationPlan& plan, const double* values, NodeMatrix& y) {
  for (int b = 0; b < plan.block_count; ++b) {
    const int* term = plan.term.data() + plan.blocks[b].first;
    __m128d s0 = _mm_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
    for (int t = 0; t < plan.blocks[b].count; ++t, term += 4) {
      s0 = _mm_add_pd(s0, _mm_load_pd(values + 2 * term[0]));
      s1 = _mm_add_pd(s1, _mm_load_pd(values + 2 * term[1]));
      s2 = _mm_add_pd(s2, _mm_load_pd(values + 2 * term[2]));
      s3 = _mm_add_pd(s3, _mm_load_pd(values + 2 * term[3]));
    }
    const StampEntry* e = plan.entries.data() + 4 * b;
    _mm_store_sd(&y.re[e[0].row][e[0].col], s0);
    _mm_storeh_pd(&y.im[e[0].row][e[0].col], s0);
    _mm_store_sd(&y.re[e[1].row][e[1].col], s1);
    _mm_storeh_pd(&y.im[e[1].row][e[1].col], s1);
    _mm_store_sd(&y.re[e[2].row][e[2].col], s2);
    _mm_storeh_pd(&y.im[e[2].row][e[2].col], s2);
    _mm_store_sd(&y.re[e[3].row][e[3].col], s3);
    _mm_storeh_pd(&y.im[e[3].row][e[3].col], s3);
  }
}
#endif

}  // namespace

bool elimination_path_available(EliminationPath path) {
  switch (path) {
    case EliminationPath::automatic:
    case EliminationPath::portable:
      return true;
#if ZENTA_X86_64
    case EliminationPath::avx2:
      return __builtin_cpu_supports("avx2");
    case EliminationPath::avx512:
      return __builtin_cpu_supports("avx512f");
#else
    case EliminationPath::avx2:
    case EliminationPath::avx512:
      return false;
#endif
  }
  return false;
}

bool set_elimination_path(EliminationPath path) {
  if (!elimination_path_available(path)) return false;
  chosen_path = path;
  return true;
}

EliminationPath elimination_path() { return active_path(); }

bool plan_equations(const BranchTable& table, int node_count, EquationPlan& plan) {
  plan.ok = false;
  plan.node_count = node_count;
  plan.block_count = 0;
  plan.term_count = 0;
  plan.rule_of.fill(kNoPart);
  plan.rule_start.fill(0);
  if (node_count < 1 || node_count > kMaxNodes) return false;
  const int count = std::min(table.count, kBranchSlots);
  const int rhs = node_count + 1;
  // Additions in the order of the stamps of each branch; those into row or column 0 (the
  // reference node) are left out.
  struct Step {
    int row, col, term;
  };
  std::array<Step, 4 * kBranchSlots> steps;
  int step_count = 0;
  auto step = [&](int row, int col, double sign, int j) {
    if (row == 0 || col == 0) return;
    steps[step_count++] = {row, col, 2 * j + (sign < 0.0 ? 1 : 0)};
  };
  for (int j = 1; j <= count; ++j) {
    if (!takes_part(table, j)) continue;
    const BranchRecord& b = table.slot[j];
    const int plus = b.plus_node, minus = b.minus_node;
    if (!node_in_range(plus, node_count) || !node_in_range(minus, node_count)) return false;
    const CodeParts parts = decompose_code(b.type_code);
    int rule;
    if ((parts.base == kSig || parts.base == kIdc) && parts.kind == kOrdinary) {
      rule = parts.base == kSig ? kSignalRule : kDirectRule;
      step(plus, rhs, 1.0, j);
      step(minus, rhs, -1.0, j);
    } else if (is_controlled(parts.base)) {
      const BranchRecord& control = table.slot[b.status];
      const int control_plus = control.plus_node, control_minus = control.minus_node;
      if (!node_in_range(control_plus, node_count) || !node_in_range(control_minus, node_count)) return false;
      rule = kControlledRule;
      step(minus, control_plus, 1.0, j);
      step(plus, control_plus, -1.0, j);
      step(plus, control_minus, 1.0, j);
      step(minus, control_minus, -1.0, j);
    } else {
      rule = passive_rule(parts);
      step(minus, minus, 1.0, j);
      step(plus, minus, -1.0, j);
      step(plus, plus, 1.0, j);
      step(minus, plus, -1.0, j);
    }
    plan.rule_of[j] = rule;
    ++plan.rule_start[rule + 1];
  }
  for (int r = 1; r <= kRuleCount; ++r) plan.rule_start[r] += plan.rule_start[r - 1];
  std::array<int, kRuleCount> next{};
  for (int r = 0; r < kRuleCount; ++r) next[r] = plan.rule_start[r];
  for (int j = 1; j <= count; ++j) {
    if (plan.rule_of[j] != kNoPart) plan.by_rule[next[plan.rule_of[j]]++] = j;
  }
  // The steps grouped by entry, each entry's in table order; the entries by falling
  // number of terms (any order of entries gives the same sums).
  std::array<std::array<int, kMatrixColumns>, kMaxNodes + 1> entry_of;
  for (auto& row : entry_of) row.fill(-1);
  struct Entry {
    int row, col, first, count;
  };
  std::array<Entry, 4 * kBranchSlots> entries;
  int entry_count = 0;
  for (int i = 0; i < step_count; ++i) {
    int& e = entry_of[steps[i].row][steps[i].col];
    if (e < 0) {
      e = entry_count++;
      entries[e] = {steps[i].row, steps[i].col, 0, 0};
    }
    ++entries[e].count;
  }
  std::array<int, 4 * kBranchSlots> entry_term;
  for (int e = 0, first = 0; e < entry_count; ++e) {
    entries[e].first = first;
    first += entries[e].count;
    entries[e].count = 0;
  }
  for (int i = 0; i < step_count; ++i) {
    Entry& e = entries[entry_of[steps[i].row][steps[i].col]];
    entry_term[e.first + e.count++] = steps[i].term;
  }
  std::stable_sort(entries.begin(), entries.begin() + entry_count,
                   [](const Entry& a, const Entry& b) { return a.count > b.count; });
  plan.block_count = (entry_count + 3) / 4;
  for (int b = 0; b < plan.block_count; ++b) {
    const int length = entries[4 * b].count;
    plan.blocks[b] = {plan.term_count, length};
    for (int i = 0; i < 4; ++i) {
      const int e = 4 * b + i;
      const bool real = e < entry_count;
      plan.entries[e] = real ? StampEntry{entries[e].row, entries[e].col} : StampEntry{0, 0};
      for (int t = 0; t < length; ++t)
        plan.term[plan.term_count + 4 * t + i] = real && t < entries[e].count ? entry_term[entries[e].first + t] : 0;
    }
    plan.term_count += 4 * length;
  }
  plan.ok = true;
  return true;
}

bool build_equations(const EquationPlan& plan, const BranchTable& table, const PointContext& point, NodeMatrix& y) {
  if (!plan.ok) return false;
  const int node_count = plan.node_count;
  const int rhs = node_count + 1;
  // Rows 1..node_count in one clear per table, unused columns with them: cheaper than a
  // clear of each row's span.
  std::memset(&y.re[1], 0, static_cast<std::size_t>(node_count) * sizeof(y.re[1]));
  std::memset(&y.im[1], 0, static_cast<std::size_t>(node_count) * sizeof(y.im[1]));
  const bool impedance_run = point.result_kind == 2;
  const bool waveform_run = point.result_kind >= 3;
  if (impedance_run && (point.node_of_solution < 1 || point.node_of_solution > node_count)) return false;
  const double f = point.freq;
  const double inverse_f = point.inverse_freq;
  // Every value first, then each entry's sum in table order from 0: the same additions as
  // when each branch was valued and stamped in turn into a cleared table. Only slot 0 and
  // the slots that take part are written.
  alignas(16) SignedValues value;
  bool good = value_group(plan, table, kAsStored, f, inverse_f, value);
  good = value_group(plan, table, kTimesF, f, inverse_f, value) && good;
  good = value_group(plan, table, kOverF, f, inverse_f, value) && good;
  good = value_group(plan, table, kLqRule, f, inverse_f, value) && good;
  good = value_group(plan, table, kCqRule, f, inverse_f, value) && good;
  good = value_group(plan, table, kSrlRule, f, inverse_f, value) && good;
  good = value_group(plan, table, kSrcRule, f, inverse_f, value) && good;
  if (!good) return false;
  for (int i = plan.rule_start[kOtherPassive]; i < plan.rule_start[kOtherPassive + 1]; ++i) {
    const int j = plan.by_rule[i];
    Admittance v;
    if (!passive_admittance(table, j, point, v) || !finite(v)) return false;
    put(value, j, v);
  }
  for (int i = plan.rule_start[kControlledRule]; i < plan.rule_start[kControlledRule + 1]; ++i) {
    const int j = plan.by_rule[i];
    Admittance v;
    if (!controlled_factor(table, j, point, v) || !finite(v)) return false;
    put(value, j, v);
  }
  // A source left out adds +0 or -0, which leaves every sum as it is (none is -0: each
  // starts from +0).
  const bool skip_signal = impedance_run;
  const bool skip_direct = impedance_run || point.freq > 0.0;
  for (int i = plan.rule_start[kSignalRule]; i < plan.rule_start[kSignalRule + 1]; ++i) {
    const int j = plan.by_rule[i];
    Admittance v;
    if (skip_signal) v = {};
    else if (waveform_run) v = {point.wave_a * table.slot[j].value1, point.wave_b * table.slot[j].value1};
    else v = {table.coef[j].coef1, table.coef[j].coef2};
    if (!finite(v)) return false;
    put(value, j, v);
  }
  for (int i = plan.rule_start[kDirectRule]; i < plan.rule_start[kDirectRule + 1]; ++i) {
    const int j = plan.by_rule[i];
    Admittance v;
    if (!skip_direct) v = {table.coef[j].coef1, table.coef[j].coef2};
    if (!finite(v)) return false;
    put(value, j, v);
  }
  // The table's other entries stay cleared. An added +0 leaves a sum as it is.
  put(value, 0, {});
#if ZENTA_X86_64
  if (active_path() != EliminationPath::portable) sum_stamps_sse2(plan, value.data(), y);
  else sum_stamps_portable(plan, value.data(), y);
#else
  sum_stamps_portable(plan, value.data(), y);
#endif
  if (impedance_run) y.re[point.node_of_solution][rhs] = 1.0;  // no source adds to it
  return true;
}

bool build_equations(const BranchTable& table, int node_count, const PointContext& point, NodeMatrix& y) {
  EquationPlan plan;
  return plan_equations(table, node_count, plan) && build_equations(plan, table, point, y);
}

// ---------------------------------------------------------------------------------------
// Reduction
//
// Only work whose result is known to change nothing is left out: a pivot-row entry that is
// exactly 0 adds m * 0 to the entry below it, which leaves a finite entry as it is (and
// every entry starts from +0 or a sum, so no -0 can arise). A non-finite multiplier would
// make m * 0 NaN, so such a row is updated over all its columns as before.

namespace {

// A row to be reduced by the current pivot: row += m * pivot row.
struct RowUpdate {
  double* re;
  double* im;
  double m_re;
  double m_im;
};

bool finite_multiplier(const RowUpdate& u) { return std::isfinite(u.m_re) && std::isfinite(u.m_im); }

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
// at a time with the loads ahead of the stores, which vectorises at -O2.
__attribute__((always_inline)) inline void update_rows(const RowUpdate* rows, const double* pivot_re,
                                                       const double* pivot_im, int first, int last) {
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

void update_rows_portable(const RowUpdate* rows, const double* pivot_re, const double* pivot_im, int first, int last) {
  update_rows(rows, pivot_re, pivot_im, first, last);
}

#if ZENTA_X86_64
// The same in 256-bit vectors, with the same arithmetic (no fused multiply-add).
__attribute__((target("avx2")))
void update_rows_avx2(const RowUpdate* rows, const double* pivot_re, const double* pivot_im, int first, int last) {
  update_rows(rows, pivot_re, pivot_im, first, last);
}
#endif

using UpdateRows = void (*)(const RowUpdate*, const double*, const double*, int, int);

// Elimination for any processor: each pivot's rows are updated over the span from the
// pivot row's first to its last nonzero node column beyond the pivot, and in the
// right-hand side when the pivot row's is nonzero.
template <UpdateRows update>
void eliminate_by_span(NodeMatrix& y, int nn, int s) {
  const int nc = nn + 1;
  std::array<RowUpdate, kMaxNodes + 1> rows;
  for (int k = 1; k <= nn; ++k) {
    const double p_re = y.re[k][k];
    const double p_im = y.im[k][k];
    if (p_re == 0.0 && p_im == 0.0) continue;
    const double t = p_re * p_re + p_im * p_im;
    const double g = p_re / t;
    const double h = p_im / t;
    const double* pivot_re = y.re[k].data();
    const double* pivot_im = y.im[k].data();
    int first = nc, last = k;
    for (int c = k + 1; c <= nn; ++c) {
      if (pivot_re[c] == 0.0 && pivot_im[c] == 0.0) continue;
      first = std::min(first, c);
      last = c;
    }
    const bool rhs = pivot_re[nc] != 0.0 || pivot_im[nc] != 0.0;
    int n = 0;
    auto take = [&](int r) {
      const double q_re = y.re[r][k];
      const double q_im = y.im[r][k];
      if (q_re == 0.0 && q_im == 0.0) return;
      rows[n] = {y.re[r].data(), y.im[r].data(), -(q_re * g + q_im * h), q_re * h - q_im * g};
      if (finite_multiplier(rows[n])) {
        if (first <= last || rhs) ++n;
        return;
      }
      const RowUpdate alone[2] = {rows[n], {}};
      update(alone, pivot_re, pivot_im, k + 1, nc);
    };
    // Only the row of the node of solution is reduced above the pivot: one voltage is wanted.
    if (s < k) take(s);
    for (int r = k + 1; r <= nn; ++r) take(r);
    rows[n] = {};  // an odd last row goes alone
    for (int i = 0; i < n; i += 2) {
      if (first <= last) update(&rows[i], pivot_re, pivot_im, first, last);
      if (rhs) update(&rows[i], pivot_re, pivot_im, nc, nc);
    }
  }
}

#if ZENTA_X86_64
// The same elimination in 512-bit vectors of eight columns. Each piece of a row is loaded
// and stored whole (whole stores let the next pivot's loads take the stored values at once),
// but only the pivot row's nonzero columns within k+1..nc take the update; the other lanes
// are written back as they were read. No fused multiply-add: each entry gets exactly the
// operations of the scalar form.
#if defined(__clang__)
__attribute__((target("avx512f")))
#else
__attribute__((target("avx512f"), optimize("fp-contract=off")))
#endif
void eliminate_by_mask(NodeMatrix& y, int nn, int s) {
#if defined(__clang__)
#pragma clang fp contract(off)
#endif
  const int nc = nn + 1;
  constexpr int kPieces = kMatrixColumns / 8;
  const __m512d zero = _mm512_setzero_pd();
  // Bit c of pattern[r]: column c of row r may be nonzero. Kept up to date by every update,
  // it finds the rows below a pivot without reading each row's entry. Rows beyond nn stay
  // 0, to whole vectors of eight rows.
  alignas(64) std::array<std::uint64_t, kMatrixColumns> pattern{};
  static_assert(kMatrixColumns > kMaxNodes);
  for (int r = 1; r <= nn; ++r) {
#pragma GCC unroll 6
    for (int j = 0; j < kPieces; ++j) {
      const __m512d a = _mm512_loadu_pd(y.re[r].data() + 8 * j);
      const __m512d b = _mm512_loadu_pd(y.im[r].data() + 8 * j);
      const unsigned nonzero = _mm512_cmp_pd_mask(a, zero, _CMP_NEQ_UQ) | _mm512_cmp_pd_mask(b, zero, _CMP_NEQ_UQ);
      pattern[r] |= std::uint64_t{nonzero} << (8 * j);
    }
  }
  for (int k = 1; k <= nn; ++k) {
    const double p_re = y.re[k][k];
    const double p_im = y.im[k][k];
    if (p_re == 0.0 && p_im == 0.0) continue;
    const double t = p_re * p_re + p_im * p_im;
    const double g = p_re / t;
    const double h = p_im / t;
    const double* pivot_re = y.re[k].data();
    const double* pivot_im = y.im[k].data();
    // Rows that take part: the node of solution's above the pivot, and those below it
    // whose column k may be nonzero, eight rows' patterns at a time.
    std::uint64_t below = 0;
    const __m512i bit_k = _mm512_set1_epi64(static_cast<long long>(std::uint64_t{1} << k));
#pragma GCC unroll 6
    for (int j = 0; j < kPieces; ++j) {
      const __m512i rows = _mm512_load_si512(pattern.data() + 8 * j);
      below |= std::uint64_t{_mm512_test_epi64_mask(rows, bit_k)} << (8 * j);
    }
    below &= ~((std::uint64_t{2} << k) - 1);
    if (s < k) below |= std::uint64_t{1} << s;
    // Columns k+1..nc as a bit mask (nc is at most 41), and per piece of eight columns the
    // window itself and the pivot row's nonzero columns within it.
    const std::uint64_t columns = ((std::uint64_t{1} << (nc + 1)) - 1) & ~((std::uint64_t{2} << k) - 1);
    __mmask8 window[kPieces], live[kPieces];
    __m512d a[kPieces], b[kPieces];
    std::uint64_t live_columns = 0;
#pragma GCC unroll 6
    for (int j = 0; j < kPieces; ++j) {
      window[j] = static_cast<__mmask8>(columns >> (8 * j));
      a[j] = _mm512_loadu_pd(pivot_re + 8 * j);
      b[j] = _mm512_loadu_pd(pivot_im + 8 * j);
      live[j] = static_cast<__mmask8>(_mm512_mask_cmp_pd_mask(window[j], a[j], zero, _CMP_NEQ_UQ) |
                                      _mm512_mask_cmp_pd_mask(window[j], b[j], zero, _CMP_NEQ_UQ));
      live_columns |= std::uint64_t{live[j]} << (8 * j);
    }
    const bool any = live_columns != 0;
    // Only the row of the node of solution is reduced above the pivot: one voltage is wanted.
    for (; below != 0; below &= below - 1) {
      const int r = std::countr_zero(below);
      const double q_re = y.re[r][k];
      const double q_im = y.im[r][k];
      if (q_re == 0.0 && q_im == 0.0) continue;
      const double m_re = -(q_re * g + q_im * h);
      const double m_im = q_re * h - q_im * g;
      const bool finite = std::isfinite(m_re) && std::isfinite(m_im);
      if (finite && !any) continue;
      pattern[r] |= finite ? live_columns : columns;
      const __m512d mr = _mm512_set1_pd(m_re);
      const __m512d mi = _mm512_set1_pd(m_im);
      double* row_re = y.re[r].data();
      double* row_im = y.im[r].data();
#pragma GCC unroll 6
      for (int j = 0; j < kPieces; ++j) {
        const __mmask8 m = finite ? live[j] : window[j];
        if (m == 0) continue;
        const __m512d yr = _mm512_loadu_pd(row_re + 8 * j);
        const __m512d yi = _mm512_loadu_pd(row_im + 8 * j);
        const __m512d nr = _mm512_add_pd(yr, _mm512_sub_pd(_mm512_mul_pd(mr, a[j]), _mm512_mul_pd(mi, b[j])));
        const __m512d ni = _mm512_add_pd(yi, _mm512_add_pd(_mm512_mul_pd(mr, b[j]), _mm512_mul_pd(mi, a[j])));
        _mm512_storeu_pd(row_re + 8 * j, _mm512_mask_blend_pd(m, yr, nr));
        _mm512_storeu_pd(row_im + 8 * j, _mm512_mask_blend_pd(m, yi, ni));
      }
    }
  }
}
#endif

}  // namespace

bool solve_point(NodeMatrix& y, int node_count, int node_of_solution, double freq, double half_pi,
                 double& magnitude, double& phase) {
  const int nn = node_count;
  const int nc = nn + 1;
  const int s = node_of_solution;
  if (nn < 1 || nn > kMaxNodes || s < 1 || s > nn) return false;
  switch (active_path()) {
#if ZENTA_X86_64
    case EliminationPath::avx512: eliminate_by_mask(y, nn, s); break;
    case EliminationPath::avx2: eliminate_by_span<update_rows_avx2>(y, nn, s); break;
#endif
    default: eliminate_by_span<update_rows_portable>(y, nn, s); break;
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
