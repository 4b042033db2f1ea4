// Time of one solution run (equations built and reduced at 200 frequency points) of a
// 40-node circuit: a sparse ladder, and 200 branches between random node pairs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <random>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "circuit/circuit_model.h"
#include "circuit/network.h"

namespace {

using zenta::BranchTable;

constexpr double kTwoPi = 6.283185307179586;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kHalfPi = 1.5707963267948966;
constexpr int kNodes = 40;
constexpr int kPoints = 200;

void add_branch(BranchTable& t, int type, int plus, int minus, double v1, double v2 = 0.0) {
  ++t.count;
  zenta::BranchRecord& b = t.slot[t.count];
  b.type_code = type;
  b.plus_node = plus;
  b.minus_node = minus;
  b.value1 = v1;
  b.value2 = v2;
  b.status = 1;
  zenta::convert_branch_values(t, t.count, kTwoPi, kDegreesPerRadian);
}

// RC ladder: series resistors from node to node, a capacitor from each node to ground.
BranchTable ladder() {
  BranchTable t;
  add_branch(t, zenta::kSig, 1, 0, 1.0);
  add_branch(t, zenta::kRes, 1, 0, 50.0);
  for (int n = 1; n < kNodes; ++n) {
    add_branch(t, zenta::kRes, n, n + 1, 100.0);
    add_branch(t, zenta::kCap, n + 1, 0, 1.0E-9);
  }
  add_branch(t, zenta::kRes, kNodes, 0, 1.0E4);
  return t;
}

// 200 branches: a source, one branch from every node to some other node or ground (so no
// node is left out), the rest between random pairs. Fixed seed: the same circuit each time.
BranchTable random_pairs() {
  BranchTable t;
  std::mt19937 gen(12345);
  std::uniform_int_distribution<int> node(0, kNodes);
  std::uniform_int_distribution<int> type(zenta::kRes, zenta::kSrl);
  std::uniform_real_distribution<double> decade(0.0, 3.0);
  add_branch(t, zenta::kSig, 1, 0, 1.0);
  auto random_branch = [&](int plus) {
    int minus = node(gen);
    while (minus == plus) minus = node(gen);
    double scale = std::pow(10.0, decade(gen));
    switch (type(gen)) {
      case zenta::kRes: add_branch(t, zenta::kRes, plus, minus, 10.0 * scale); break;
      case zenta::kCap: add_branch(t, zenta::kCap, plus, minus, 1.0E-12 * scale); break;
      case zenta::kInd: add_branch(t, zenta::kInd, plus, minus, 1.0E-6 * scale); break;
      case zenta::kLq: add_branch(t, zenta::kLq, plus, minus, 1.0E-6 * scale, 50.0); break;
      case zenta::kCq: add_branch(t, zenta::kCq, plus, minus, 1.0E-12 * scale, 100.0); break;
      default: add_branch(t, zenta::kSrl, plus, minus, scale, 1.0E-6 * scale); break;
    }
  };
  for (int n = 1; n <= kNodes; ++n) random_branch(n);
  std::uniform_int_distribution<int> plus_node(1, kNodes);
  while (t.count < 200) random_branch(plus_node(gen));
  return t;
}

// Floating-point operations of the reduction at one point, from the pattern of non-zero
// entries: 5 per pivot, 6 per multiplier, 8 per column that a row update changes (the pivot
// row's nonzero columns beyond the pivot; the others are left out), 14 for the result.
// `full_span` counts every column k+1..NC of each update instead, as without the skipping.
double reduction_flops(const zenta::NodeMatrix& y, int nn, int s, bool full_span) {
  std::array<std::array<bool, kNodes + 2>, kNodes + 1> nz{};
  for (int r = 1; r <= nn; ++r)
    for (int c = 1; c <= nn + 1; ++c) nz[r][c] = y.re[r][c] != 0.0 || y.im[r][c] != 0.0;
  double flops = 14.0;
  for (int k = 1; k <= nn; ++k) {
    if (!nz[k][k]) continue;
    flops += 5.0;
    int changed = 0;
    for (int c = k + 1; c <= nn + 1; ++c) changed += nz[k][c] ? 1 : 0;
    for (int r = 1; r <= nn; ++r) {
      if (!(r > k || (r < k && r == s)) || !nz[r][k]) continue;
      flops += 6.0 + 8.0 * (full_span ? nn + 1 - k : changed);
      for (int c = k + 1; c <= nn + 1; ++c) nz[r][c] = nz[r][c] || nz[k][c];
    }
  }
  return flops;
}

// The machine's rate of floating-point work without fused multiply-add, measured now: the
// reference that the flop floors divide by. Eight independent multiply chains and eight add
// chains of four lanes (x86-64 with AVX2), or of one lane elsewhere; best of five.
#if defined(__x86_64__)
__attribute__((target("avx2"))) double peak_seconds_avx2(long rounds, double& sink) {
  const __m256d one = _mm256_set1_pd(sink), tiny = _mm256_set1_pd(sink * 1e-300);
  __m256d m0 = one, m1 = one, m2 = one, m3 = one, m4 = one, m5 = one, m6 = one, m7 = one;
  __m256d a0 = one, a1 = one, a2 = one, a3 = one, a4 = one, a5 = one, a6 = one, a7 = one;
  const auto start = std::chrono::steady_clock::now();
  for (long r = 0; r < rounds; ++r) {
    m0 = _mm256_mul_pd(m0, one), m1 = _mm256_mul_pd(m1, one), m2 = _mm256_mul_pd(m2, one), m3 = _mm256_mul_pd(m3, one);
    m4 = _mm256_mul_pd(m4, one), m5 = _mm256_mul_pd(m5, one), m6 = _mm256_mul_pd(m6, one), m7 = _mm256_mul_pd(m7, one);
    a0 = _mm256_add_pd(a0, tiny), a1 = _mm256_add_pd(a1, tiny), a2 = _mm256_add_pd(a2, tiny), a3 = _mm256_add_pd(a3, tiny);
    a4 = _mm256_add_pd(a4, tiny), a5 = _mm256_add_pd(a5, tiny), a6 = _mm256_add_pd(a6, tiny), a7 = _mm256_add_pd(a7, tiny);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const __m256d all = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(m0, m1), _mm256_add_pd(m2, m3)),
                                    _mm256_add_pd(_mm256_add_pd(m4, m5), _mm256_add_pd(m6, m7)));
  const __m256d more = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(a0, a1), _mm256_add_pd(a2, a3)),
                                     _mm256_add_pd(_mm256_add_pd(a4, a5), _mm256_add_pd(a6, a7)));
  sink += _mm256_cvtsd_f64(_mm256_add_pd(all, more));
  return seconds;
}
#endif

