// zentaplot's CSV run of a circuit file as a whole process, timed against ngspice solving the
// netlist that zentaplot writes for the same circuit and sweep (`ngspice -b`), the two
// started alternately in one loop so that their ratio holds on a shared, noisy machine.
// The circuit is process_bench's dense one: 40 nodes, a source and 199 R, C and L branches,
// entered in ZENTA and written with wri. Two sweeps of 200 points: logarithmic from 10 Hz to
// 10 MHz, and linear from 10 kHz to 2 MHz (one .ac card in every form of the netlist), the
// CSV replacing the last run's or written anew.
// ngspice is only used when it is installed; nothing is installed here.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "benchmarks/dense_circuit.h"
#include "benchmarks/process_support.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const std::string kBin = BIN_DIR;

// The scratch directory with the configuration file and DENSE.ZCI, made once.
const fs::path& scratch() {
  static const fs::path dir = [] {
    fs::path d = bench::scratch_directory("zentaplot-bench-");
    std::ofstream(d / "dense.in", std::ios::binary)
        << bench::zenta_circuit_session(bench::dense_circuit(), "nod 40\nwri DENSE\n\nexi\n");
    const std::string setup = "cd '" + d.string() + "' && '" + kBin + "/zentacfg' >/dev/null && '" + kBin +
                              "/zenta' <dense.in >/dev/null";
    if (std::system(setup.c_str()) != 0 || !fs::exists(d / "DENSE.ZCI")) std::abort();
    return d;
  }();
  return dir;
}

using bench::find_ngspice;

// Runs argv in the scratch directory with standard input empty; negative when it failed.
double run_timed(const std::vector<std::string>& argv) { return bench::run_timed_in(scratch(), argv, "/dev/null", true); }

// state.range(0): 0 the logarithmic sweep, 1 the linear one. state.range(1): 1 when each
// run writes a new dense.csv rather than replacing the last one's (on ext4 a rename over
// an existing file starts writing the new one out, some 0.4 ms here).
void BM_csv_run_against_ngspice(benchmark::State& state) {
  const std::string sweep = state.range(0) == 0 ? "10,10M,-200" : "10K,2M,10K";
  const std::string zentaplot = kBin + "/zentaplot";
  const std::string netlist = "dense-" + std::to_string(state.range(0)) + ".cir";
  const std::vector<std::string> csv_run{zentaplot, "DENSE.ZCI", "--fre", sweep, "--no-svg", "-o", "dense"};
  if (run_timed({zentaplot, "--spice", "DENSE.ZCI", "--fre", sweep, "-o", netlist}) < 0.0) {
    state.SkipWithError("zentaplot --spice failed");
    return;
  }
  const std::string ngspice = find_ngspice();
  double best_zentaplot = 1e30, best_ngspice = 1e30;
  for (auto _ : state) {
    if (state.range(1) == 1) {
      std::error_code unused;
      fs::remove(scratch() / "dense.csv", unused);
    }
    const double z = run_timed(csv_run);
    if (z < 0.0) {
      state.SkipWithError("zentaplot failed");
      return;
    }
    best_zentaplot = std::min(best_zentaplot, z);
    state.SetIterationTime(z);
    if (!ngspice.empty()) {
      const double n = run_timed({ngspice, "-b", netlist});
      if (n > 0.0) best_ngspice = std::min(best_ngspice, n);
    }
  }
  state.counters["zentaplot_ms"] = best_zentaplot * 1e3;
  if (ngspice.empty()) {
    state.SetLabel(sweep + ", ngspice not installed");
    return;
  }
  state.SetLabel(sweep + (state.range(1) == 1 ? ", new file" : ", replacing"));
  if (best_ngspice < 1e30) {
    state.counters["ngspice_ms"] = best_ngspice * 1e3;
    state.counters["zentaplot/ngspice"] = best_zentaplot / best_ngspice;
  }
}
BENCHMARK(BM_csv_run_against_ngspice)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace

BENCHMARK_MAIN();
