// Analysis settings and results: the frequency sweep and waveform plan, the time
// interval, the solved magnitudes and phases, and the commands that use them.
#pragma once
#include <array>
#include <string_view>

#include "lib/dialogues.h"

namespace zenta {

struct Program;

constexpr int kMaxPoints = 200;      // frequency points of a sweep
constexpr int kMaxTimePoints = 802;  // points of a time interval

struct AnalysisLimits {
  double freq_min = 0.0;      // sweep limits, Hz
  double freq_max = 0.0;
  double freq_step = 0.0;     // >0 equal step in Hz, <0 minus the ratio (log sweep), 0 a 0 Hz point
  double current_freq = 0.0;  // frequency of the point being solved or printed, Hz
  double inverse_freq = 0.0;  // 1/current_freq, 0 at 0 Hz
  double band_low = 0.0;      // frequency of the first waveform coefficient, Hz
  double band_high = 0.0;     // frequency of the last waveform coefficient, Hz
  double line_spacing = 0.0;  // spacing of the waveform coefficients; 0 = no waveform
  int result_kind = 0;        // a ResultKind (codes.h): 1 response ... 5 envelope
  int output_form = 0;        // an OutputForm: 1 table, 2 plot, 0 none given
  int point_count = 0;        // points of the sweep, 0 to 200
};

// The time interval of the reconstruction: at most 802 points.
using TimeLimits = zt::TimeInterval;

struct ResultTable {
  std::array<double, kMaxPoints + 1> result_mag{};    // |V| of point p (signed at 0 Hz), from 1
  std::array<double, kMaxPoints + 1> result_phase{};  // phase of point p, radians
};

// The columns that a table or plot shows, derived afresh from the stored results.
struct DerivedColumns {
  std::array<double, kMaxPoints + 1> frequency{};  // Hz, from point 1
  std::array<double, kMaxPoints + 1> first{};      // dB, or impedance magnitude
  std::array<double, kMaxPoints + 1> second{};     // phase angle in degrees
  std::array<double, kMaxPoints + 1> third{};      // group delay (from point 2), or real part
  std::array<double, kMaxPoints + 1> fourth{};     // output voltage, or imaginary part
};

void derive_columns(Program& program, DerivedColumns& columns);
// Plots of kinds 1 to 3 (output form 2, or 0 for "spe" alone).
void write_frequency_plot(Program& program);

// FRE/IMP: limits from `text` (min,max,delta); DC: the single 0 Hz point.
void set_frequency_limits(Program& program, std::string_view text);
void set_dc_point(Program& program);
// TIM/ENV: the time interval from `text`.
void set_time_limits(Program& program, std::string_view text);
// The limits dialogues: ask, then set; with numbers on the command line, no question.
void command_frequency_limits(Program& program);
void command_time_limits(Program& program);
void command_settings(Program& program);
// fre and imp: "fre dc", a print or plot word (fre pri), or the sweep limits.
void command_frequency(Program& program);
// tim and env: a print or plot word (tim plo), or the time interval.
void command_time(Program& program);

// Moves current_freq to the next point of the run and sets inverse_freq.
void advance_point(AnalysisLimits& limits);
// Sets current_freq to the value before the first point of the run.
void start_points(AnalysisLimits& limits);
// "   <min>Hz  Min., <max>Hz  Max., ..." after an empty line, on the screen.
void write_limits_line(Program& program, double lower, double upper, double step, std::string_view unit,
                       int count);
// The directory line: "Total Path: ..." or the no-directory message.
void write_directory_line(Program& program);

// A print or plot request (an OutputForm and a ResultKind): solve when needed, then write
// the results.
void results_request(Program& program, int output_form, int result_kind);
// pri and plo with a quantity word; spe with or without pri or plo; prf to ple.
void command_print_plot(Program& program);
void command_spectrum(Program& program);
void command_print_kind(Program& program);

}  // namespace zenta
