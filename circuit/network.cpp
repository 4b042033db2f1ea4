// The nodal equations of one analysis point: the per-frequency rule of every branch type,
// the stamps into the equation table, and the reduction for one node voltage.
#include "circuit/network.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "circuit/branch_types.h"
#include "circuit/codes.h"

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

// Values of the simple-rule groups, slot by slot: the reference form.
bool value_simple_portable(const EquationPlan& plan, double f, double inverse_f, SignedValues& value) {
  bool good = true;
  for (int rule = kAsStored; rule <= kSrcRule; ++rule) {
    for (int i = plan.rule_start[rule]; i < plan.rule_start[rule + 1]; ++i) {
      const Admittance v = simple_rule(rule, plan.coef[2 * i], plan.coef[2 * i + 1], f, inverse_f);
      put(value, i + 1, v);
      good = good && finite(v);
    }
  }
  return good;
}

#if ZENTA_X86_64
// The same with each value's parts as one pair (SSE2, which every x86-64 processor has):
// the same operations on each part, so the same bits. g * 1 is g.
template <int Rule>
__attribute__((always_inline)) inline __m128d simple_pair(__m128d gb, __m128d scale, bool at_dc) {
  if constexpr (Rule == kAsStored) {
    return gb;
  } else if constexpr (Rule == kOverF || Rule == kLqRule) {
    const __m128d v = _mm_mul_pd(gb, scale);
    return at_dc ? _mm_move_sd(v, _mm_set_sd(kInductorAtDc)) : v;
  } else if constexpr (Rule == kSrlRule) {
    const __m128d gx = _mm_mul_pd(gb, scale);  // (g, x)
    const __m128d sq = _mm_mul_pd(gx, gx);
    const __m128d t = _mm_add_pd(sq, _mm_shuffle_pd(sq, sq, 1));  // g * g + x * x in both
    if (_mm_movemask_pd(_mm_cmpeq_pd(gx, _mm_setzero_pd())) == 3) {
      // No resistance at 0 Hz: an inductor there. A pair of zeros adds nothing.
      return _mm_set_sd(_mm_cvtsd_f64(_mm_unpackhi_pd(gb, gb)) == 0.0 ? 0.0 : kInductorAtDc);
    }
    return _mm_div_pd(gx, t);
  } else {
    return _mm_mul_pd(gb, scale);  // kTimesF, kCqRule
  }
}

template <int Rule>
__attribute__((always_inline)) inline void value_group_sse2(const EquationPlan& plan, __m128d scale, bool at_dc,
                                                            double* value, __m128d& check) {
  const __m128d sign = _mm_set1_pd(-0.0);
  for (int i = plan.rule_start[Rule]; i < plan.rule_start[Rule + 1]; ++i) {
    const __m128d v = simple_pair<Rule>(_mm_load_pd(plan.coef.data() + 2 * i), scale, at_dc);
    _mm_store_pd(value + 4 * i + 4, v);
    _mm_store_pd(value + 4 * i + 6, _mm_xor_pd(v, sign));
    check = _mm_or_pd(check, _mm_sub_pd(v, v));  // x - x is +0 for every finite x, NaN otherwise
  }
}

bool value_simple_sse2(const EquationPlan& plan, double f, double inverse_f, SignedValues& value) {
  double* out = value.data();
  const bool at_dc = f == 0.0;
  __m128d check = _mm_setzero_pd();
  value_group_sse2<kAsStored>(plan, _mm_setzero_pd(), at_dc, out, check);
  value_group_sse2<kTimesF>(plan, _mm_set_pd(f, 1.0), at_dc, out, check);
  value_group_sse2<kOverF>(plan, _mm_set_pd(inverse_f, 1.0), at_dc, out, check);
  value_group_sse2<kLqRule>(plan, _mm_set1_pd(inverse_f), at_dc, out, check);
  value_group_sse2<kCqRule>(plan, _mm_set1_pd(f), at_dc, out, check);
  value_group_sse2<kSrlRule>(plan, _mm_set_pd(f, 1.0), at_dc, out, check);
  bool good = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castpd_si128(check), _mm_setzero_si128())) == 0xFFFF;
  // SRC's steps follow one another: no gain from pairs.
  for (int i = plan.rule_start[kSrcRule]; i < plan.rule_start[kSrcRule + 1]; ++i) {
    const Admittance v = simple_rule(kSrcRule, plan.coef[2 * i], plan.coef[2 * i + 1], f, inverse_f);
    put(value, i + 1, v);
    good = good && finite(v);
  }
  return good;
}
#endif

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

#if ZENTA_X86_64
// The same sums in registers, both parts of a value at once.
void sum_stamps_sse2(const EquationPlan& plan, const double* values, NodeMatrix& y) {
  double* const re = y.re[0].data();
  double* const im = y.im[0].data();
  for (int b = 0; b < plan.block_count; ++b) {
    const int* term = plan.term.data() + plan.blocks[b].first;
    __m128d s0 = _mm_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
    for (int t = 0; t < plan.blocks[b].count; ++t, term += 4) {
      s0 = _mm_add_pd(s0, _mm_load_pd(values + term[0]));
      s1 = _mm_add_pd(s1, _mm_load_pd(values + term[1]));
      s2 = _mm_add_pd(s2, _mm_load_pd(values + term[2]));
      s3 = _mm_add_pd(s3, _mm_load_pd(values + term[3]));
    }
    const int* place = plan.places.data() + 4 * b;
    _mm_store_sd(re + place[0], s0);
    _mm_storeh_pd(im + place[0], s0);
    _mm_store_sd(re + place[1], s1);
    _mm_storeh_pd(im + place[1], s1);
    _mm_store_sd(re + place[2], s2);
    _mm_storeh_pd(im + place[2], s2);
    _mm_store_sd(re + place[3], s3);
    _mm_storeh_pd(im + place[3], s3);
  }
  const __m128d zero = _mm_setzero_pd();  // 0 + x: a -0 value leaves +0
  for (int i = 0; i < plan.single_count; ++i) {
    const SingleStamp& e = plan.single[i];
    const __m128d v = _mm_add_pd(zero, _mm_load_pd(values + e.term));
    _mm_store_sd(re + e.place, v);
    _mm_storeh_pd(im + e.place, v);
  }
}
#endif