double peak_flops() {
  static volatile double one = 1.0;
  double sink = one;
  constexpr long kRounds = 4'000'000;
  double best = 1e30;
  double flops_per_round = 16.0;
  for (int trial = 0; trial < 5; ++trial) {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) {
      best = std::min(best, peak_seconds_avx2(kRounds, sink));
      flops_per_round = 64.0;
      continue;
    }
#endif
    double m[8], a[8];
    for (int i = 0; i < 8; ++i) m[i] = a[i] = 1.0 + i;
    const double factor = sink, step = sink * 1e-300;
    const auto start = std::chrono::steady_clock::now();
    for (long r = 0; r < kRounds; ++r)
      for (int i = 0; i < 8; ++i) {
        m[i] *= factor;
        a[i] += step;
      }
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    for (int i = 0; i < 8; ++i) sink += m[i] + a[i];
  }
  benchmark::DoNotOptimize(sink);
  return flops_per_round * kRounds / best;
}

// One solution run; with `elimination_only`, the time of the reductions alone is returned.
double one_run(const BranchTable& table, zenta::EquationPlan& plan, zenta::NodeMatrix& y, bool elimination_only,
               double& sum) {
  zenta::PointContext point;
  point.result_kind = 1;
  point.node_of_solution = kNodes;
  const double ratio = std::pow(10.0, 6.0 / (kPoints - 1));  // 10 Hz to 10 MHz
  const auto start = std::chrono::steady_clock::now();
  double reducing = 0.0;
  zenta::plan_equations(table, kNodes, plan);
  double f = 10.0;
  for (int p = 1; p <= kPoints; ++p) {
    point.freq = f;
    point.inverse_freq = 1.0 / f;
    double magnitude = 0.0, phase = 0.0;
    if (!zenta::build_equations(plan, table, point, y)) return -1.0;
    if (elimination_only) {
      const auto before = std::chrono::steady_clock::now();
      if (!zenta::solve_point(y, kNodes, kNodes, f, kHalfPi, magnitude, phase)) return -1.0;
      reducing += std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    } else if (!zenta::solve_point(y, kNodes, kNodes, f, kHalfPi, magnitude, phase)) {
      return -1.0;  // a whole run reads the clock only at its ends
    }
    sum += magnitude;
    f *= ratio;
  }
  return elimination_only ? reducing : std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Solution runs, best time against the flop floor at the peak measured in the same run.
void solution_run(benchmark::State& state, const BranchTable& table, bool elimination_only = false) {
  static zenta::NodeMatrix y{};
  static zenta::EquationPlan plan;
  double sum = 0.0, best = 1e30;
  for (auto _ : state) {
    const double seconds = one_run(table, plan, y, elimination_only, sum);
    if (seconds < 0.0) {
      state.SkipWithError("point failed");
      return;
    }
    best = std::min(best, seconds);
    state.SetIterationTime(seconds);
    benchmark::DoNotOptimize(sum);
  }
  zenta::PointContext point;
  point.freq = 1.0E3;
  point.inverse_freq = 1.0E-3;
  point.node_of_solution = kNodes;
  zenta::build_equations(table, kNodes, point, y);
  const double flops = reduction_flops(y, kNodes, kNodes, false);
  const double peak = peak_flops();
  const double floor = flops * kPoints / peak;
  state.counters["flops_per_point"] = flops;
  state.counters["full_span_flops_per_point"] = reduction_flops(y, kNodes, kNodes, true);
  state.counters["peak_GFLOPs"] = peak * 1e-9;
  state.counters["best_ms"] = best * 1e3;
  state.counters["floor_ms"] = floor * 1e3;
  state.counters["best/floor"] = best / floor;
}

void BM_ladder(benchmark::State& state) { solution_run(state, ladder()); }
void BM_random_pairs(benchmark::State& state) { solution_run(state, random_pairs()); }
// The reductions alone, timed point by point (the builds between them are left out).
void BM_random_pairs_elimination(benchmark::State& state) { solution_run(state, random_pairs(), true); }

// The same on the portable path, which processors without the vector forms run.
void on_portable_path(benchmark::State& state, const BranchTable& table) {
  zenta::set_elimination_path(zenta::EliminationPath::portable);
  solution_run(state, table);
  zenta::set_elimination_path(zenta::EliminationPath::automatic);
}
void BM_ladder_portable(benchmark::State& state) { on_portable_path(state, ladder()); }
void BM_random_pairs_portable(benchmark::State& state) { on_portable_path(state, random_pairs()); }

BENCHMARK(BM_ladder)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_random_pairs)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_random_pairs_elimination)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ladder_portable)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_random_pairs_portable)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
