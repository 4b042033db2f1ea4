// The waveform file: N + 3 lines (I4,5(I5),A48 / 2(E15.7) / 2(E15.7) / N x 2(E15.7)),
// and the wri and get commands that write and read it.
#pragma once
#include <array>
#include <iosfwd>
#include <string>
#include <vector>

#include "lib/time_stamp.h"
#include "waveform/coefficients.h"

namespace sigshape {

struct Program;

// What a waveform file carries. Entries above the count are zero.
struct WaveformFile {
  int coefficient_count = 0;        // N, 1 to 200
  zt::TimeStamp stamp;              // creation stamp, month 0 = none
  std::string remark = std::string(48, ' ');
  double carrier = 0.0;             // hertz, 0 = video
  double line_spacing = 0.0;        // hertz
  double low_frequency = 0.0;       // hertz, coefficient 1
  double high_frequency = 0.0;      // hertz, coefficient N
  std::array<double, kMaxCoefficients + 1> cosine{};  // A(k), k = 1..N
  std::array<double, kMaxCoefficients + 1> sine{};    // B(k)
};

std::vector<std::string> format_waveform_file(const WaveformFile& file);
// Returns 0, or the number of the first line that is missing or not valid (a count
// outside 1 to 200, a field that is not a number, a month outside 0 to 12).
int parse_waveform_file(std::istream& in, WaveformFile& file);

// The file contents of the program's current waveform, and taking them over.
WaveformFile current_waveform_file(const Program& program);

// wri and get; `given` is true when word 2 names the file. Return false when the input
// ended during the dialogue.
bool write_command(Program& program, bool given);
bool get_command(Program& program, bool given);

}  // namespace sigshape
