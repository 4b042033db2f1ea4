// The exact group delay over a solved run, its points shared among a few threads.
#include "zentaplot/delay_run.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>

#include <pthread.h>
#include <unistd.h>

#include "zentaplot/exact_delay.h"

namespace zp {

namespace {

// The exact delays of a run, worked out by a few threads side by side: each takes the next
// points from `next` until none is left, in tables of its own (the circuit and the network
// are only read). Which thread works out a point does not change its result.
struct DelayWork {
  const suite::Circuit* circuit = nullptr;
  const zenta::EquationPlan* plan = nullptr;  // the suite's plan of the run's equations
  const Network* network = nullptr;
  Response* response = nullptr;
  std::atomic<std::size_t> next{0};  // the first point not yet taken
};

void add_delays(DelayWork& work) {
  constexpr std::size_t kPointsTaken = 4;  // at a time: few takes, shares that end together
  Response& r = *work.response;
  // Tables of some 270 KB, on the heap once for the thread; each is written before it is read.
  const auto tables = std::make_unique_for_overwrite<DelayTables>();
  for (std::size_t first; (first = work.next.fetch_add(kPointsTaken)) < r.freq.size();) {
    for (std::size_t i = first; i < std::min(first + kPointsTaken, r.freq.size()); ++i) {
      const double f = r.freq[i];
      double delay = std::nan("");
      if (suite::equations(*work.circuit, *work.plan, f, r.kind, tables->reduction.table) &&
          exact_group_delay(*work.network, *tables, f, r.kind, r.node, delay))
        r.exact_delay[i] = delay;
    }
  }
}

void* delay_worker(void* work) {
  add_delays(*static_cast<DelayWork*>(work));
  return nullptr;
}

}  // namespace

// A thread costs some 50 us to start, a point some 7 us of a 40-node circuit; the points
// left when none starts are worked out here.
void add_exact_delay(const suite::Circuit& circuit, Response& r) {
  constexpr std::size_t kPointsPerThread = 32;
  constexpr int kMaxWorkers = 4;
  const Network net = suite::network(circuit);
  r.exact_delay.assign(r.freq.size(), std::nan(""));
  const auto plan = std::make_unique_for_overwrite<zenta::EquationPlan>();
  if (!suite::plan_equations(circuit, *plan)) return;
  DelayWork work;
  work.circuit = &circuit;
  work.plan = plan.get();
  work.network = &net;
  work.response = &r;
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  const int workers = static_cast<int>(std::clamp<long>(
      std::min<long>(static_cast<long>(r.freq.size() / kPointsPerThread), processors) - 1, 0, kMaxWorkers));
  std::array<pthread_t, kMaxWorkers> worker{};
  std::array<bool, kMaxWorkers> started{};
  for (int t = 0; t < workers; ++t) started[t] = pthread_create(&worker[t], nullptr, delay_worker, &work) == 0;
  add_delays(work);
  for (int t = 0; t < workers; ++t)
    if (started[t]) pthread_join(worker[t], nullptr);
}

}  // namespace zp
