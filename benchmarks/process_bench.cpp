// Whole processes, each timed against a reference started alternately with it in the same
// loop, so that the ratio holds on a shared, noisy machine:
//  - start-up: zenta with "exi" piped in, against a trivial program (/bin/true) and against
//    `ngspice -b` on an empty deck;
//  - a dense session: 40 nodes and 200 branches entered, a 200-point logarithmic sweep and
//    its table, against ngspice solving the same circuit over the same points.
// ngspice is only used when it is installed; nothing is installed here.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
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

// The scratch directory with the configuration file, made once.
const fs::path& scratch() {
  static const fs::path dir = [] {
    fs::path d = bench::scratch_directory("zenta-process-bench-");
    std::string setup = "cd '" + d.string() + "' && '" + kBin + "/zentacfg' >/dev/null";
    if (std::system(setup.c_str()) != 0) std::abort();
    return d;
  }();
  return dir;
}

using bench::find_ngspice;

// Runs argv in the scratch directory with `input_file` as standard input (ngspice exits
// with 1 on a deck without analyses, which is fine here).
double run_timed(const std::vector<std::string>& argv, const std::string& input_file) {
  return bench::run_timed_in(scratch(), argv, input_file, false);
}

std::string write_scratch_file(const std::string& name, const std::string& text) {
  const fs::path path = scratch() / name;
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

// Minimum over the iterations of each of the alternating runs, in ms, and their ratios.
struct Alternating {
  std::vector<std::string> names;
  std::vector<double> best;
  void record(std::size_t i, double seconds) {
    if (best.size() <= i) best.resize(i + 1, 1e30);
    if (seconds < best[i]) best[i] = seconds;
  }
};

void BM_startup(benchmark::State& state) {
  const std::string exi = write_scratch_file("exi.in", "exi\n");
  const std::string empty_deck = write_scratch_file("empty.cir", "empty deck\n.end\n");
  const std::string ngspice = find_ngspice();
  Alternating a;
  for (auto _ : state) {
    const double zenta = run_timed({kBin + "/zenta"}, exi);
    const double trivial = run_timed({"/bin/true"}, exi);
    if (zenta < 0.0 || trivial < 0.0) {
      state.SkipWithError("zenta or /bin/true failed");
      return;
    }
    a.record(0, zenta);
    a.record(1, trivial);
    state.SetIterationTime(zenta);
    if (!ngspice.empty()) a.record(2, run_timed({ngspice, "-b", empty_deck}, "/dev/null"));
  }
  state.counters["zenta_ms"] = a.best[0] * 1e3;
  state.counters["true_ms"] = a.best[1] * 1e3;
  state.counters["zenta/true"] = a.best[0] / a.best[1];
  if (ngspice.empty()) {
    state.SetLabel("ngspice not installed");
  } else if (a.best[2] > 0.0) {
    state.counters["ngspice_ms"] = a.best[2] * 1e3;
    state.counters["zenta/ngspice"] = a.best[0] / a.best[2];
  }
}
BENCHMARK(BM_startup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

using bench::Branch;
using bench::dense_circuit;
using bench::number;

// 200 log points from 10 Hz to 10 MHz; the table of node 40 to the printer file.
std::string zenta_session(const std::vector<Branch>& circuit) {
  return bench::zenta_circuit_session(circuit, "nod 40\nfre 10,10M,-200\non\nprf\noff\nexi\n");
}

std::string spice_deck(const std::vector<Branch>& circuit) {
  std::ostringstream s;
  s << "dense 40-node circuit\nI1 0 1 AC 1m\n";
  int n = 0;
  for (const Branch& b : circuit) s << b.kind << ++n << " " << b.plus << " " << b.minus << " " << number(b.value) << "\n";
  // ngspice takes whole points per decade: 33, 199 points over the six decades.
  s << ".ac dec 33 10 10meg\n.print ac vm(40) vp(40)\n.end\n";
  return s.str();
}

void BM_dense_session(benchmark::State& state) {
  const std::vector<Branch> circuit = dense_circuit();
  const std::string session = write_scratch_file("dense.in", zenta_session(circuit));
  const std::string deck = write_scratch_file("dense.cir", spice_deck(circuit));
  const std::string ngspice = find_ngspice();
  Alternating a;
  for (auto _ : state) {
    std::error_code unused;
    fs::remove(scratch() / "PRN", unused);
    const double zenta = run_timed({kBin + "/zenta"}, session);
    if (zenta < 0.0) {
      state.SkipWithError("zenta failed");
      return;
    }
    a.record(0, zenta);
    state.SetIterationTime(zenta);
    if (!ngspice.empty()) a.record(1, run_timed({ngspice, "-b", deck}, "/dev/null"));
  }
  state.counters["zenta_ms"] = a.best[0] * 1e3;
  if (ngspice.empty()) {
    state.SetLabel("ngspice not installed");
  } else if (a.best[1] > 0.0) {
    state.counters["ngspice_ms"] = a.best[1] * 1e3;
    state.counters["zenta/ngspice"] = a.best[0] / a.best[1];
  }
}
BENCHMARK(BM_dense_session)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
