// Monte Carlo samples of the dense 40-node circuit (solver_bench's random pairs, its R and C
// values drawn anew for each sample) at 161 points: time per sample on one core against the
// reduction's flop floor and against ngspice's control loop, timed here too; and the
// speed-up with a stream of batches on every core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "benchmarks/bench_support.h"
#include "circuit/guarded_solve.h"
#include "circuit/network.h"

namespace {

using namespace bench;

constexpr int kSweepPoints = 161;  // 10 Hz to 10 MHz
constexpr double kResistorTolerance = 0.01;
constexpr double kCapacitorTolerance = 0.05;

// splitmix64: every sample's values from its number alone, the same on every run and core.
std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

double uniform_pm1(std::uint64_t& state) { return static_cast<double>(splitmix64(state) >> 11) * 0x1p-52 - 1.0; }

// Sample `n` of the circuit: each R within 1 %, each C within 5 %, converted as the check does.
void draw_sample(const BranchTable& nominal, std::uint64_t n, BranchTable& out) {
  out = nominal;
  std::uint64_t state = 0x5EED0000u + n;
  for (int k = 1; k <= out.count; ++k) {
    zenta::BranchRecord& b = out.slot[k];
    if (b.type_code == zenta::kRes) b.value1 *= 1.0 + kResistorTolerance * uniform_pm1(state);
    else if (b.type_code == zenta::kCap) b.value1 *= 1.0 + kCapacitorTolerance * uniform_pm1(state);
    else continue;
    zenta::convert_branch_values(out, k, kTwoPi, kDegreesPerRadian);
  }
}

std::vector<zenta::PointContext> sweep_points() {
  std::vector<zenta::PointContext> points(kSweepPoints);
  for (int i = 0; i < kSweepPoints; ++i) {
    zenta::PointContext& p = points[i];
    p.freq = 10.0 * std::pow(10.0, 6.0 * i / (kSweepPoints - 1));
    p.inverse_freq = 1.0 / p.freq;
    p.result_kind = zenta::kResponse;
    p.node_of_solution = kNodes;
  }
  return points;
}

// What one stream of batches holds: its own work tables and check scratch. A line of its
// own: each thread adds to its sums at every point, and streams side by side in a vector
// would share lines between cores.
struct alignas(64) Stream {
  std::unique_ptr<zenta::BatchWork> work = std::make_unique<zenta::BatchWork>();
  std::unique_ptr<zenta::GuardScratch> guard = std::make_unique<zenta::GuardScratch>();
  std::vector<BranchTable> tables = std::vector<BranchTable>(zenta::kLanes);
  double sum = 0.0;
  int failed = 0;
};

// Samples first .. first + count (count a multiple of kLanes), each drawn, built, reduced
// and checked at every point, four side by side.
void run_samples(const BranchTable& nominal, const zenta::EquationPlan& plan,
                 const std::vector<zenta::PointContext>& points, std::uint64_t first, int count, Stream& s) {
  const BranchTable* pointers[zenta::kLanes];
  for (int l = 0; l < zenta::kLanes; ++l) pointers[l] = &s.tables[l];
  for (int done = 0; done < count; done += zenta::kLanes) {
    for (int l = 0; l < zenta::kLanes; ++l) draw_sample(nominal, first + done + l, s.tables[l]);
    zenta::load_batch(plan, pointers, zenta::kLanes, *s.work);
    for (const zenta::PointContext& p : points) {
      zenta::LaneSolution out[zenta::kLanes];
      zenta::solve_batch(*s.work, p, kHalfPi, s.guard.get(), out);
      for (const zenta::LaneSolution& o : out) {
        s.failed += o.ok ? 0 : 1;
        s.sum += o.magnitude;
      }
    }
  }
}

// The same samples one at a time, as the circuit program's run solves them (two points
// side by side, each checked): the reference that the batch is to beat.
void run_samples_alone(const BranchTable& nominal, const std::vector<zenta::PointContext>& points,
                       std::uint64_t first, int count, Stream& s) {
  static zenta::NodeMatrix y[2];
  BranchTable& t = s.tables[0];
  zenta::EquationPlan plan;
  for (int n = 0; n < count; ++n) {
    draw_sample(nominal, first + n, t);
    zenta::plan_equations(t, kNodes, plan);
    for (std::size_t i = 0; i < points.size(); i += 2) {
      const int pair = i + 1 < points.size() ? 2 : 1;
      zenta::PointSolution out[2];
      for (int j = 0; j < pair; ++j) {
        zenta::build_equations(plan, t, points[i + j], y[j]);
        zenta::keep_equations(y[j], kNodes, s.guard->kept[j]);
      }
      if (pair == 2) {
        const double freq[2] = {points[i].freq, points[i + 1].freq};
        zenta::solve_two_points(y[0], y[1], kNodes, kNodes, freq, kHalfPi, out);
      } else {
        out[0].ok = zenta::solve_point(y[0], kNodes, kNodes, points[i].freq, kHalfPi, out[0].magnitude, out[0].phase);
      }
      for (int j = 0; j < pair; ++j) {
        if (out[j].ok)
          zenta::check_point(s.guard->kept[j], y[j], kNodes, kNodes, points[i + j].freq, kHalfPi, *s.guard,
                             out[j].magnitude, out[j].phase);
        s.failed += out[j].ok ? 0 : 1;
        s.sum += out[j].magnitude;
      }
    }
  }
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// ---------------------------------------------------------------------------------------
// ngspice's control loop

// An element name per branch, and the netlist lines of the nominal circuit.
std::string spice_value(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

std::string spice_deck(const BranchTable& t, const std::vector<BranchTable>& samples) {
  std::string deck = "* 40 nodes, 200 branches, Monte Carlo of R and C\n";
  std::string alters_template;
  auto node = [](int n) { return std::to_string(n); };
  for (int k = 1; k <= t.count; ++k) {
    const zenta::BranchRecord& b = t.slot[k];
    const std::string id = std::to_string(k), p = node(b.plus_node), m = node(b.minus_node);
    const std::string inner = "x" + id;
    switch (b.type_code) {
      case zenta::kSig: deck += "I" + id + " " + m + " " + p + " AC " + spice_value(b.value1) + "\n"; break;
      case zenta::kRes: deck += "R" + id + " " + p + " " + m + " " + spice_value(b.value1) + "\n"; break;
      case zenta::kCap: deck += "C" + id + " " + p + " " + m + " " + spice_value(b.value1) + "\n"; break;
      case zenta::kInd: deck += "L" + id + " " + p + " " + m + " " + spice_value(b.value1) + "\n"; break;
      case zenta::kLq:
        deck += "L" + id + " " + p + " " + inner + " " + spice_value(b.value1) + "\n";
        deck += "B" + id + " " + inner + " " + m + " V=" + spice_value(kTwoPi * b.value1 / b.value2) + "*hertz*i(L" +
                id + ")\n";
        break;
      case zenta::kCq:
        deck += "C" + id + " " + p + " " + m + " " + spice_value(b.value1) + "\n";
        deck += "B" + id + " " + p + " " + m + " I=" + spice_value(kTwoPi * b.value1 / b.value2) + "*hertz*V(" + p +
                "," + m + ")\n";
        break;
      default:  // series R-L
        deck += "R" + id + " " + p + " " + inner + " " + spice_value(b.value1) + "\n";
        deck += "L" + id + " " + inner + " " + m + " " + spice_value(b.value2) + "\n";
        break;
    }
  }
  deck += ".control\nset noaskquit\n";
  for (const BranchTable& s : samples) {
    for (int k = 1; k <= s.count; ++k) {
      const zenta::BranchRecord& b = s.slot[k];
      if (b.type_code == zenta::kRes) deck += "alter R" + std::to_string(k) + " = " + spice_value(b.value1) + "\n";
      if (b.type_code == zenta::kCap) deck += "alter C" + std::to_string(k) + " = " + spice_value(b.value1) + "\n";
    }
    // 27 a decade: 163 points, the nearest whole count to the sweep's 161 (scaled below).
    deck += "ac dec 27 10 10meg\ndestroy all\n";
  }
  deck += "quit\n.endc\n.end\n";
  return deck;
}

// Seconds of `ngspice -b` on a deck of `samples`, best of `tries`; negative without ngspice.
double ngspice_seconds(const BranchTable& nominal, int samples, int tries) {
  std::vector<BranchTable> drawn(static_cast<std::size_t>(samples));
  for (int n = 0; n < samples; ++n) draw_sample(nominal, static_cast<std::uint64_t>(n), drawn[n]);
  char path[] = "/tmp/zenta-batch-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return -1.0;
  const std::string deck = spice_deck(nominal, drawn);
  FILE* f = fdopen(fd, "w");
  std::fwrite(deck.data(), 1, deck.size(), f);
  std::fclose(f);
  const std::string command = std::string("ngspice -b ") + path + " >/dev/null 2>&1";
  double best = 1e30;
  for (int t = 0; t < tries; ++t) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      best = -1.0;
      break;
    }
    best = std::min(best, seconds_since(start));
  }
  std::remove(path);
  return best;
}

// ---------------------------------------------------------------------------------------

constexpr int kSamples = 64;  // per round on one core, a multiple of kLanes

void BM_monte_carlo_one_core(benchmark::State& state) {
  const BranchTable nominal = random_pairs();
  zenta::EquationPlan plan;
  zenta::plan_equations(nominal, kNodes, plan);
  const std::vector<zenta::PointContext> points = sweep_points();
  static Stream s;
  double best = 1e30, best_alone = 1e30;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    run_samples(nominal, plan, points, 0, kSamples, s);
    const double seconds = seconds_since(start);
    best = std::min(best, seconds);
    state.SetIterationTime(seconds);
    start = std::chrono::steady_clock::now();
    run_samples_alone(nominal, points, 0, kSamples / 4, s);
    best_alone = std::min(best_alone, seconds_since(start) * 4);
  }
  if (s.failed != 0) state.SkipWithError("a sample's point failed");
  benchmark::DoNotOptimize(s.sum);
  const double per_sample = best / kSamples;
  state.counters["sample_us"] = per_sample * 1e6;
  state.counters["alone_sample_us"] = best_alone / kSamples * 1e6;
  state.counters["alone/batch"] = best_alone / best;
  zenta::NodeMatrix& y = s.work->alone;
  zenta::build_equations(nominal, kNodes, points[80], y);
  const double flops = reduction_flops(y, kNodes, kNodes, false);
  const Peak peak = peak_flops();
  const double clock = clock_hz();
  state.counters["peak_GFLOPs"] = peak.flops * 1e-9;
  state.counters["clock_GHz"] = clock * 1e-9;
  if (plausible(peak, clock)) {
    const double floor = flops * kSweepPoints / peak.flops;
    state.counters["floor_us"] = floor * 1e6;
    state.counters["sample/floor"] = per_sample / floor;
  } else {
    state.SetLabel("peak implausible: floor left out");
  }
  // ngspice: the difference of a deck of many samples and of one, per sample, scaled from
  // its 163 points to 161.
  constexpr int kSpiceSamples = 41;
  const double many = ngspice_seconds(nominal, kSpiceSamples, 3);
  const double one = ngspice_seconds(nominal, 1, 3);
  if (many > 0.0 && one > 0.0) {
    const double spice = (many - one) / (kSpiceSamples - 1) * kSweepPoints / 163.0;
    state.counters["ngspice_sample_us"] = spice * 1e6;
    state.counters["sample/ngspice"] = per_sample / spice;
  }
}

