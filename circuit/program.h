// The circuit program's program-wide records and its entry point.
#pragma once
#include <array>
#include <iosfwd>
#include <string>

#include "circuit/analysis.h"
#include "circuit/circuit_model.h"
#include "circuit/guarded_solve.h"
#include "circuit/network.h"
#include "config/config_file.h"
#include "lib/console.h"
#include "lib/eng_number.h"
#include "lib/pages.h"
#include "lib/shell.h"
#include "lib/time_stamp.h"

namespace zenta {

constexpr int kChanged = -99;  // change flags: changed since the last solution
constexpr int kUpToDate = 0;   // change flags: solved
constexpr int kPageLines = 57;  // printer lines of a page: body lines = this - 2 * top margin

struct ProgramState {
  std::array<std::string, 3> prompts;          // command prompt of each output unit, 8 columns
  std::array<std::string, 3> file_kind_names;  // " Circuit", "Solution", "Waveform"
  std::array<std::string, zcfg::kValuePromptCount> value_prompts;  // branch-entry prompts, 48 columns
  std::array<std::string, 21> banner;          // start-up banner, 80 columns
  zt::CommandLine line;                        // the last typed line and its words' lookup results
  int edit_mode = 0;                           // an EditMode (codes.h): which steps the check runs
  int node_count = 0;                          // highest node in use; 0 = no circuit
  int node_of_solution = 1;                    // node whose voltage is the output
  int open_count = 0;                          // branches switched open
  double reference_voltage = 1.0;              // zero-dB reference in volts
  std::string circuit_name = std::string(8, ' ');   // name within the program
  std::string solution_name = std::string(8, ' ');  // name of the solved circuit
  std::string remarks = std::string(48, ' ');       // remark line
  std::string directory = std::string(48, ' ');     // drive and directory prefix
  zt::TimeStamp time_stamp;                    // last change of the circuit
  int circuit_changed = kChanged;              // circuit edits since the last solution
  int limits_changed = kChanged;               // frequency-limit entries since then
  int time_stale = kChanged;                   // time response to be rebuilt
  int waveform_changed = kChanged;             // waveform read since then
  int last_kind = kChanged;                    // result kind of the last solution
  int inaccurate_points = 0;                   // points of the last run that no solve could vouch for
  double phase_plot_min = -180.0;              // phase axis of the plots, degrees
  double phase_plot_max = 180.0;
  int top_margin = 3;                          // blank lines at the top of a printed page
  int page_length = 51;                        // body lines per printed page
};

// The circuit program's copy of one waveform file; its frequency plan (line spacing, first
// and last coefficient frequency) is kept in AnalysisLimits.
struct WaveformData {
  int coefficient_count = 0;  // N, coefficient pairs, at most 200
  double carrier_freq = 0.0;  // RF carrier in Hz; 0 for a baseband (video) waveform
  std::array<double, kMaxPoints + 1> coef_a{};  // real part A(k) of coefficient k, from 1
  std::array<double, kMaxPoints + 1> coef_b{};  // imaginary part B(k)
  int carrier_index = 0;      // N div 2: the carrier's coefficient in an AM waveform
};

// The time response or envelope rebuilt from the spectrum, with its extremes.
struct TimeResponse {
  std::array<double, kMaxTimePoints + 1> amplitude{};  // volts at point i, from 1
  std::array<double, kMaxTimePoints + 1> time{};       // seconds of point i
  double largest = 0.0;        // largest amplitude, volts
  double time_of_largest = 0.0;
  double smallest = 0.0;       // smallest amplitude, volts
  double time_of_smallest = 0.0;
};

// Everything the circuit program owns for its whole run.
struct Program {
  zt::Console con;              // screen, printer, margin, re-enter suffix
  zcfg::Configuration config;   // what the configuration file holds
  ProgramState state;
  BranchTable branches;         // the circuit
  zt::Pagination pages;         // the listing being written
  AnalysisLimits limits;        // sweep, waveform plan, requested result
  TimeLimits time_limits;       // time interval of the reconstruction
  ResultTable results;          // solved points
  WaveformData waveform;        // the waveform read by wav or get
  TimeResponse time_response;   // reconstruction of kinds 4 and 5
  NodeMatrix matrix;            // equations of the point being solved
  GuardScratch guard;           // the check of each point's elimination
  zt::LineBuffers buffers;      // input line and the five field buffers (word1, word2 = 1, 2)
  bool coprocessor = false;     // the M build
};

// Runs a whole session: start-up, then the command loop until exit or end of input.
// Returns the exit status. `con` is set up by the caller (streams, readline, echo).
int run(Program& program);

}  // namespace zenta
