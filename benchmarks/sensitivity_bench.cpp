// All sensitivities of the dense 40-node circuit (solver_bench's random pairs: 200
// branches, 280 values) at 200 points, against its plain run of the same points: the
// adjoint costs a fixed number of solves a point, so the target is at most 4 times the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "analysis/sensitivity.h"
#include "benchmarks/bench_support.h"
#include "circuit/guarded_solve.h"
#include "circuit/network.h"

namespace {

using namespace bench;

constexpr int kPoints = 200;
constexpr double kTarget = 4.0;

std::vector<double> sweep() {
  std::vector<double> f(kPoints);
  const double ratio = std::pow(10.0, 6.0 / (kPoints - 1));  // 10 Hz to 10 MHz
  f[0] = 10.0;
  for (int p = 1; p < kPoints; ++p) f[p] = f[p - 1] * ratio;
  return f;
}

// The plain run as the program makes it: two points at a time, each reduction checked.
struct PlainRun {
  zenta::NodeMatrix y[2]{};
  zenta::EquationPlan plan;
  zenta::GuardScratch guard;
};

double plain_run(const BranchTable& table, const std::vector<double>& freq, PlainRun& w, double& sum) {
  const auto start = std::chrono::steady_clock::now();
  zenta::PointContext point;
  point.result_kind = zenta::kResponse;
  point.node_of_solution = kNodes;
  zenta::plan_equations(table, kNodes, w.plan);
  for (int p = 0; p < kPoints; p += 2) {
    double f[2];
    for (int i = 0; i < 2; ++i) {
      point.freq = f[i] = freq[static_cast<std::size_t>(p + i)];
      point.inverse_freq = 1.0 / f[i];
      if (!zenta::build_equations(w.plan, table, point, w.y[i])) return -1.0;
      zenta::keep_equations(w.y[i], kNodes, w.guard.kept[i]);
    }
    zenta::PointSolution out[2];
    zenta::solve_two_points(w.y[0], w.y[1], kNodes, kNodes, f, kHalfPi, out);
    for (int i = 0; i < 2; ++i) {
      zenta::check_point(w.guard.kept[i], w.y[i], kNodes, kNodes, f[i], kHalfPi, w.guard, out[i].magnitude,
                         out[i].phase);
      if (!out[i].ok) return -1.0;
      sum += out[i].magnitude;
    }
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every sensitivity at every point, its run prepared inside the time as the plan is above.
double sensitivity_run(const BranchTable& table, const std::vector<double>& freq, za::SensitivityTables& tables,
                       std::vector<za::PointSensitivities>& points, double& sum) {
  const auto start = std::chrono::steady_clock::now();
  za::SensitivityRun run;
  if (!za::prepare_run(run, table, kNodes, kNodes, false, kTwoPi, kDegreesPerRadian)) return -1.0;
  tables.planned = false;
  for (int p = 0; p < kPoints; ++p) {
    za::PointSensitivities& out = points[static_cast<std::size_t>(p)];
    za::point_sensitivities(run, tables, freq[static_cast<std::size_t>(p)], out);
    if (!out.ok) return -1.0;
    sum += out.of.back().s_mag;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void all_sensitivities(benchmark::State& state, const BranchTable& table) {
  const std::vector<double> freq = sweep();
  auto plain = std::make_unique<PlainRun>();
  auto tables = za::new_sensitivity_tables();
  std::vector<za::PointSensitivities> points(kPoints);
  double sum = 0.0, best_plain = 1e30, best_sens = 1e30;
  for (auto _ : state) {
    // The two in turn, so that both see the same state of the machine.
    const double a = plain_run(table, freq, *plain, sum);
    const double b = sensitivity_run(table, freq, *tables, points, sum);
    if (a < 0.0 || b < 0.0) {
      state.SkipWithError("point failed");
      return;
    }
    best_plain = std::min(best_plain, a);
    best_sens = std::min(best_sens, b);
    state.SetIterationTime(b);
    benchmark::DoNotOptimize(sum);
  }
  za::SensitivityRun run;
  za::prepare_run(run, table, kNodes, kNodes, false, kTwoPi, kDegreesPerRadian);
  state.counters["parameters"] = static_cast<double>(run.parameters.size());
  state.counters["plain_ms"] = best_plain * 1e3;
  state.counters["sens_ms"] = best_sens * 1e3;
  state.counters["sens/plain"] = best_sens / best_plain;
  state.counters["target"] = kTarget;
  if (best_sens > kTarget * best_plain) state.SetLabel("above the target");
}

void BM_all_sensitivities(benchmark::State& state) { all_sensitivities(state, random_pairs()); }

// The same on the portable path, which processors without the vector forms run.
void BM_all_sensitivities_portable(benchmark::State& state) {
  zenta::set_elimination_path(zenta::EliminationPath::portable);
  BM_all_sensitivities(state);
  zenta::set_elimination_path(zenta::EliminationPath::automatic);
}

// The same circuit with one voltage-controlled current source (node 20 to ground, by the
// voltage across slot 3): a table that is not its own transpose, whose lambda and mu come
// from A's factors transposed.
void BM_all_sensitivities_controlled(benchmark::State& state) {
  BranchTable table = random_pairs();
  add_branch(table, zenta::kGms, 20, 0, 1.0E-3);
  table.slot[table.count].status = 3;
  all_sensitivities(state, table);
}

BENCHMARK(BM_all_sensitivities)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_all_sensitivities_portable)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_all_sensitivities_controlled)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