// Every core a stream of batches of its own samples; the speed-up over one stream of the
// same length.
void BM_monte_carlo_threads(benchmark::State& state) {
  const BranchTable nominal = random_pairs();
  zenta::EquationPlan plan;
  zenta::plan_equations(nominal, kNodes, plan);
  const std::vector<zenta::PointContext> points = sweep_points();
  const int threads = static_cast<int>(state.range(0));
  std::vector<Stream> streams(static_cast<std::size_t>(threads));
  constexpr int kPerThread = 32;
  double best_one = 1e30, best_all = 1e30;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    run_samples(nominal, plan, points, 0, kPerThread, streams[0]);
    best_one = std::min(best_one, seconds_since(start));
    start = std::chrono::steady_clock::now();
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
      running.emplace_back([&, t] {
        run_samples(nominal, plan, points, static_cast<std::uint64_t>(t) * kPerThread, kPerThread, streams[t]);
      });
    for (std::thread& t : running) t.join();
    const double seconds = seconds_since(start);
    best_all = std::min(best_all, seconds);
    state.SetIterationTime(seconds);
  }
  int failed = 0;
  for (const Stream& s : streams) failed += s.failed;
  if (failed != 0) state.SkipWithError("a sample's point failed");
  state.counters["threads"] = threads;
  state.counters["speedup"] = threads * best_one / best_all;
  state.counters["speedup/linear"] = best_one / best_all;
  state.counters["sample_us_all_cores"] = best_all / (threads * kPerThread) * 1e6;
}

BENCHMARK(BM_monte_carlo_one_core)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_monte_carlo_threads)
    ->Arg(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
