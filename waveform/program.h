// The waveform program's program-wide records and its entry point.
#pragma once
#include <array>
#include <optional>
#include <string>

#include "lib/console.h"
#include "lib/dialogues.h"
#include "lib/eng_number.h"
#include "lib/pages.h"
#include "lib/shell.h"
#include "lib/time_stamp.h"
#include "waveform/coefficients.h"

namespace sigshape {

// Time points of the time tables and plots: at most 201.
using TimeLimits = zt::TimeInterval;

constexpr int kMaxTimePoints = 201;  // 200 increments

// The time waveform or envelope at the time points, kept while samples_valid is set.
struct TimeLists {
  std::array<double, kMaxTimePoints + 1> time{};   // seconds, entries 1..point count
  std::array<double, kMaxTimePoints + 1> value{};  // amperes (normalised)
};

struct ProgramState {
  zt::CommandLine line;                    // the last typed line and its words' lookup results
  std::string waveform_name = std::string(8, ' ');  // file name and page-header name
  std::string remark = std::string(48, ' ');        // stored in the waveform file
  std::string directory = std::string(48, ' ');     // prefix of waveform file paths
  zt::TimeStamp creation_stamp;            // from the last waveform file read
  int top_margin = 3;                      // printer lines left blank at the top of a page
  int lines_per_page = 50;                 // always 56 - 2 * top margin
  double phase_plot_min = -180.0;          // phase axis of the plots, degrees
  double phase_plot_max = 180.0;
  int last_quantity = 0;                   // 2 time, 3 envelope: the last time listing
};

// Everything the waveform program owns for its whole run.
struct Program {
  zt::Console con;           // screen, printer, left margin, re-enter suffix
  ProgramState state;
  WaveformRecord wave;       // the one described waveform
  TimeLimits time_limits;
  TimeLists time_lists;      // samples of the last time or envelope listing
  zt::Pagination pages;      // the listing being written
  zt::LineBuffers buffers;   // input line and the five fields (word 1, word 2 = fields 1, 2)
  bool coprocessor = false;  // the M build
  // Work space, last, so that the records above share their pages as they are used.
  SegmentScratch segment_scratch;  // add_segment's work tables
  // The waveform as the description in progress found it; made by the first description,
  // so that a session with none does not touch its pages.
  std::optional<WaveformRecord> wave_before;
};

// Runs a whole session: banner, clear step, command loop until exit or end of input.
// `con` is set up by the caller (streams, readline, echo). Returns the exit status.
int run(Program& program);

// One answer line of 48 columns read as three values (missing ones 0). Returns false at
// end of input.
inline bool read_line_values(Program& program, double& first, double& second, double& third) {
  return zt::read_three_value_line(program.con, zt::kStandardPrefixes, program.buffers, first, second, third);
}

}  // namespace sigshape