using Rows = std::array<std::uint64_t, kMaxNodes + 1>;

// Bit 4g of the result: group g of `columns` (columns 4g..4g+3) holds one of them.
inline std::uint64_t group_marks(std::uint64_t columns) {
  columns |= columns >> 2;
  columns |= columns >> 1;
  return columns & 0x1111111111111111u;
}

// The pattern to that of `stamped` (rows 1..kMaxNodes), whose entries the caller writes whole.
void take_pattern(NodeMatrix& y, const Rows& stamped) {
  y.pattern[0] = 0;
  for (int r = 1; r <= kMaxNodes; ++r) y.pattern[r] = stamped[r];
  for (int r = kMaxNodes + 1; r < static_cast<int>(y.pattern.size()); ++r) y.pattern[r] = 0;
  y.pattern_known = true;
}

// Every entry of rows 1..kMaxNodes to +0, and the pattern to that of `stamped`. Where the
// pattern is known, only its groups of four that hold entries beyond those are cleared:
// after a sparse point that is a small part of the table.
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

#if ZENTA_X86_64
// The same with 256-bit vectors: four rows' marks and patterns at a time, and a group's four
// entries in one store.
__attribute__((target("avx2"))) void clear_table_avx2(NodeMatrix& y, const Rows& stamped) {
  if (!y.pattern_known) return clear_table_portable(y, stamped);
  static_assert(kMaxNodes % 4 == 0 && kMaxNodes + 4 <= static_cast<int>(std::tuple_size_v<decltype(y.pattern)>));
  alignas(32) std::array<std::uint64_t, kMaxNodes> marks;
  const __m256i group_bits = _mm256_set1_epi64x(0x1111111111111111);
  for (int r = 1; r <= kMaxNodes; r += 4) {
    __m256i* const pattern = reinterpret_cast<__m256i*>(y.pattern.data() + r);
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(stamped.data() + r));
    __m256i m = _mm256_andnot_si256(next, _mm256_loadu_si256(pattern));
    m = _mm256_or_si256(m, _mm256_srli_epi64(m, 2));
    m = _mm256_or_si256(m, _mm256_srli_epi64(m, 1));
    _mm256_store_si256(reinterpret_cast<__m256i*>(marks.data() + r - 1), _mm256_and_si256(m, group_bits));
    _mm256_storeu_si256(pattern, next);
  }
  y.pattern[0] = 0;
  for (int r = kMaxNodes + 1; r < static_cast<int>(y.pattern.size()); ++r) y.pattern[r] = 0;
  y.pattern_known = true;
  const __m256d zero = _mm256_setzero_pd();
  for (int r = 1; r <= kMaxNodes; ++r) {
    std::uint64_t m = marks[r - 1];
    if (m == 0) continue;
    double* const re = y.re[r].data();
    double* const im = y.im[r].data();
    for (; m != 0; m &= m - 1) {
      const auto c = static_cast<unsigned>(std::countr_zero(m));
      _mm256_store_pd(re + c, zero);
      _mm256_store_pd(im + c, zero);
    }
  }
}
#endif

void clear_table(NodeMatrix& y, const Rows& stamped) {
#if ZENTA_X86_64
  if (active_path() != EliminationPath::portable) return clear_table_avx2(y, stamped);
#endif
  clear_table_portable(y, stamped);
}

