// Time of one solution run (equations built and reduced at 200 frequency points) of a
// 40-node circuit: a sparse ladder, and 200 branches between random node pairs.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <random>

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

void solution_run(benchmark::State& state, const BranchTable& table) {
  zenta::NodeMatrix y{};
  zenta::PointContext point;
  point.result_kind = 1;
  point.node_of_solution = kNodes;
  const double ratio = std::pow(10.0, 6.0 / (kPoints - 1));  // 10 Hz to 10 MHz
  double sum = 0.0;
  zenta::EquationPlan plan;
  for (auto _ : state) {
    zenta::plan_equations(table, kNodes, plan);
    double f = 10.0;
    for (int p = 1; p <= kPoints; ++p) {
      point.freq = f;
      point.inverse_freq = 1.0 / f;
      double magnitude = 0.0, phase = 0.0;
      if (!zenta::build_equations(plan, table, point, y) ||
          !zenta::solve_point(y, kNodes, kNodes, f, kHalfPi, magnitude, phase)) {
        state.SkipWithError("point failed");
        return;
      }
      sum += magnitude;
      f *= ratio;
    }
    benchmark::DoNotOptimize(sum);
  }
  point.freq = 1.0E3;
  point.inverse_freq = 1.0E-3;
  zenta::build_equations(table, kNodes, point, y);
  const double flops = reduction_flops(y, kNodes, kNodes, false);
  state.counters["flops_per_point"] = flops;
  state.counters["full_span_flops_per_point"] = reduction_flops(y, kNodes, kNodes, true);
  state.counters["flops"] = benchmark::Counter(flops * kPoints, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ladder(benchmark::State& state) { solution_run(state, ladder()); }
void BM_random_pairs(benchmark::State& state) { solution_run(state, random_pairs()); }

// The same on the portable path, which processors without the vector forms run.
void on_portable_path(benchmark::State& state, const BranchTable& table) {
  zenta::set_elimination_path(zenta::EliminationPath::portable);
  solution_run(state, table);
  zenta::set_elimination_path(zenta::EliminationPath::automatic);
}
void BM_ladder_portable(benchmark::State& state) { on_portable_path(state, ladder()); }
void BM_random_pairs_portable(benchmark::State& state) { on_portable_path(state, random_pairs()); }

BENCHMARK(BM_ladder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_random_pairs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ladder_portable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_random_pairs_portable)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
