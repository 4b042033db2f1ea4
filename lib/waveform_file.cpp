// Waveform files: writing and reading their fixed-column lines.
#include "lib/waveform_file.h"

#include <cmath>
#include <istream>

#include "lib/fixed_format.h"
#include "lib/fixed_read.h"

namespace zt {

namespace {

// The header comes to 4 + 25 + 48 = 77 columns and a pair line to 30. Both widths must follow the
// fields that format_waveform_file writes and parse_waveform_file reads, so a change of format
// touches all three.
constexpr std::size_t kHeaderWidth = 4 + 5 * 5 + 48;  // I4,5(I5),A48
constexpr std::size_t kPairWidth = 2 * 15;             // 2(E15.7)

std::string pair_line(double first, double second) { return format_e(first, 15, 7) + format_e(second, 15, 7); }

}  // namespace

std::vector<std::string> format_waveform_file(const WaveformFile& f) {
  std::vector<std::string> lines;
  const TimeStamp& s = f.stamp;
  lines.push_back(format_i(f.coefficient_count, 4) + format_i(s.hour, 5) + format_i(s.minute, 5) +
                  format_i(s.day, 5) + format_i(s.month, 5) + format_i(s.year, 5) +
                  format_a(pad_right(f.remark, 48), 48));
  lines.push_back(pair_line(f.carrier, f.line_spacing));
  lines.push_back(pair_line(f.low_frequency, f.high_frequency));
  // Coefficients count from 1 and entry 0 stays unused; the second bound keeps k inside the arrays
  // of 201 entries whatever the count says.
  for (int k = 1; k <= f.coefficient_count && k <= kMaxWaveformCoefficients; ++k)
    lines.push_back(pair_line(f.cosine[k], f.sine[k]));
  return lines;
}

int parse_waveform_file(std::istream& in, WaveformFile& out) {
  // Everything is read into a local copy, so an early return with a line number leaves the
  // caller's waveform alone.
  WaveformFile f;
  LineFields line;
  if (!next_line(in, line, kHeaderWidth)) return 1;
  f.coefficient_count = line.integer(4);
  TimeStamp& s = f.stamp;
  s.hour = line.integer(5);
  s.minute = line.integer(5);
  s.day = line.integer(5);
  s.month = line.integer(5);
  s.year = line.integer(5);
  f.remark = line.text(48);
  // ok is looked at once for the whole line. The count must be checked before the loop below,
  // since it bounds the index into the arrays.
  if (!line.ok || f.coefficient_count < 1 || f.coefficient_count > kMaxWaveformCoefficients || s.month < 0 ||
      s.month > 12)
    return 1;
  if (!next_line(in, line, kPairWidth)) return 2;
  f.carrier = line.real(15);
  f.line_spacing = line.real(15);
  if (!line.ok) return 2;
  if (!next_line(in, line, kPairWidth)) return 3;
  f.low_frequency = line.real(15);
  f.high_frequency = line.real(15);
  if (!line.ok) return 3;
  for (int k = 1; k <= f.coefficient_count; ++k) {
    if (!next_line(in, line, kPairWidth)) return k + 3;
    f.cosine[k] = line.real(15);
    f.sine[k] = line.real(15);
    if (!line.ok) return k + 3;
  }
  // A line beyond the count means the lines were split or the count is wrong.
  if (int extra = first_extra_line(in, f.coefficient_count + 3, kPairWidth); extra != 0) return extra;
  out = f;
  return 0;
}

std::string invalid_waveform_file_message(std::string_view path, int bad_line) {
  return " " + std::string(path) + " is not a valid waveform file (line " + std::to_string(bad_line) + "); waveform kept";
}

}  // namespace zt
