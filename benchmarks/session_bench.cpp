// Time of the time-domain reconstruction (802 points from 200 coefficients), of the
// waveform program's 201-point time and envelope lists, and of a whole scripted ZENTA
// session run as a process: start, a 30-branch circuit, a 200-point logarithmic sweep, a
// table and a plot to the printer file, exit.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>

#include <unistd.h>

#include "circuit/program.h"
#include "circuit/time_response.h"
#include "config/config_file.h"
#include "lib/fast_trig.h"
#if ZENTA_WAVEFORM_BENCH
#include "waveform/program.h"
#include "waveform/rf_carrier.h"
#include "waveform/tables.h"
#endif

namespace fs = std::filesystem;

namespace {

struct NullBuffer : std::streambuf {
  int overflow(int c) override { return c; }
};

// The 802-point reconstruction with the sines and cosines of `path`: the batch kernel as
// the program uses it, and the C library's one call per term as the reference measured in
// the same run (the machine is shared, so the ratio is what compares across runs).
void reconstruction(benchmark::State& state, zt::TrigPath path) {
  static NullBuffer sink;
  static std::ostream screen(&sink);
  const auto program = std::make_unique<zenta::Program>();
  zenta::Program& p = *program;
  p.con.screen = &screen;
  p.config = zcfg::standard_configuration(false);
  p.waveform.coefficient_count = 200;
  p.limits.line_spacing = 1000.0;
  p.limits.band_high = 199000.0;
  for (int k = 1; k <= 200; ++k) {
    p.results.result_mag[k] = 1.0 / k;
    p.results.result_phase[k] = -0.01 * k;
  }
  p.limits.result_kind = 4;
  p.time_limits = {0.0, 801.0e-6, 1.0e-6, 802};
  const zt::TrigPath before = zt::trig_path();
  zt::set_trig_path(path);
  for (auto _ : state) {
    bool ok = zenta::reconstruct_time_response(p);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(p.time_response.amplitude[802]);
  }
  zt::set_trig_path(before);
  state.counters["terms"] = 802.0 * 199.0;
}

void BM_reconstruction(benchmark::State& state) { reconstruction(state, zt::TrigPath::automatic); }
BENCHMARK(BM_reconstruction)->Unit(benchmark::kMicrosecond);
void BM_reconstruction_reference(benchmark::State& state) { reconstruction(state, zt::TrigPath::reference); }
BENCHMARK(BM_reconstruction_reference)->Unit(benchmark::kMicrosecond);

#if ZENTA_WAVEFORM_BENCH
// The waveform program's time lists of 201 points: a video waveform of 200 coefficients
// (199 harmonics a point) and the envelope of an AM spectrum of 200 (99 sideband pairs),
// with `path` as above.
void waveform_lists(benchmark::State& state, zt::TrigPath path, int quantity) {
  static NullBuffer sink;
  static std::ostream screen(&sink);
  const auto program = std::make_unique<sigshape::Program>();
  sigshape::Program& p = *program;
  p.con.screen = &screen;
  sigshape::WaveformRecord& w = p.wave;
  w.period = 1.0e-3;
  w.line_spacing = 1000.0;
  w.coefficient_count = sigshape::kMaxCoefficients;
  for (int k = 1; k <= w.coefficient_count; ++k) {
    w.magnitude[k] = 1.0 / k;
    w.phase[k] = -0.01 * k;
  }
  if (quantity == sigshape::kEnvelope) {
    w.carrier = 1.0e6;
    w.low_frequency = w.carrier - (w.coefficient_count / 2 - 1) * w.line_spacing;
  }
  p.time_limits = {0.0, 1.0e-3, 5.0e-6, 201};
  const zt::TrigPath before = zt::trig_path();
  zt::set_trig_path(path);
  for (auto _ : state) {
    sigshape::compute_samples(p, quantity);
    benchmark::DoNotOptimize(p.time_lists.value[201]);
  }
  zt::set_trig_path(before);
}

void BM_time_list(benchmark::State& state) {
  waveform_lists(state, zt::TrigPath::automatic, sigshape::kTimeWaveform);
}
BENCHMARK(BM_time_list)->Unit(benchmark::kMicrosecond);
void BM_time_list_reference(benchmark::State& state) {
  waveform_lists(state, zt::TrigPath::reference, sigshape::kTimeWaveform);
}
BENCHMARK(BM_time_list_reference)->Unit(benchmark::kMicrosecond);
void BM_envelope_list(benchmark::State& state) { waveform_lists(state, zt::TrigPath::automatic, sigshape::kEnvelope); }
BENCHMARK(BM_envelope_list)->Unit(benchmark::kMicrosecond);
void BM_envelope_list_reference(benchmark::State& state) {
  waveform_lists(state, zt::TrigPath::reference, sigshape::kEnvelope);
}
BENCHMARK(BM_envelope_list_reference)->Unit(benchmark::kMicrosecond);
#endif

// The session script: a 30-branch RC ladder driven at node 1, a log sweep, prf and plf.
std::string session_script() {
  std::ostringstream s;
  s << "new\nSIG,1,0,1m\nR0,1,0,1K\n";
  for (int n = 1; n <= 14; ++n) s << "R" << n << "," << n << "," << n + 1 << ",1K\nC" << n << "," << n + 1 << ",0,10n\n";
  s << "END\nfre 10,1M,-200\non\nprf\nplf\n\n\n\noff\nexi\n";
  return s.str();
}

void BM_scripted_session(benchmark::State& state) {
  const std::string bin = BIN_DIR;
  fs::path dir = fs::temp_directory_path() / ("zenta-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "session.in") << session_script();
  std::string setup = "cd '" + dir.string() + "' && '" + bin + "/zentacfg' >/dev/null";
  if (std::system(setup.c_str()) != 0) state.SkipWithError("zentacfg failed");
  std::string run = "cd '" + dir.string() + "' && rm -f PRN && '" + bin + "/zenta' < session.in > /dev/null";
  for (auto _ : state) {
    if (std::system(run.c_str()) != 0) state.SkipWithError("zenta failed");
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_scripted_session)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