// A point without finite equations leaves the table cleared.
bool no_equations(NodeMatrix& y) {
  clear_table(y, {});
  return false;
}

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
  plan.single_count = 0;
  plan.rule_of.fill(kNoPart);
  plan.rule_start.fill(0);
  plan.row_pattern.fill(0);
  if (node_count < 1 || node_count > kMaxNodes) return false;
  const int count = std::min(table.count, kBranchSlots);
  const int rhs = node_count + 1;
  // Additions in the order of the stamps of each branch; those into row or column 0 (the
  // reference node) are left out.
  struct Step {  // small, so that the plan's work stays within the first-level cache
    std::uint8_t row, col, slot;
    bool negative;
  };
  static_assert(kBranchSlots <= 255 && kMatrixColumns <= 255);
  std::array<Step, 4 * kBranchSlots> steps;
  int step_count = 0;
  auto step = [&](int row, int col, double sign, int j) {
    if (row == 0 || col == 0) return;
    steps[step_count++] = {static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(col), static_cast<std::uint8_t>(j),
                           sign < 0.0};
  };
  for (int j = 1; j <= count; ++j) {
    if (!slot_takes_part(table, j)) continue;
    const BranchRecord& b = table.slot[j];
    const int plus = b.plus_node, minus = b.minus_node;
    if (!node_in_range(plus, node_count) || !node_in_range(minus, node_count)) return false;
    const CodeParts parts = decompose_code(b.type_code);
    int rule = point_rule_of(parts.base);
    if ((rule == kSignalRule || rule == kDirectRule) && parts.kind == kOrdinary) {
      step(plus, rhs, 1.0, j);
      step(minus, rhs, -1.0, j);
    } else if (rule == kControlledRule) {
      const BranchRecord& control = table.slot[b.status];
      const int control_plus = control.plus_node, control_minus = control.minus_node;
      if (!node_in_range(control_plus, node_count) || !node_in_range(control_minus, node_count)) return false;
      step(minus, control_plus, 1.0, j);
      step(plus, control_plus, -1.0, j);
      step(plus, control_minus, 1.0, j);
      step(minus, control_minus, -1.0, j);
    } else {
      rule = passive_rule(parts.base);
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
  std::array<int, kBranchSlots + 1> value_of{};  // slot j's value number: its place in by_rule, + 1
  for (int j = 1; j <= count; ++j) {
    if (plan.rule_of[j] == kNoPart) continue;
    const int p = next[plan.rule_of[j]]++;
    plan.by_rule[p] = j;
    value_of[j] = p + 1;
    plan.coef[2 * p] = table.coef[j].coef1;
    plan.coef[2 * p + 1] = table.coef[j].coef2;
  }
  // The steps grouped by entry, each entry's in table order; the entries by falling
  // number of terms (any order of entries gives the same sums).
  std::array<std::array<std::int16_t, kMatrixColumns>, kMaxNodes + 1> entry_of;
  for (auto& row : entry_of) row.fill(-1);
  struct Entry {
    std::int16_t row, col, first, count;
  };
  std::array<Entry, 4 * kBranchSlots> entries;
  int entry_count = 0;
  for (int i = 0; i < step_count; ++i) {
    std::int16_t& e = entry_of[steps[i].row][steps[i].col];
    if (e < 0) {
      e = static_cast<std::int16_t>(entry_count++);
      entries[e] = {steps[i].row, steps[i].col, 0, 0};
    }
    ++entries[e].count;
  }
  std::array<int, 4 * kBranchSlots> entry_term;
  for (int e = 0, first = 0; e < entry_count; ++e) {
    entries[e].first = static_cast<std::int16_t>(first);
    first += entries[e].count;
    entries[e].count = 0;
  }
  for (int i = 0; i < step_count; ++i) {
    Entry& e = entries[entry_of[steps[i].row][steps[i].col]];
    entry_term[e.first + e.count++] = 4 * value_of[steps[i].slot] + (steps[i].negative ? 2 : 0);
  }
  // By falling count, each count's entries in the order found (a counting sort).
  std::array<int, 4 * kBranchSlots + 2> at_count{};
  for (int e = 0; e < entry_count; ++e) ++at_count[entries[e].count];
  for (int c = step_count, start = 0; c >= 0; --c) {
    const int n = at_count[c];
    at_count[c] = start;
    start += n;
  }
  std::array<Entry, 4 * kBranchSlots> sorted;
  for (int e = 0; e < entry_count; ++e) sorted[at_count[entries[e].count]++] = entries[e];
  std::copy_n(sorted.begin(), entry_count, entries.begin());
  int multiple = 0;  // entries of two or more terms, first in that order
  while (multiple < entry_count && entries[multiple].count > 1) ++multiple;
  for (int e = 0; e < entry_count; ++e) plan.row_pattern[entries[e].row] |= std::uint64_t{1} << entries[e].col;
  auto place = [](const Entry& e) { return kMatrixColumns * e.row + e.col; };
  plan.block_count = (multiple + 3) / 4;
  for (int b = 0; b < plan.block_count; ++b) {
    const int length = entries[4 * b].count;
    plan.blocks[b] = {plan.term_count, length};
    for (int i = 0; i < 4; ++i) {
      const int e = 4 * b + i;
      const bool real = e < multiple;
      plan.places[e] = real ? place(entries[e]) : 0;
      for (int t = 0; t < length; ++t)
        plan.term[plan.term_count + 4 * t + i] = real && t < entries[e].count ? entry_term[entries[e].first + t] : 0;
    }
    plan.term_count += 4 * length;
  }
  for (int e = multiple; e < entry_count; ++e) plan.single[plan.single_count++] = {entry_term[entries[e].first], place(entries[e])};
  plan.ok = true;
  return true;
}

bool build_equations(const EquationPlan& plan, const BranchTable& table, const PointContext& point, NodeMatrix& y) {
  if (!plan.ok) return false;
  const int node_count = plan.node_count;
  const int rhs = node_count + 1;
  const bool impedance_run = point.result_kind == kImpedance;
  const bool waveform_run = is_waveform_kind(point.result_kind);
  if (impedance_run && (point.node_of_solution < 1 || point.node_of_solution > node_count)) return no_equations(y);
  const double f = point.freq;
  const double inverse_f = point.inverse_freq;
  // Every value first, then each entry's sum in table order from 0: the same additions as
  // when each branch was valued and stamped in turn into a cleared table. Only value 0 and
  // those of the slots that take part are written.
  alignas(16) SignedValues value;
  [[maybe_unused]] const bool vector_forms = active_path() != EliminationPath::portable;
#if ZENTA_X86_64
  const bool good = vector_forms ? value_simple_sse2(plan, f, inverse_f, value)
                                 : value_simple_portable(plan, f, inverse_f, value);
#else
  const bool good = value_simple_portable(plan, f, inverse_f, value);
#endif
  if (!good) return no_equations(y);
  for (int i = plan.rule_start[kOtherPassive]; i < plan.rule_start[kOtherPassive + 1]; ++i) {
    const int j = plan.by_rule[i];
    Admittance v;
    if (!passive_admittance(table, j, point, v) || !finite(v)) return no_equations(y);
    put(value, i + 1, v);
  }
  for (int i = plan.rule_start[kControlledRule]; i < plan.rule_start[kControlledRule + 1]; ++i) {
    const int j = plan.by_rule[i];
    Admittance v;
    if (!controlled_factor(table, j, point, v) || !finite(v)) return no_equations(y);
    put(value, i + 1, v);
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
    if (!finite(v)) return no_equations(y);
    put(value, i + 1, v);
  }
  for (int i = plan.rule_start[kDirectRule]; i < plan.rule_start[kDirectRule + 1]; ++i) {
    const int j = plan.by_rule[i];
    Admittance v;
    if (!skip_direct) v = {table.coef[j].coef1, table.coef[j].coef2};
    if (!finite(v)) return no_equations(y);
    put(value, i + 1, v);
  }
  // The table's other entries stay cleared. An added +0 leaves a sum as it is.
  put(value, 0, {});
  // Every entry that the stamps reach is written whole below.
  clear_table(y, plan.row_pattern);
#if ZENTA_X86_64
  if (vector_forms) sum_stamps_sse2(plan, value.data(), y);
  else sum_stamps_portable(plan, value.data(), y);
#else
  sum_stamps_portable(plan, value.data(), y);
#endif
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

// ---------------------------------------------------------------------------------------
// Reduction
//
// For each pivot k, every row below it, and the row of the node of solution above it, whose
// entry in column k is nonzero takes row += m * pivot row in the columns beyond k. Work whose
// result is known to change nothing may be done or left out as suits each form: a pivot-row
// entry that is exactly 0 adds m * 0, which leaves an entry as it is while m is finite
// (every entry starts from +0 or a sum, so none is -0). A non-finite multiplier makes m * 0
// NaN, so such a row takes the update in every column beyond k. So every form gives every
// entry it reads the same operations in the same order, and the same bits.
//
// Bit c of pattern[r] is set when entry (r, c) may be nonzero. Kept up to date by each
// update, it finds a pivot's rows and the pivot row's columns without reading the entries.
// Columns go in groups of four, group g holding columns 4g to 4g + 3 (one 256-bit vector).

namespace {

using Bits = std::uint64_t;
static_assert(kMatrixColumns <= 64 && kMaxNodes + 1 <= 64);

// Columns k+1 and up.
constexpr Bits beyond(int k) { return ~((Bits{2} << k) - 1); }

// The pivot row as the updates see it: bit g of `groups` is set when columns 4g..4g+3 take
// the update. Group k / 4, when among them, holds columns at or before k, which keep their
// values; no group before it is among them.
struct PivotRow {
  const double* re;
  const double* im;
  int k;
  Bits groups;
};

// Groups lo..hi.
constexpr Bits group_span(int lo, int hi) { return ((Bits{2} << hi) - 1) & ~((Bits{1} << lo) - 1); }

// The groups that hold `columns`.
inline Bits groups_of(Bits columns) {
  Bits groups = 0;
  for (; columns != 0; columns &= columns - 1) groups |= Bits{1} << (std::countr_zero(columns) / 4);
  return groups;
}

struct Multiplier {
  double re;
  double im;
};

// A row to update, and its multiplier.
struct RowUpdate {
  double* re;
  double* im;
  Multiplier m;
};

// The rows that one pivot of the schedule updates, side by side (the vector forms' long
// lists): row[i] takes the multiplier (m_re[i], m_im[i]). Four lanes of padding, which the
// vector forms may write.
struct RowBatch {
  int n = 0;
  alignas(32) std::array<double, kMaxNodes + 4> m_re;
  alignas(32) std::array<double, kMaxNodes + 4> m_im;
  std::array<int, kMaxNodes + 4> row;
};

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
// From a row's real parts to its imaginary parts, in doubles: the vector forms address both
// from one register (one address computation a row and group instead of two, in the loop
// that does most of the work).
constexpr std::ptrdiff_t kImFromRe = (kMaxNodes + 1) * kMatrixColumns;
static_assert(offsetof(NodeMatrix, im) - offsetof(NodeMatrix, re) == sizeof(double) * kImFromRe);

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

#if ZENTA_X86_64
// The same in 256-bit vectors, with the same arithmetic (no fused multiply-add). Up to four
// rows at a time share the loads of the pivot row.
struct Avx2Forms {
  // Long lists of rows have their multipliers worked out four at a time.
  static constexpr bool kBatches = true;
  __attribute__((target("avx2"))) static Bits nonzero_columns(const double* re, const double* im, int nc) {
    const __m256d zero = _mm256_setzero_pd();
    Bits bits = 0;
    for (int g = 0; 4 * g <= nc; ++g) {
      const __m256d a = _mm256_load_pd(re + 4 * g);
      const __m256d b = _mm256_load_pd(im + 4 * g);
      const __m256d nonzero = _mm256_or_pd(_mm256_cmp_pd(a, zero, _CMP_NEQ_UQ), _mm256_cmp_pd(b, zero, _CMP_NEQ_UQ));
      bits |= Bits{static_cast<unsigned>(_mm256_movemask_pd(nonzero))} << (4 * g);
    }
    return bits & beyond(0) & ((Bits{2} << nc) - 1);
  }
  // y + (m * (a, b)) for one group.
  __attribute__((target("avx2"))) static inline void updated(__m256d mr, __m256d mi, __m256d a, __m256d b,
                                                            __m256d yr, __m256d yi, __m256d& nr, __m256d& ni) {
    nr = _mm256_add_pd(yr, _mm256_sub_pd(_mm256_mul_pd(mr, a), _mm256_mul_pd(mi, b)));
    ni = _mm256_add_pd(yi, _mm256_add_pd(_mm256_mul_pd(mr, b), _mm256_mul_pd(mi, a)));
  }
  // R rows that share the loads of the pivot row. Each row's imaginary parts are reached from
  // its real parts at the tables' fixed distance, so that one register addresses both.
  template <int R>
  __attribute__((target("avx2"), always_inline)) static inline void update_block(double* const (&row)[R],
                                                                                const Multiplier (&m)[R],
                                                                                const PivotRow& p, __m256d keep) {
    __m256d mr[R], mi[R];
#pragma GCC unroll 4
    for (int j = 0; j < R; ++j) mr[j] = _mm256_set1_pd(m[j].re), mi[j] = _mm256_set1_pd(m[j].im);
    const double* pivot = p.re;
    Bits groups = p.groups;
    if ((groups >> (p.k / 4)) & 1) {
      const int c = 4 * (p.k / 4);
      const __m256d a = _mm256_load_pd(pivot + c), b = _mm256_load_pd(pivot + kImFromRe + c);
#pragma GCC unroll 4
      for (int j = 0; j < R; ++j) {
        double* at = row[j] + c;
        const __m256d yr = _mm256_load_pd(at), yi = _mm256_load_pd(at + kImFromRe);
        __m256d nr, ni;
        updated(mr[j], mi[j], a, b, yr, yi, nr, ni);
        _mm256_store_pd(at, _mm256_blendv_pd(nr, yr, keep));
        _mm256_store_pd(at + kImFromRe, _mm256_blendv_pd(ni, yi, keep));
      }
      groups &= groups - 1;
    }
    for (; groups != 0; groups &= groups - 1) {
      // (Unsigned: no sign extension per group.)
      const std::size_t c = 4u * static_cast<unsigned>(std::countr_zero(groups));
      const __m256d a = _mm256_load_pd(pivot + c), b = _mm256_load_pd(pivot + kImFromRe + c);
#pragma GCC unroll 4
      for (int j = 0; j < R; ++j) {
        double* at = row[j] + c;
        __m256d nr, ni;
        updated(mr[j], mi[j], a, b, _mm256_load_pd(at), _mm256_load_pd(at + kImFromRe), nr, ni);
        _mm256_store_pd(at, nr);
        _mm256_store_pd(at + kImFromRe, ni);
      }
    }
  }
  // Lanes up to k of the head group keep their values.
  __attribute__((target("avx2"))) static inline __m256d kept_lanes(int k) {
    alignas(32) static constexpr std::int64_t kKeep[4][4] = {{-1, 0, 0, 0}, {-1, -1, 0, 0}, {-1, -1, -1, 0}, {-1, -1, -1, -1}};
    return _mm256_load_pd(reinterpret_cast<const double*>(kKeep[k % 4]));
  }
  template <int R>
  __attribute__((target("avx2"), always_inline)) static inline void update_listed(const RowUpdate* u, const PivotRow& p,
                                                                                 __m256d keep) {
    double* row[R];
    Multiplier m[R];
#pragma GCC unroll 4
    for (int j = 0; j < R; ++j) row[j] = u[j].re, m[j] = u[j].m;
    update_block<R>(row, m, p, keep);
  }
  __attribute__((target("avx2"))) static void update_rows(const RowUpdate* rows, int n, const PivotRow& p) {
    const __m256d keep = kept_lanes(p.k);
    int i = 0;
    for (; i + 4 <= n; i += 4) update_listed<4>(rows + i, p, keep);
    if (i + 2 <= n) update_listed<2>(rows + i, p, keep), i += 2;
    if (i < n) update_listed<1>(rows + i, p, keep);
  }
  template <int R>
  __attribute__((target("avx2"), always_inline)) static inline void update_batched(NodeMatrix& y, const RowBatch& b,
                                                                                  int i, const PivotRow& p,
                                                                                  __m256d keep) {
    double* row[R];
    Multiplier m[R];
#pragma GCC unroll 4
    for (int j = 0; j < R; ++j) row[j] = y.re[b.row[i + j]].data(), m[j] = {b.m_re[i + j], b.m_im[i + j]};
    update_block<R>(row, m, p, keep);
  }
  __attribute__((target("avx2"))) static void update_batch(NodeMatrix& y, const RowBatch& b, const PivotRow& p) {
    const __m256d keep = kept_lanes(p.k);
    int i = 0;
    for (; i + 4 <= b.n; i += 4) update_batched<4>(y, b, i, p, keep);
    if (i + 2 <= b.n) update_batched<2>(y, b, i, p, keep), i += 2;
    if (i < b.n) update_batched<1>(y, b, i, p, keep);
  }
  // The multipliers of a pivot's list of rows (count >= 1) four rows at a time, the same
  // operations in each lane as one by one: the rows whose entry in column k is nonzero, in
  // list order, go to b; false when one of their multipliers is not finite. The list is
  // read up to three entries beyond count (the schedule's table is long enough), and those
  // lanes are left out.
  __attribute__((target("avx2"))) static bool multipliers(const NodeMatrix& y, const std::uint8_t* list, int count,
                                                          int k, double g, double h, RowBatch& b) {
    const __m256d vg = _mm256_set1_pd(g), vh = _mm256_set1_pd(h), zero = _mm256_setzero_pd();
    const __m256d sign = _mm256_set1_pd(-0.0);
    std::uint64_t zeros = 0;  // bit i: the entry of row list[i] is 0
    unsigned bad = 0;         // some lane's multiplier is not finite
    for (int i = 0; i < count; i += 4) {
      const int r0 = list[i], r1 = list[i + 1], r2 = list[i + 2], r3 = list[i + 3];
      const __m256d q_re = _mm256_set_pd(y.re[r3][k], y.re[r2][k], y.re[r1][k], y.re[r0][k]);
      const __m256d q_im = _mm256_set_pd(y.im[r3][k], y.im[r2][k], y.im[r1][k], y.im[r0][k]);
      // -(q_re g + q_im h), q_re h - q_im g.
      const __m256d m_re = _mm256_xor_pd(_mm256_add_pd(_mm256_mul_pd(q_re, vg), _mm256_mul_pd(q_im, vh)), sign);
      const __m256d m_im = _mm256_sub_pd(_mm256_mul_pd(q_re, vh), _mm256_mul_pd(q_im, vg));
      const unsigned in_list = count - i >= 4 ? 15u : (1u << (count - i)) - 1;
      const unsigned is_zero = static_cast<unsigned>(_mm256_movemask_pd(
          _mm256_and_pd(_mm256_cmp_pd(q_re, zero, _CMP_EQ_OQ), _mm256_cmp_pd(q_im, zero, _CMP_EQ_OQ))));
      // x - x is +0 for every finite x, NaN otherwise.
      const __m256d check = _mm256_add_pd(_mm256_sub_pd(m_re, m_re), _mm256_sub_pd(m_im, m_im));
      bad |= static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(check, zero, _CMP_NEQ_UQ))) & in_list & ~is_zero;
      zeros |= std::uint64_t{is_zero & in_list} << i;
      _mm256_store_pd(b.m_re.data() + i, m_re);
      _mm256_store_pd(b.m_im.data() + i, m_im);
      b.row[i] = r0, b.row[i + 1] = r1, b.row[i + 2] = r2, b.row[i + 3] = r3;
    }
    b.n = count;
    if (zeros != 0) {
      // Rows whose entry is 0 take no update: the others close up, in order.
      int n = 0;
      for (int i = 0; i < count; ++i) {
        if ((zeros >> i) & 1) continue;
        b.row[n] = b.row[i], b.m_re[n] = b.m_re[i], b.m_im[n] = b.m_im[i];
        ++n;
      }
      b.n = n;
    }
    return bad == 0;
  }
};
#endif

// The reduction that follows the entries, from pivot k0 on. pattern[r] (rows 1..nn) must
// hold every entry that may be nonzero; it is kept so.
template <class Forms>
__attribute__((always_inline)) inline void eliminate(NodeMatrix& y, int nn, int s, int k0) {
  const int nc = nn + 1;
  const Bits in_table = (Bits{2} << nc) - 2;  // columns 1..nc
  std::array<Bits, kMaxNodes + 4>& pattern = y.pattern;
  // Bit r of rows_of[c]: entry (r, c) may be nonzero, for rows 1..nn; kept with the pattern
  // until the dense part.
  std::array<Bits, 64> rows_of{};
  for (int r = 1; r <= nn; ++r)
    for (Bits bits = pattern[r]; bits != 0; bits &= bits - 1) rows_of[std::countr_zero(bits)] |= Bits{1} << r;
  auto widen = [&](Bits rows, Bits columns) {
    for (; columns != 0; columns &= columns - 1) rows_of[std::countr_zero(columns)] |= rows;
  };
  std::array<RowUpdate, kMaxNodes> rows;
  // From `dense` on, every row at or below the pivot may be nonzero in every column beyond
  // its own diagonal, and stays so (patterns only grow): each pivot row's live groups are
  // then all its groups beyond k, as for a non-finite multiplier, and the pattern needs no
  // more upkeep until the end.
  int dense = nn + 1;
  for (int k = k0; k <= nn; ++k) {
    const double p_re = y.re[k][k];
    const double p_im = y.im[k][k];
    if (dense > nn) {
      int r = k;
      while (r <= nn && (~pattern[r] & in_table & beyond(r)) == 0) ++r;
      if (r > nn) dense = k;
    }
    if (p_re == 0.0 && p_im == 0.0) continue;
    const double t = p_re * p_re + p_im * p_im;
    const double g = p_re / t;
    const double h = p_im / t;
    // Every column beyond k, for a multiplier that is not finite; the lanes of its groups
    // beyond nc may take NaN too.
    const PivotRow every{y.re[k].data(), y.im[k].data(), k, group_span((k + 1) / 4, nc / 4)};
    // Only the row of the node of solution is reduced above the pivot: one voltage is wanted.
    if (dense <= k) {
      int n = 0;
      for (int r = s < k ? s : k + 1; r <= nn; r = r == s && s < k ? k + 1 : r + 1) {
        const double q_re = y.re[r][k];
        const double q_im = y.im[r][k];
        if (q_re == 0.0 && q_im == 0.0) continue;
        rows[n++] = {y.re[r].data(), y.im[r].data(), {-(q_re * g + q_im * h), q_re * h - q_im * g}};
      }
      if (n > 0) Forms::update_rows(rows.data(), n, every);
      continue;
    }
    const Bits pivot_columns = pattern[k] & in_table & beyond(k);
    // The live groups: from the pivot row's first to its last nonzero column beyond k.
    const int live_hi = (63 - std::countl_zero(pivot_columns | 1)) / 4;
    const PivotRow live{y.re[k].data(), y.im[k].data(), k, group_span(std::countr_zero(pivot_columns) / 4, live_hi)};
    const Bits every_columns = beyond(k) & ((Bits{1} << (4 * (nc / 4) + 4)) - 1);
    // What a finite multiplier can make nonzero: the pivot row's bits in the live groups
    // (padding lanes included, which a non-finite multiplier may have filled).
    const Bits live_columns = pattern[k] & beyond(k) & ((Bits{1} << (4 * live_hi + 4)) - 1);
    int n = 0;
    Bits batch = 0;
    for (Bits candidates = rows_of[k] & (beyond(k) | (s < k ? Bits{1} << s : 0)); candidates != 0;
         candidates &= candidates - 1) {
      const int r = std::countr_zero(candidates);
      const double q_re = y.re[r][k];
      const double q_im = y.im[r][k];
      if (q_re == 0.0 && q_im == 0.0) continue;
      const RowUpdate u{y.re[r].data(), y.im[r].data(), {-(q_re * g + q_im * h), q_re * h - q_im * g}};
      if (std::isfinite(u.m.re) && std::isfinite(u.m.im)) {
        if (pivot_columns == 0) continue;
        rows[n++] = u;
        pattern[r] |= live_columns;
        batch |= Bits{1} << r;
      } else {
        Forms::update_rows(&u, 1, every);
        pattern[r] |= every_columns;
        widen(Bits{1} << r, every_columns);
      }
    }
    if (n > 0) {
      Forms::update_rows(rows.data(), n, live);
      widen(batch, live_columns);
    }
  }
  // The dense part's updates reach every lane of the groups beyond its first pivot.
  if (dense <= nn) {
    const Bits reached = ~((Bits{1} << (4 * ((dense + 1) / 4))) - 1) & ((Bits{1} << (4 * (nc / 4) + 4)) - 1);
    for (int r = dense; r <= nn; ++r) pattern[r] |= reached;
    pattern[s] |= reached;
  }
}

// The patterns after pivots 1..last when every pivot is nonzero and every multiplier finite,
// from the patterns in `p` (rows 1..nn). With `out`, each pivot's rows and groups are
// recorded there.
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

bool schedule_fits(const NodeMatrix& y, int nn, int s) {
  const ReductionSchedule& sc = y.schedule;
  if (sc.node_count != nn || sc.node_of_solution != s) return false;
  Bits differ = 0;
  for (int r = 1; r <= nn; ++r) differ |= sc.start[r] ^ y.pattern[r];
  return differ == 0;
}

// The reduction by the schedule, while every pivot that updates a row is nonzero and every
// multiplier finite, of N tables of one pattern in lockstep: their pivot chains are
// independent, so each one's wait overlaps the others' work. Each table takes the same
// operations as alone. stop[t] is the pivot where table t fails (its rows not yet updated),
// or nn + 1 when its reduction is done.
// q_re == 0 && q_im == 0, from the bits: one test rather than two compares and their
// unordered cases (NaN has nonzero bits; either zero's sign is shifted out).
inline bool both_zero(double q_re, double q_im) {
  return ((std::bit_cast<std::uint64_t>(q_re) | std::bit_cast<std::uint64_t>(q_im)) << 1) == 0;
}

// The vector forms read a pivot's list of rows up to three entries beyond its end: the
// lists of all pivots hold at most nn (nn + 1) / 2 entries.
static_assert(kMaxNodes * (kMaxNodes + 1) / 2 + 3 <= std::tuple_size_v<decltype(ReductionSchedule::row)>);

template <class Forms, int N>
__attribute__((always_inline)) inline void walk_schedule(NodeMatrix* const* ys, const ReductionSchedule& sc, int nn,
                                                         int* stop) {
  std::array<std::array<RowUpdate, kMaxNodes>, N> rows;
  std::array<RowBatch, N> batches;
  // The next pivot, worked out as its row's update will leave it, so that the chain from pivot
  // to pivot does not wait for the whole update and its store: with a finite multiplier, the
  // update gives this entry these operations whether or not its group takes part (if not, the
  // pivot row's entry is 0 and adds +-0).
  int carried[N];
  double carried_re[N], carried_im[N];
  int going = N;
  for (int t = 0; t < N; ++t) stop[t] = nn + 1, carried[t] = 0, carried_re[t] = carried_im[t] = 0.0;
  for (int k = 1; k <= nn && going > 0; ++k) {
    const int first = sc.first[k], last = sc.first[k + 1];
    if (first == last) continue;
#pragma GCC unroll 4
    for (int t = 0; t < N; ++t) {
      if (stop[t] <= nn) continue;
      NodeMatrix& y = *ys[t];
      const double p_re = carried[t] == k ? carried_re[t] : y.re[k][k];
      const double p_im = carried[t] == k ? carried_im[t] : y.im[k][k];
      if (p_re == 0.0 && p_im == 0.0) {
        stop[t] = k, --going;
        continue;
      }
      const double tt = p_re * p_re + p_im * p_im;
      const double g = p_re / tt;
      const double h = p_im / tt;
      const PivotRow pivot{y.re[k].data(), y.im[k].data(), k, sc.groups[k]};
      if constexpr (Forms::kBatches) {
        if (last - first >= 4) {
          RowBatch& b = batches[t];
          if (!Forms::multipliers(y, sc.row.data() + first, last - first, k, g, h, b)) {
            stop[t] = k, --going;
            continue;
          }
          // Row k + 1 comes first among the rows below the pivot, after the row of the node of
          // solution when that is above it.
          for (int i = 0; i < 2 && i < b.n; ++i) {
            const int r = b.row[i];
            if (r != k + 1) continue;
            const double a = y.re[k][r], bb = y.im[k][r];
            carried[t] = r;
            carried_re[t] = y.re[r][r] + (b.m_re[i] * a - b.m_im[i] * bb);
            carried_im[t] = y.im[r][r] + (b.m_re[i] * bb + b.m_im[i] * a);
          }
          if (b.n > 0 && sc.groups[k] != 0) Forms::update_batch(y, b, pivot);
          continue;
        }
      }
      int n = 0;
      // x - x is +0 for every finite x, NaN otherwise: the sum is +0 while every multiplier is finite.
      double finite_check = 0.0;
      for (int i = first; i < last; ++i) {
        const int r = sc.row[i];
        const double q_re = y.re[r][k];
        const double q_im = y.im[r][k];
        if (both_zero(q_re, q_im)) continue;
        const Multiplier m{-(q_re * g + q_im * h), q_re * h - q_im * g};
        finite_check += (m.re - m.re) + (m.im - m.im);
        rows[t][n++] = {y.re[r].data(), y.im[r].data(), m};
        if (r == k + 1) {
          const double a = y.re[k][r], b = y.im[k][r];
          carried[t] = r;
          carried_re[t] = y.re[r][r] + (m.re * a - m.im * b);
          carried_im[t] = y.im[r][r] + (m.re * b + m.im * a);
        }
      }
      if (finite_check != 0.0) {
        stop[t] = k, --going;
        continue;
      }
      if (n > 0 && sc.groups[k] != 0) Forms::update_rows(rows[t].data(), n, pivot);
    }
  }
}

// After the walk: the pattern reached, or from a stop on the reduction that follows the
// entries.
template <class Forms>
__attribute__((always_inline)) inline void finish_reduction(NodeMatrix& y, const ReductionSchedule& sc, int nn, int s,
                                                            int k) {
  std::array<Bits, kMaxNodes + 4>& pattern = y.pattern;
  if (k > nn) {
    for (int r = 1; r <= nn; ++r) pattern[r] = sc.reached[r];
    return;
  }
  for (int r = 1; r <= nn; ++r) pattern[r] = sc.start[r];
  trace_schedule(pattern.data(), nn, s, k - 1, nullptr);
  eliminate<Forms>(y, nn, s, k);
}

template <class Forms>
__attribute__((always_inline)) inline void reduce(NodeMatrix& y, int nn, int s) {
  const int nc = nn + 1;
  std::array<Bits, kMaxNodes + 4>& pattern = y.pattern;
  // A table filled by hand is read once.
  if (!y.pattern_known) {
    pattern.fill(0);
    for (int r = 1; r <= nn; ++r) pattern[r] = Forms::nonzero_columns(y.re[r].data(), y.im[r].data(), nc);
  }
  if (!schedule_fits(y, nn, s)) make_schedule(y, nn, s, y.schedule);
  NodeMatrix* const one[1] = {&y};
  int k = 0;
  walk_schedule<Forms, 1>(one, y.schedule, nn, &k);
  finish_reduction<Forms>(y, y.schedule, nn, s, k);
}

// Two tables built by plan for the same run, by the schedule of the first.
template <class Forms>
__attribute__((always_inline)) inline void reduce_two(NodeMatrix& y0, NodeMatrix& y1, int nn, int s) {
  if (!schedule_fits(y0, nn, s)) make_schedule(y0, nn, s, y0.schedule);
  const ReductionSchedule& sc = y0.schedule;
  NodeMatrix* const both[2] = {&y0, &y1};
  int stop[2];
  walk_schedule<Forms, 2>(both, sc, nn, stop);
  finish_reduction<Forms>(y0, sc, nn, s, stop[0]);
  finish_reduction<Forms>(y1, sc, nn, s, stop[1]);
}

void reduce_portable(NodeMatrix& y, int nn, int s) { reduce<PortableForms>(y, nn, s); }
void reduce_two_portable(NodeMatrix& y0, NodeMatrix& y1, int nn, int s) { reduce_two<PortableForms>(y0, y1, nn, s); }

#if ZENTA_X86_64
// flatten: the forms inline here, where their instructions are allowed.
__attribute__((target("avx2"), flatten)) void reduce_avx2(NodeMatrix& y, int nn, int s) {
  reduce<Avx2Forms>(y, nn, s);
}
__attribute__((target("avx2"), flatten)) void reduce_two_avx2(NodeMatrix& y0, NodeMatrix& y1, int nn, int s) {
  reduce_two<Avx2Forms>(y0, y1, nn, s);
}
#endif

}  // namespace

