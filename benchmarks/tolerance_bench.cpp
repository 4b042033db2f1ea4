// Monte Carlo through the analysis library (evaluate_samples, the batched solver under it)
// at 161 points from 10 Hz to 10 MHz, R 1 %, C and L 5 %, uniform: time per sample on one
// thread against the reduction's flop floor, what a sample costs before its first point,
// the speed-up of monte_carlo with a thread per processor; and the same per sample against
// ngspice's control loop (alter every toleranced value, ac, destroy all) on the dense
// circuit of R, C and L alone, which both programs take alike.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "analysis/tolerance.h"
// Before bench_support.h: its function's own kNodes would shadow that header's.
#include "benchmarks/dense_circuit.h"
#include "benchmarks/bench_support.h"

namespace {

constexpr int kSweepPoints = 161;   // 10 Hz to 10 MHz
constexpr int kSpicePoints = 163;   // ac dec 27 over the six decades, scaled to 161 below
constexpr int kSpiceSamples = 200;  // per ngspice run, less the run of one sample
constexpr int kRounds = 3;          // best of

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

za::Circuit circuit_of(const zenta::BranchTable& table) {
  za::Circuit c;
  c.nominal = &table;
  c.node_count = bench::kNodes;
  c.node = bench::kNodes;
  for (int i = 0; i < kSweepPoints; ++i) c.freq.push_back(10.0 * std::pow(10.0, 6.0 * i / (kSweepPoints - 1)));
  c.parameters = za::list_parameters(table);
  za::parse_tolerances("R=1%,C=5%,L=5%", table, c.parameters, c.toleranced);
  return c;
}

// Best seconds a sample of monte_carlo over `samples` on `jobs` threads.
double per_sample(const za::Circuit& c, std::size_t samples, int jobs) {
  double best = 1e30;
  std::vector<za::Quantities> out;
  for (int r = 0; r < kRounds; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    za::monte_carlo(c, 1, samples, za::Distribution::uniform, jobs, out);
    best = std::min(best, seconds_since(t0));
  }
  return best / static_cast<double>(samples);
}

// Best seconds a sample of its set-up alone: the values set into the lanes' tables and
// loaded, no point solved.
double setup_per_sample(const za::Circuit& c, std::size_t samples) {
  std::vector<std::vector<double>> u;
  for (std::size_t i = 0; i < samples; ++i)
    u.push_back(za::sample_deviations(1, i, c.toleranced.size(), za::Distribution::uniform));
  std::vector<za::Quantities> out(samples);
  za::ScratchPointer s = za::make_scratch(c);
  double best = 1e30;
  for (int r = 0; r < kRounds; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    za::evaluate_samples(c, *s, u, 0, 0, out);
    best = std::min(best, seconds_since(t0));
  }
  return best / static_cast<double>(samples);
}

// The flop floor of a sample: the reduction's flops at the sweep's middle point, times
// the points, over the peak measured now; 0 when the peak is implausible.
double floor_seconds(const zenta::BranchTable& table) {
  static zenta::NodeMatrix y;
  zenta::PointContext point;
  point.freq = 10.0 * std::pow(10.0, 3.0);
  point.inverse_freq = 1.0 / point.freq;
  point.node_of_solution = bench::kNodes;
  zenta::build_equations(table, bench::kNodes, point, y);
  const double flops = bench::reduction_flops(y, bench::kNodes, bench::kNodes, false);
  const bench::Peak peak = bench::peak_flops();
  if (!bench::plausible(peak, bench::clock_hz())) return 0.0;
  return flops * kSweepPoints / peak.flops;
}

// The dense circuit of R, C and L as ZENTA holds it: 1 A into node 1, its 199 branches.
zenta::BranchTable rcl_table(const std::vector<bench::Branch>& circuit) {
  zenta::BranchTable t;
  bench::add_branch(t, zenta::kSig, 1, 0, 1.0);
  for (const bench::Branch& b : circuit)
    bench::add_branch(t, b.kind == 'R' ? zenta::kRes : b.kind == 'C' ? zenta::kCap : zenta::kInd, b.plus, b.minus,
                      b.value);
  return t;
}

std::string spice_value(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// The same circuit and the same samples as monte_carlo draws them, each an alter of every
// toleranced value, an AC analysis and its vectors destroyed; without `alters` the
// analyses alone, of the nominal circuit.
std::string spice_deck(const za::Circuit& c, const std::vector<bench::Branch>& circuit, int samples, bool alters) {
  std::string deck = "* dense 40-node circuit of R, C and L, Monte Carlo\nI1 0 1 AC 1\n";
  for (std::size_t k = 0; k < circuit.size(); ++k) {
    const bench::Branch& b = circuit[k];
    deck += std::string(1, b.kind) + std::to_string(k + 2) + " " + std::to_string(b.plus) + " " +
            std::to_string(b.minus) + " " + spice_value(b.value) + "\n";
  }
  deck += ".control\nset noaskquit\n";
  for (int n = 0; n < samples; ++n) {
    const std::vector<double> u = za::sample_deviations(1, static_cast<std::uint64_t>(n), c.toleranced.size(),
                                                        za::Distribution::uniform);
    for (std::size_t j = 0; j < c.toleranced.size() && alters; ++j) {
      const za::Parameter& p = c.parameters[c.toleranced[j].parameter];
      const bench::Branch& b = circuit[static_cast<std::size_t>(p.slot - 2)];
      deck += "alter " + std::string(1, b.kind) + std::to_string(p.slot) + " = " +
              spice_value(p.value * (1.0 + c.toleranced[j].tolerance * u[j])) + "\n";
    }
    deck += "ac dec 27 10 10meg\ndestroy all\n";
  }
  return deck + "quit\n.endc\n.end\n";
}

// Best seconds of `ngspice -b` on a deck of `samples`; negative without ngspice.
double ngspice_seconds(const std::string& deck) {
  char path[] = "/tmp/zenta-tolerance-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return -1.0;
  FILE* f = fdopen(fd, "w");
  std::fwrite(deck.data(), 1, deck.size(), f);
  std::fclose(f);
  const std::string command = std::string("ngspice -b ") + path + " >/dev/null 2>&1";
  double best = 1e30;
  for (int r = 0; r < kRounds; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      best = -1.0;
      break;
    }
    best = std::min(best, seconds_since(t0));
  }
  std::remove(path);
  return best;
}

}  // namespace

