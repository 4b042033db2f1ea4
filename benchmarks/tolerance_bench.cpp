// Monte Carlo through the analysis library (evaluate_samples, the batched solver under it)
// on the dense 40-node circuit at 161 points: time per sample on one thread, and the
// speed-up of monte_carlo with a thread per processor. R 1 %, C and L 5 %, uniform.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "analysis/tolerance.h"
#include "benchmarks/bench_support.h"

namespace {

constexpr int kSweepPoints = 161;  // 10 Hz to 10 MHz

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
  const zenta::BranchTable table = bench::random_pairs();
  za::Circuit c;
  c.nominal = &table;
  c.node_count = bench::kNodes;
  c.node = bench::kNodes;
  for (int i = 0; i < kSweepPoints; ++i) c.freq.push_back(10.0 * std::pow(10.0, 6.0 * i / (kSweepPoints - 1)));
  c.parameters = za::list_parameters(table);
  if (!za::parse_tolerances("R=1%,C=5%,L=5%", table, c.parameters, c.toleranced).empty()) return 1;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::printf("dense 40-node circuit, %d points, %zu toleranced values\n", kSweepPoints, c.toleranced.size());
  for (const std::size_t samples : {std::size_t{400}, std::size_t{4000}}) {
    std::vector<za::Quantities> out;
    auto t0 = std::chrono::steady_clock::now();
    za::monte_carlo(c, 1, samples, za::Distribution::uniform, 1, out);
    const double one = seconds_since(t0);
    t0 = std::chrono::steady_clock::now();
    za::monte_carlo(c, 1, samples, za::Distribution::uniform, static_cast<int>(cores), out);
    const double all = seconds_since(t0);
    std::printf("%5zu samples: %.1f us a sample on 1 thread, %.1f us on %u threads: speed-up %.2f (%.2f of linear)\n",
                samples, 1e6 * one / static_cast<double>(samples), 1e6 * all / static_cast<double>(samples), cores, one / all, one / all / cores);
  }
  return 0;
}
