// The x86-64 form of the reduction's row updates, in 256-bit vectors (AVX2), with the same
// arithmetic as the portable form in elimination.cpp (no fused multiply-add): the same bits.
#include "circuit/network_parts.h"

#if ZT_X86_64

#include <bit>
#include <cstddef>
#include <cstdint>

#include "circuit/elimination.h"

namespace zenta::solver {

namespace {

// Up to four rows at a time share the loads of the pivot row.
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

}  // namespace

// flatten: the forms inline here, where their instructions are allowed.
__attribute__((target("avx2"), flatten)) void reduce_avx2(NodeMatrix& y, int nn, int s) {
  reduce<Avx2Forms>(y, nn, s);
}
__attribute__((target("avx2"), flatten)) void reduce_two_avx2(NodeMatrix& y0, NodeMatrix& y1, int nn, int s) {
  reduce_two<Avx2Forms>(y0, y1, nn, s);
}

}  // namespace zenta::solver

#endif
