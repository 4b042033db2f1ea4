// The nodal equations of one analysis point: the per-frequency rule of every branch type,
// the plan of the stamps into the equation table, and the table built by it.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "circuit/branch_types.h"
#include "circuit/codes.h"
#include "circuit/network.h"
#include "circuit/network_parts.h"

namespace zenta {

using solver::Admittance;
using solver::finite;
using solver::kInductorAtDc;
using solver::put;
using solver::Rows;
using solver::SignedValues;

namespace {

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

// A taking part slot is valued at a point by its base type's PointRule (branch_types.h),
// which numbers the plan's groups of slots.
static_assert(kRuleCount < static_cast<int>(std::tuple_size_v<decltype(EquationPlan::rule_start)>));

// The rule of a slot valued as an admittance: its base type's where that is a simple rule,
// else kOtherPassive (a line's slots, and a source as a controller: no admittance).
int passive_rule(int base) {
  const int rule = point_rule_of(base);
  return is_simple_rule(rule) ? rule : kOtherPassive;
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
    y = parts.position == kLineSeriesSlot ? series : shunt;
    return true;
  }
  const int rule = passive_rule(parts.base);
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

// Values of the simple-rule groups first_rule..last_rule, slot by slot: the reference form.
bool value_rules_portable(const EquationPlan& plan, const double* coef, int first_rule, int last_rule, double f,
                          double inverse_f, SignedValues& value) {
  bool good = true;
  for (int rule = first_rule; rule <= last_rule; ++rule) {
    for (int i = plan.rule_start[rule]; i < plan.rule_start[rule + 1]; ++i) {
      const Admittance v = simple_rule(rule, coef[2 * i], coef[2 * i + 1], f, inverse_f);
      put(value, i + 1, v);
      good = good && finite(v);
    }
  }
  return good;
}

// Every simple rule's values; false when one is not finite. `vector`: the vector forms.
// `coef`: the plan's coefficients, or a table's of the same circuit laid out as they are.
bool value_simple(const EquationPlan& plan, const double* coef, double f, double inverse_f,
                  [[maybe_unused]] bool vector, SignedValues& value) {
#if ZT_X86_64
  if (vector) {
    const bool paired = solver::value_simple_sse2(plan, coef, f, inverse_f, value);
    // SRC's steps follow one another: no gain from pairs.
    return value_rules_portable(plan, coef, kSrcRule, kSrcRule, f, inverse_f, value) && paired;
  }
#endif
  return value_rules_portable(plan, coef, kAsStored, kSrcRule, f, inverse_f, value);
}

// Each entry's sum of its terms in table order, from +0: a block's four entries side by
// side, then the entries of one term.
void sum_stamps_portable(const EquationPlan& plan, const double* values, NodeMatrix& y) {
  double* const re = y.re[0].data();
  double* const im = y.im[0].data();
  for (int b = 0; b < plan.block_count; ++b) {
    const int* term = plan.term.data() + plan.blocks[b].first;
    double sr[4] = {0.0, 0.0, 0.0, 0.0}, si[4] = {0.0, 0.0, 0.0, 0.0};
    for (int t = 0; t < plan.blocks[b].count; ++t, term += 4) {
      for (int i = 0; i < 4; ++i) {
        sr[i] += values[term[i]];
        si[i] += values[term[i] + 1];
      }
    }
    const int* place = plan.places.data() + 4 * b;
    for (int i = 0; i < 4; ++i) re[place[i]] = sr[i], im[place[i]] = si[i];
  }
  // 0 + x, as in a sum from +0: a -0 value leaves +0.
  for (int i = 0; i < plan.single_count; ++i) {
    const SingleStamp& e = plan.single[i];
    re[e.place] = 0.0 + values[e.term];
    im[e.place] = 0.0 + values[e.term + 1];
  }
}

void sum_stamps(const EquationPlan& plan, const double* values, [[maybe_unused]] bool vector, NodeMatrix& y) {
#if ZT_X86_64
  if (vector) return solver::sum_stamps_sse2(plan, values, y);
#endif
  sum_stamps_portable(plan, values, y);
}

void clear_table(NodeMatrix& y, const Rows& stamped, [[maybe_unused]] bool vector) {
#if ZT_X86_64
  // A table of unknown pattern is cleared whole, the portable way, by either path.
  if (vector && y.pattern_known) return solver::clear_table_avx2(y, stamped);
#endif
  solver::clear_table_portable(y, stamped);
}

// A point without finite equations leaves the table cleared.
bool no_equations(NodeMatrix& y, bool vector) {
  clear_table(y, {}, vector);
  return false;
}

// ---------------------------------------------------------------------------------------
// The plan

// One addition of a branch's stamp: slot's value, or its negative, into (row, col).
struct Step {  // small, so that the plan's work stays within the first-level cache
  std::uint8_t row, col, slot;
  bool negative;
};
static_assert(kBranchSlots <= 255 && kMatrixColumns <= 255);

// Additions in the order of the stamps of each branch; those into row or column 0 (the
// reference node) are left out.
struct StampSteps {
  std::array<Step, 4 * kBranchSlots> at;
  int count = 0;
  void add(int row, int col, double sign, int j) {
    if (row == 0 || col == 0) return;
    at[count++] = {static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(col), static_cast<std::uint8_t>(j),
                   sign < 0.0};
  }
};

// The stamps of every slot that takes part, its rule in plan.rule_of and the count of each
// rule's slots in plan.rule_start[rule + 1]. False when a node is outside 0..node_count.
bool collect_steps(const BranchTable& table, int count, EquationPlan& plan, StampSteps& steps) {
  const int node_count = plan.node_count;
  const int rhs = node_count + 1;
  for (int j = 1; j <= count; ++j) {
    if (!slot_takes_part(table, j)) continue;
    const BranchRecord& b = table.slot[j];
    const int plus = b.plus_node, minus = b.minus_node;
    if (!node_in_range(plus, node_count) || !node_in_range(minus, node_count)) return false;
    const CodeParts parts = decompose_code(b.type_code);
    int rule = point_rule_of(parts.base);
    if ((rule == kSignalRule || rule == kDirectRule) && parts.kind == kOrdinary) {
      steps.add(plus, rhs, 1.0, j);
      steps.add(minus, rhs, -1.0, j);
    } else if (rule == kControlledRule) {
      const BranchRecord& control = table.slot[b.status];
      const int control_plus = control.plus_node, control_minus = control.minus_node;
      if (!node_in_range(control_plus, node_count) || !node_in_range(control_minus, node_count)) return false;
      steps.add(minus, control_plus, 1.0, j);
      steps.add(plus, control_plus, -1.0, j);
      steps.add(plus, control_minus, 1.0, j);
      steps.add(minus, control_minus, -1.0, j);
    } else {
      rule = passive_rule(parts.base);
      steps.add(minus, minus, 1.0, j);
      steps.add(plus, minus, -1.0, j);
      steps.add(plus, plus, 1.0, j);
      steps.add(minus, plus, -1.0, j);
    }
    plan.rule_of[j] = rule;
    ++plan.rule_start[rule + 1];
  }
  return true;
}

// Slot j's value number: its place in by_rule, + 1.
using ValueNumbers = std::array<int, kBranchSlots + 1>;

// The taking part slots grouped by rule, with their coefficients side by side.
void group_by_rule(const BranchTable& table, int count, EquationPlan& plan, ValueNumbers& value_of) {
  for (int r = 1; r <= kRuleCount; ++r) plan.rule_start[r] += plan.rule_start[r - 1];
  std::array<int, kRuleCount> next{};
  for (int r = 0; r < kRuleCount; ++r) next[r] = plan.rule_start[r];
  value_of.fill(0);
  for (int j = 1; j <= count; ++j) {
    if (plan.rule_of[j] == kNoPart) continue;
    const int p = next[plan.rule_of[j]]++;
    plan.by_rule[p] = j;
    value_of[j] = p + 1;
    plan.coef[2 * p] = table.coef[j].coef1;
    plan.coef[2 * p + 1] = table.coef[j].coef2;
  }
}

// An entry that the stamps reach: its terms are term[first .. first + count).
struct Entry {
  std::int16_t row, col, first, count;
};

struct Entries {
  std::array<Entry, 4 * kBranchSlots> at;
  int count = 0;
  std::array<int, 4 * kBranchSlots> term;
};

// The steps grouped by entry, each entry's in table order, in the order the entries are
// first reached.
void gather_entries(const StampSteps& steps, const ValueNumbers& value_of, Entries& entries) {
  std::array<std::array<std::int16_t, kMatrixColumns>, kMaxNodes + 1> entry_of;
  for (auto& row : entry_of) row.fill(-1);
  for (int i = 0; i < steps.count; ++i) {
    std::int16_t& e = entry_of[steps.at[i].row][steps.at[i].col];
    if (e < 0) {
      e = static_cast<std::int16_t>(entries.count++);
      entries.at[e] = {steps.at[i].row, steps.at[i].col, 0, 0};
    }
    ++entries.at[e].count;
  }
  for (int e = 0, first = 0; e < entries.count; ++e) {
    entries.at[e].first = static_cast<std::int16_t>(first);
    first += entries.at[e].count;
    entries.at[e].count = 0;
  }
  for (int i = 0; i < steps.count; ++i) {
    Entry& e = entries.at[entry_of[steps.at[i].row][steps.at[i].col]];
    entries.term[e.first + e.count++] = 4 * value_of[steps.at[i].slot] + (steps.at[i].negative ? 2 : 0);
  }
}

// The entries by falling number of terms, each count's in the order found (a counting
// sort; any order of entries gives the same sums). Returns how many have two or more.
int sort_by_terms(Entries& entries, int step_count) {
  std::array<int, 4 * kBranchSlots + 2> at_count{};
  for (int e = 0; e < entries.count; ++e) ++at_count[entries.at[e].count];
  for (int c = step_count, start = 0; c >= 0; --c) {
    const int n = at_count[c];
    at_count[c] = start;
    start += n;
  }
  std::array<Entry, 4 * kBranchSlots> sorted;
  for (int e = 0; e < entries.count; ++e) sorted[at_count[entries.at[e].count]++] = entries.at[e];
  std::copy_n(sorted.begin(), entries.count, entries.at.begin());
  int multiple = 0;
  while (multiple < entries.count && entries.at[multiple].count > 1) ++multiple;
  return multiple;
}

// The plan's blocks of four entries of two or more terms, its entries of one, and the
// pattern of the entries.
void lay_out_stamps(const Entries& entries, int multiple, EquationPlan& plan) {
  for (int e = 0; e < entries.count; ++e) plan.row_pattern[entries.at[e].row] |= std::uint64_t{1} << entries.at[e].col;
  auto place = [](const Entry& e) { return kMatrixColumns * e.row + e.col; };
  plan.block_count = (multiple + 3) / 4;
  for (int b = 0; b < plan.block_count; ++b) {
    const int length = entries.at[4 * b].count;
    plan.blocks[b] = {plan.term_count, length};
    for (int i = 0; i < 4; ++i) {
      const int e = 4 * b + i;
      const bool real = e < multiple;
      plan.places[e] = real ? place(entries.at[e]) : 0;
      for (int t = 0; t < length; ++t)
        plan.term[plan.term_count + 4 * t + i] =
            real && t < entries.at[e].count ? entries.term[entries.at[e].first + t] : 0;
    }
    plan.term_count += 4 * length;
  }
  for (int e = multiple; e < entries.count; ++e)
    plan.single[plan.single_count++] = {entries.term[entries.at[e].first], place(entries.at[e])};
}

// ---------------------------------------------------------------------------------------
// The values of a point

// Every value of the point: the simple rules', the lines', the controlled sources', the
// sources'. False when one is not finite or a line has no equivalent here. Only value 0 and
// those of the slots that take part are written.
bool value_others(const EquationPlan& plan, const BranchTable& table, const PointContext& point, SignedValues& value);

bool value_point(const EquationPlan& plan, const BranchTable& table, const PointContext& point, bool vector,
                 SignedValues& value) {
  return value_simple(plan, plan.coef.data(), point.freq, point.inverse_freq, vector, value) &&
         value_others(plan, table, point, value);
}

// The values of the slots that no simple rule values, and value 0.
bool value_others(const EquationPlan& plan, const BranchTable& table, const PointContext& point, SignedValues& value) {
  for (int i = plan.rule_start[kOtherPassive]; i < plan.rule_start[kOtherPassive + 1]; ++i) {
    Admittance v;
    if (!passive_admittance(table, plan.by_rule[i], point, v) || !finite(v)) return false;
    put(value, i + 1, v);
  }
  for (int i = plan.rule_start[kControlledRule]; i < plan.rule_start[kControlledRule + 1]; ++i) {
    Admittance v;
    if (!controlled_factor(table, plan.by_rule[i], point, v) || !finite(v)) return false;
    put(value, i + 1, v);
  }
  // A source left out adds +0 or -0, which leaves every sum as it is (none is -0: each
  // starts from +0).
  const bool impedance_run = point.result_kind == kImpedance;
  const bool waveform_run = is_waveform_kind(point.result_kind);
  const bool skip_direct = impedance_run || point.freq > 0.0;
  for (int i = plan.rule_start[kSignalRule]; i < plan.rule_start[kSignalRule + 1]; ++i) {
    const int j = plan.by_rule[i];
    Admittance v;
    if (impedance_run) v = {};
    else if (waveform_run) v = {point.wave_a * table.slot[j].value1, point.wave_b * table.slot[j].value1};
    else v = {table.coef[j].coef1, table.coef[j].coef2};
    if (!finite(v)) return false;
    put(value, i + 1, v);
  }
  for (int i = plan.rule_start[kDirectRule]; i < plan.rule_start[kDirectRule + 1]; ++i) {
    const int j = plan.by_rule[i];
    Admittance v;
    if (!skip_direct) v = {table.coef[j].coef1, table.coef[j].coef2};
    if (!finite(v)) return false;
    put(value, i + 1, v);
  }
  // The table's other entries stay cleared. An added +0 leaves a sum as it is.
  put(value, 0, {});
  return true;
}

}  // namespace

namespace solver {

bool value_point_with(const EquationPlan& plan, const double* coef, const BranchTable& table,
                      const PointContext& point, SignedValues& value) {
  return value_simple(plan, coef, point.freq, point.inverse_freq, vector_forms(), value) &&
         value_others(plan, table, point, value);
}

void take_pattern(NodeMatrix& y, const Rows& stamped) {
  y.pattern[0] = 0;
  for (int r = 1; r <= kMaxNodes; ++r) y.pattern[r] = stamped[r];
  for (int r = kMaxNodes + 1; r < static_cast<int>(y.pattern.size()); ++r) y.pattern[r] = 0;
  y.pattern_known = true;
}

// Where the pattern is known, only its groups of four that hold entries beyond those of
// `stamped` are cleared: after a sparse point that is a small part of the table.
void clear_table_portable(NodeMatrix& y, const Rows& stamped) {
  if (y.pattern_known) {
    for (int r = 1; r <= kMaxNodes; ++r) {
      for (std::uint64_t marks = group_marks(y.pattern[r] & ~stamped[r]); marks != 0; marks &= marks - 1) {
        const int c = std::countr_zero(marks);
        for (int i = 0; i < 4; ++i) y.re[r][c + i] = 0.0, y.im[r][c + i] = 0.0;
      }
    }
  } else {
    std::memset(&y.re[1], 0, kMaxNodes * sizeof(y.re[1]));
    std::memset(&y.im[1], 0, kMaxNodes * sizeof(y.im[1]));
  }
  take_pattern(y, stamped);
}

}  // namespace solver

bool plan_equations(const BranchTable& table, int node_count, EquationPlan& plan) {
  plan.ok = false;
  plan.node_count = node_count;
  plan.block_count = 0;
  plan.term_count = 0;
  plan.single_count = 0;
  plan.rule_of.fill(kNoPart);
  plan.rule_start.fill(0);
  plan.row_pattern.fill(0);
  if (node_count < 1 || node_count > kMaxNodes) return false;
  const int count = std::min(table.count, kBranchSlots);
  StampSteps steps;
  if (!collect_steps(table, count, plan, steps)) return false;
  ValueNumbers value_of;
  group_by_rule(table, count, plan, value_of);
  Entries entries;
  gather_entries(steps, value_of, entries);
  const int multiple = sort_by_terms(entries, steps.count);  // entries of two or more terms, first
  lay_out_stamps(entries, multiple, plan);
  plan.ok = true;
  return true;
}

bool build_equations(const EquationPlan& plan, const BranchTable& table, const PointContext& point, NodeMatrix& y) {
  if (!plan.ok) return false;
  const int rhs = plan.node_count + 1;
  const bool impedance_run = point.result_kind == kImpedance;
  const bool vector = solver::vector_forms();
  if (impedance_run && (point.node_of_solution < 1 || point.node_of_solution > plan.node_count))
    return no_equations(y, vector);
  // Every value first, then each entry's sum in table order from 0: the same additions as
  // when each branch was valued and stamped in turn into a cleared table.
  alignas(16) SignedValues value;
  if (!value_point(plan, table, point, vector, value)) return no_equations(y, vector);
  // Every entry that the stamps reach is written whole below.
  clear_table(y, plan.row_pattern, vector);
  sum_stamps(plan, value.data(), vector, y);
  if (impedance_run) {
    y.re[point.node_of_solution][rhs] = 1.0;  // no source adds to it
    y.pattern[point.node_of_solution] |= std::uint64_t{1} << rhs;
  }
  return true;
}

bool build_equations(const BranchTable& table, int node_count, const PointContext& point, NodeMatrix& y) {
  EquationPlan plan;
  return plan_equations(table, node_count, plan) && build_equations(plan, table, point, y);
}

}  // namespace zenta
