// Time of one solution run (equations built and reduced at 200 frequency points) of a
// 40-node circuit: a sparse ladder, and 200 branches between random node pairs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "benchmarks/bench_support.h"
#include "circuit/guarded_solve.h"
#include "circuit/network.h"

namespace {

using namespace bench;

constexpr int kPoints = 200;

// One solution run, two points at a time as the program solves them; with
// `elimination_only`, the time of the reductions alone is returned.
double one_run(const BranchTable& table, zenta::EquationPlan& plan, zenta::NodeMatrix (&y)[2], bool elimination_only,
               zenta::GuardScratch* guard, double& sum) {
  zenta::PointContext point;
  point.result_kind = 1;
  point.node_of_solution = kNodes;
  const double ratio = std::pow(10.0, 6.0 / (kPoints - 1));  // 10 Hz to 10 MHz
  const auto start = std::chrono::steady_clock::now();
  double reducing = 0.0;
  zenta::plan_equations(table, kNodes, plan);
  double f = 10.0;
  static_assert(kPoints % 2 == 0);
  for (int p = 1; p <= kPoints; p += 2) {
    double freq[2];
    for (int i = 0; i < 2; ++i) {
      point.freq = freq[i] = f;
      point.inverse_freq = 1.0 / f;
      if (!zenta::build_equations(plan, table, point, y[i])) return -1.0;
      f *= ratio;
    }
    zenta::PointSolution out[2];
    if (elimination_only) {
      const auto before = std::chrono::steady_clock::now();
      zenta::solve_two_points(y[0], y[1], kNodes, kNodes, freq, kHalfPi, out);
      reducing += std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    } else if (guard != nullptr) {
      // As the program's run solves: each table kept, then its reduction checked.
      zenta::keep_equations(y[0], kNodes, guard->kept[0]);
      zenta::keep_equations(y[1], kNodes, guard->kept[1]);
      zenta::solve_two_points(y[0], y[1], kNodes, kNodes, freq, kHalfPi, out);
      for (int i = 0; i < 2; ++i)
        zenta::check_point(guard->kept[i], y[i], kNodes, kNodes, freq[i], kHalfPi, *guard, out[i].magnitude,
                           out[i].phase);
    } else {
      zenta::solve_two_points(y[0], y[1], kNodes, kNodes, freq, kHalfPi, out);  // the clock only at the run's ends
    }
    if (!out[0].ok || !out[1].ok) return -1.0;
    sum += out[0].magnitude + out[1].magnitude;
  }
  return elimination_only ? reducing : std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Solution runs, best time against the flop floor at the peak measured in the same run.
void solution_run(benchmark::State& state, const BranchTable& table, bool elimination_only = false,
                  bool checked = false) {
  static zenta::NodeMatrix y[2]{};
  static zenta::EquationPlan plan;
  static zenta::GuardScratch guard;
  double sum = 0.0, best = 1e30;
  for (auto _ : state) {
    const double seconds = one_run(table, plan, y, elimination_only, checked ? &guard : nullptr, sum);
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
  zenta::build_equations(table, kNodes, point, y[0]);
  const double flops = reduction_flops(y[0], kNodes, kNodes, false);
  const Peak peak = peak_flops();
  const double clock = clock_hz();
  state.counters["flops_per_point"] = flops;
  state.counters["full_span_flops_per_point"] = reduction_flops(y[0], kNodes, kNodes, true);
  state.counters["best_ms"] = best * 1e3;
  state.counters["clock_GHz"] = clock * 1e-9;
  state.counters["peak_GFLOPs"] = peak.flops * 1e-9;
  if (const double wide = avx512_peak_flops(); wide > 0.0) state.counters["avx512_peak_GFLOPs"] = wide * 1e-9;
  if (!plausible(peak, clock)) {
    // The time stands; the floor is left out rather than reported from a false peak.
    char label[128];
    std::snprintf(label, sizeof label, "peak implausible: %.1f flops a cycle, at most %.0f (%d lanes)",
                  peak.flops / clock, kMaxVectorOpsPerCycle * peak.lanes, peak.lanes);
    state.SetLabel(label);
    return;
  }
  const double floor = flops * kPoints / peak.flops;
  state.counters["floor_ms"] = floor * 1e3;
  state.counters["best/floor"] = best / floor;
}

void BM_ladder(benchmark::State& state) { solution_run(state, ladder()); }
void BM_random_pairs(benchmark::State& state) { solution_run(state, random_pairs()); }
// With the check that the program's run makes of every point (circuit/guarded_solve.h).
void BM_ladder_checked(benchmark::State& state) { solution_run(state, ladder(), false, true); }
void BM_random_pairs_checked(benchmark::State& state) { solution_run(state, random_pairs(), false, true); }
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
BENCHMARK(BM_ladder_checked)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_random_pairs_checked)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_random_pairs_elimination)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ladder_portable)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_random_pairs_portable)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