int main() {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  {
    const zenta::BranchTable table = bench::random_pairs();
    const za::Circuit c = circuit_of(table);
    std::printf("dense 40-node circuit (R, C, L, LQ, CQ, series R-L), %d points, %zu toleranced values\n", kSweepPoints,
                c.toleranced.size());
    const double floor = floor_seconds(table);
    const double setup = setup_per_sample(c, 4000);
    for (const std::size_t samples : {std::size_t{400}, std::size_t{4000}}) {
      const double one = per_sample(c, samples, 1), all = per_sample(c, samples, static_cast<int>(cores));
      std::printf("%5zu samples: %.1f us a sample on 1 thread (%.2f of the flop floor %.1f us), %.1f us on %u threads: "
                  "speed-up %.2f (%.2f of linear)\n",
                  samples, 1e6 * one, floor > 0.0 ? one / floor : 0.0, 1e6 * floor, 1e6 * all, cores, one / all,
                  one / all / cores);
    }
    std::printf("  a sample's set-up before its first point: %.2f us\n", 1e6 * setup);
  }
  {
    const std::vector<bench::Branch> circuit = bench::dense_circuit();
    const zenta::BranchTable table = rcl_table(circuit);
    const za::Circuit c = circuit_of(table);
    std::printf("dense 40-node circuit of R, C and L alone, %d points, %zu toleranced values\n", kSweepPoints,
                c.toleranced.size());
    const double floor = floor_seconds(table);
    const double one = per_sample(c, 400, 1);
    std::printf("  400 samples: %.1f us a sample on 1 thread (%.2f of the flop floor %.1f us), set-up %.2f us\n",
                1e6 * one, floor > 0.0 ? one / floor : 0.0, 1e6 * floor, 1e6 * setup_per_sample(c, 4000));
    for (const bool alters : {true, false}) {
      const double many = ngspice_seconds(spice_deck(c, circuit, kSpiceSamples, alters));
      const double single = ngspice_seconds(spice_deck(c, circuit, 1, alters));
      if (many < 0.0 || single < 0.0) {
        std::printf("  ngspice not installed: its loop left out\n");
        break;
      }
      const double spice = (many - single) / (kSpiceSamples - 1) * kSweepPoints / kSpicePoints;
      std::printf("  ngspice's control loop, %s: %.1f us a sample (%d samples %.3f s, 1 sample %.3f s, scaled to "
                  "%d points); ratio %.4f\n",
                  alters ? "alter of each value, ac, destroy all" : "ac and destroy all alone", 1e6 * spice,
                  kSpiceSamples, many, single, kSweepPoints, one / spice);
    }
  }
  return 0;
}
