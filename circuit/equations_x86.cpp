// The x86-64 forms of building a point's equations: the simple rules' values and the stamp
// sums in SSE2 pairs (which every x86-64 processor has), the clearing in AVX2. The same
// operations on each part as the portable forms in equations.cpp, so the same bits.
#include "circuit/network_parts.h"

#if ZT_X86_64

#include <bit>
#include <cstdint>

#include "circuit/branch_types.h"

namespace zenta::solver {

namespace {

// The value of a simple rule with its parts as one pair. g * 1 is g.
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
__attribute__((always_inline)) inline void value_group_sse2(const EquationPlan& plan, const double* coef, __m128d scale,
                                                            bool at_dc, double* value, __m128d& check) {
  const __m128d sign = _mm_set1_pd(-0.0);
  for (int i = plan.rule_start[Rule]; i < plan.rule_start[Rule + 1]; ++i) {
    const __m128d v = simple_pair<Rule>(_mm_load_pd(coef + 2 * i), scale, at_dc);
    _mm_store_pd(value + 4 * i + 4, v);
    _mm_store_pd(value + 4 * i + 6, _mm_xor_pd(v, sign));
    check = _mm_or_pd(check, _mm_sub_pd(v, v));  // x - x is +0 for every finite x, NaN otherwise
  }
}

}  // namespace

bool value_simple_sse2(const EquationPlan& plan, const double* coef, double f, double inverse_f, SignedValues& value) {
  double* out = value.data();
  const bool at_dc = f == 0.0;
  __m128d check = _mm_setzero_pd();
  value_group_sse2<kAsStored>(plan, coef, _mm_setzero_pd(), at_dc, out, check);
  value_group_sse2<kTimesF>(plan, coef, _mm_set_pd(f, 1.0), at_dc, out, check);
  value_group_sse2<kOverF>(plan, coef, _mm_set_pd(inverse_f, 1.0), at_dc, out, check);
  value_group_sse2<kLqRule>(plan, coef, _mm_set1_pd(inverse_f), at_dc, out, check);
  value_group_sse2<kCqRule>(plan, coef, _mm_set1_pd(f), at_dc, out, check);
  value_group_sse2<kSrlRule>(plan, coef, _mm_set_pd(f, 1.0), at_dc, out, check);
  return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castpd_si128(check), _mm_setzero_si128())) == 0xFFFF;
}

// Both parts of a value at once.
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

// Four rows' marks and patterns at a time, and a group's four entries in one store. The
// pattern is known (clear_table clears an unknown one itself).
__attribute__((target("avx2"))) void clear_table_avx2(NodeMatrix& y, const Rows& stamped) {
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

}  // namespace zenta::solver

#endif