namespace {

// V(s) from the reduced table.
bool take_voltage(const NodeMatrix& y, int nn, int s, double freq, double half_pi, double& magnitude, double& phase) {
  const int nc = nn + 1;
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

}  // namespace

bool solve_point(NodeMatrix& y, int node_count, int node_of_solution, double freq, double half_pi,
                 double& magnitude, double& phase) {
  const int nn = node_count;
  const int s = node_of_solution;
  if (nn < 1 || nn > kMaxNodes || s < 1 || s > nn) return false;
  switch (active_path()) {
#if ZENTA_X86_64
    // Rows of at most 41 columns gain nothing from 512-bit vectors: the 256-bit forms serve.
    case EliminationPath::avx512:
    case EliminationPath::avx2: reduce_avx2(y, nn, s); break;
#endif
    default: reduce_portable(y, nn, s); break;
  }
  return take_voltage(y, nn, s, freq, half_pi, magnitude, phase);
}

void solve_two_points(NodeMatrix& y0, NodeMatrix& y1, int node_count, int node_of_solution, const double (&freq)[2],
                      double half_pi, PointSolution (&out)[2]) {
  const int nn = node_count;
  const int s = node_of_solution;
  out[0].ok = out[1].ok = false;
  if (nn < 1 || nn > kMaxNodes || s < 1 || s > nn) return;
  bool same = y0.pattern_known && y1.pattern_known;
  for (int r = 1; r <= nn && same; ++r) same = y0.pattern[r] == y1.pattern[r];
  if (!same) {
    out[0].ok = solve_point(y0, nn, s, freq[0], half_pi, out[0].magnitude, out[0].phase);
    out[1].ok = solve_point(y1, nn, s, freq[1], half_pi, out[1].magnitude, out[1].phase);
    return;
  }
  switch (active_path()) {
#if ZENTA_X86_64
    case EliminationPath::avx512:
    case EliminationPath::avx2: reduce_two_avx2(y0, y1, nn, s); break;
#endif
    default: reduce_two_portable(y0, y1, nn, s); break;
  }
  out[0].ok = take_voltage(y0, nn, s, freq[0], half_pi, out[0].magnitude, out[0].phase);
  out[1].ok = take_voltage(y1, nn, s, freq[1], half_pi, out[1].magnitude, out[1].phase);
}

}  // namespace zenta
