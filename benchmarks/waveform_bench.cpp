// Cost of the waveform program's coefficient arithmetic: one segment added to 200
// coefficients (a ramp on a flat block, and a flat block alone, each of a duration other
// than the segment before's and of the same), and a whole "equ" description of 500
// segments typed into the program.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

#include "lib/fast_trig.h"
#include "lib/float_trig.h"
#include "waveform/coefficients.h"
#include "waveform/program.h"

namespace {

sigshape::WaveformRecord waveform_of(double period) {
  sigshape::WaveformRecord w;
  w.period = period;
  w.line_spacing = 1.0 / period;
  w.coefficient_count = sigshape::kMaxCoefficients;
  return w;
}

// Two durations by turns, so that each segment works out everything: the values that
// depend on the duration alone are kept from one segment to the next of the same
// duration, as an equal-time description's are (BM_EqualDescription500; the *SameDuration
// forms show that case alone).
void add_segments(benchmark::State& state, sigshape::SegmentWork first, sigshape::SegmentWork second) {
  sigshape::WaveformRecord w = waveform_of(1e-3);
  sigshape::SegmentScratch scratch{};
  bool turn = false;
  for (auto _ : state) {
    w.segment = turn ? second : first;
    turn = !turn;
    sigshape::add_segment(w, scratch);
    benchmark::DoNotOptimize(w.cosine.data());
  }
}

void BM_AddSegmentRampOnFlat(benchmark::State& state) {
  add_segments(state, {0.2e-3, 0.25, 0.75, 0.3e-3, 0.3e-3, 0.3e-3}, {0.2e-3, 0.25, 0.75, 0.31e-3, 0.31e-3, 0.31e-3});
}
BENCHMARK(BM_AddSegmentRampOnFlat);

void BM_AddSegmentRampOnFlatSameDuration(benchmark::State& state) {
  add_segments(state, {0.2e-3, 0.25, 0.75, 0.3e-3, 0.3e-3, 0.3e-3}, {0.5e-3, 0.75, 0.25, 0.3e-3, 0.3e-3, 0.3e-3});
}
BENCHMARK(BM_AddSegmentRampOnFlatSameDuration);

void BM_AddSegmentFlat(benchmark::State& state) {
  add_segments(state, {0.2e-3, 0.5, 0.5, 0.3e-3, 0.0, 0.0}, {0.2e-3, 0.5, 0.5, 0.31e-3, 0.0, 0.0});
}
BENCHMARK(BM_AddSegmentFlat);

void BM_AddSegmentFlatSameDuration(benchmark::State& state) {
  add_segments(state, {0.2e-3, 0.5, 0.5, 0.3e-3, 0.0, 0.0}, {0.6e-3, 0.25, 0.25, 0.3e-3, 0.0, 0.0});
}
BENCHMARK(BM_AddSegmentFlatSameDuration);

// Period 1m, increment 1.998u: amplitudes are asked at 1.998u, 2 x 1.998u, ... while before
// the period, so 500 of them, each a segment (the "that many?" question answered y).
// Amplitudes rise and fall so that every segment is a ramp on a flat block.
std::string equal_500_script() {
  std::string typed = "equ\n1m\n1.998u\ny\n";
  for (int i = 0; i < 500; ++i) typed += std::to_string(0.1 + 0.8 * ((i % 20) / 19.0)) + "\n";
  return typed + "exi\n";
}

// `path` gives the sines and cosines of the double- and single-precision terms: the batch
// kernels as the program uses them, or the C library's one call per term as the reference
// measured in the same run (the machine is shared, so the ratio is what compares across
// runs).
void equal_description(benchmark::State& state, zt::TrigPath path) {
  const std::string typed = equal_500_script();
  const zt::TrigPath before = zt::trig_path();
  const zt::TrigPath float_before = zt::float_trig_path();
  zt::set_trig_path(path);
  zt::set_float_trig_path(path);
  std::string shown;
  for (auto _ : state) {
    const auto fresh = std::make_unique<sigshape::Program>();
    sigshape::Program& program = *fresh;
    std::istringstream input(typed);
    std::ostringstream screen;
    program.con.input = &input;
    program.con.screen = &screen;
    sigshape::run(program);
    benchmark::DoNotOptimize(program.wave.cosine.data());
    shown = std::move(screen).str();
  }
  // Each segment's amplitude was asked for once: the count the name claims (counted after
  // the timed runs, so that the count's own search is not timed).
  int asked = 0;
  for (std::size_t at = shown.find("Amplitude-to-be at"); at != std::string::npos;
       at = shown.find("Amplitude-to-be at", at + 1))
    ++asked;
  state.counters["segments"] = asked;
  zt::set_trig_path(before);
  zt::set_float_trig_path(float_before);
}

void BM_EqualDescription500(benchmark::State& state) { equal_description(state, zt::TrigPath::automatic); }
BENCHMARK(BM_EqualDescription500)->Unit(benchmark::kMillisecond);
void BM_EqualDescription500_reference(benchmark::State& state) { equal_description(state, zt::TrigPath::reference); }
BENCHMARK(BM_EqualDescription500_reference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
