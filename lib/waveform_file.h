// The waveform file that the waveform program writes and both programs read: N + 3 lines
// (I4,5(I5),A48 / 2(E15.7) / 2(E15.7) / N x 2(E15.7)), scaled E fields.
#pragma once
#include <array>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "lib/time_stamp.h"

namespace zt {

constexpr int kMaxWaveformCoefficients = 200;  // coefficient pairs a file may carry

// What a waveform file carries. Entries above the count are zero.
struct WaveformFile {
  int coefficient_count = 0;        // N, 1 to 200
  TimeStamp stamp;                  // creation stamp, month 0 = none
  std::string remark = std::string(48, ' ');
  double carrier = 0.0;             // hertz, 0 = video
  double line_spacing = 0.0;        // hertz
  double low_frequency = 0.0;       // hertz, coefficient 1
  double high_frequency = 0.0;      // hertz, coefficient N
  std::array<double, kMaxWaveformCoefficients + 1> cosine{};  // A(k), k = 1..N
  std::array<double, kMaxWaveformCoefficients + 1> sine{};    // B(k)
};

// The lines of the file, without line ends.
std::vector<std::string> format_waveform_file(const WaveformFile& file);
// Reads a whole file into `file`, which is left unchanged unless the whole file is valid.
// Returns 0, or the number of the first line that is missing or not valid (a count
// outside 1 to 200, a field that is cut short or not a finite number, a month outside 0
// to 12), or of the first non-empty line beyond the N + 3 lines.
int parse_waveform_file(std::istream& in, WaveformFile& file);
// What both programs say when parse_waveform_file refuses the file at `path`: the waveform
// in memory stays as it was.
std::string invalid_waveform_file_message(std::string_view path, int bad_line);

}  // namespace zt
