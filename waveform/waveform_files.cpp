// Waveform files: fixed-column lines, the write and read commands.
#include "waveform/waveform_files.h"

#include <cmath>
#include <istream>

#include "lib/console.h"
#include "lib/file_dialogue.h"
#include "lib/fixed_format.h"
#include "lib/fixed_read.h"
#include "waveform/program.h"

namespace sigshape {

namespace {

constexpr int kReadCode = 200;   // waveform file, reading, name asked
constexpr int kWriteCode = 210;  // waveform file, writing, name asked

// Consecutive fixed-width fields of one line; a short line reads as blank-padded.
struct Fields {
  std::string line;
  std::size_t column = 0;
  bool ok = true;

  std::string text(std::size_t width) {
    std::string field = column < line.size() ? line.substr(column, width) : std::string();
    field.resize(width, ' ');
    column += width;
    return field;
  }
  int integer(std::size_t width) {
    int v = 0;
    if (!zt::read_i_field(text(width), v)) ok = false;
    return v;
  }
  double real(std::size_t width) {
    double v = 0.0;
    if (!zt::read_e_field(text(width), v) || !std::isfinite(v)) ok = false;
    return v;
  }
};

bool next_line(std::istream& in, Fields& f) {
  f.column = 0;
  f.ok = true;
  if (!std::getline(in, f.line)) return false;
  if (!f.line.empty() && f.line.back() == '\r') f.line.pop_back();
  return true;
}

std::string pair_line(double first, double second) { return zt::format_e(first, 15, 7) + zt::format_e(second, 15, 7); }

zt::FileDialogue waveform_dialogue(const Program& p) {
  zt::FileDialogue d;
  d.name_suffix = p.con.reenter_suffix;
  d.current_name = p.state.waveform_name;
  d.directory = p.state.directory;
  d.offers_current_name = false;
  return d;
}

}  // namespace

std::vector<std::string> format_waveform_file(const WaveformFile& f) {
  std::vector<std::string> lines;
  const zt::TimeStamp& s = f.stamp;
  lines.push_back(zt::format_i(f.coefficient_count, 4) + zt::format_i(s.hour, 5) + zt::format_i(s.minute, 5) +
                  zt::format_i(s.day, 5) + zt::format_i(s.month, 5) + zt::format_i(s.year, 5) +
                  zt::format_a(zt::pad_right(f.remark, 48), 48));
  lines.push_back(pair_line(f.carrier, f.line_spacing));
  lines.push_back(pair_line(f.low_frequency, f.high_frequency));
  for (int k = 1; k <= f.coefficient_count; ++k) lines.push_back(pair_line(f.cosine[k], f.sine[k]));
  return lines;
}

int parse_waveform_file(std::istream& in, WaveformFile& out) {
  WaveformFile f;
  Fields line;
  if (!next_line(in, line)) return 1;
  f.coefficient_count = line.integer(4);
  zt::TimeStamp& s = f.stamp;
  s.hour = line.integer(5);
  s.minute = line.integer(5);
  s.day = line.integer(5);
  s.month = line.integer(5);
  s.year = line.integer(5);
  f.remark = line.text(48);
  if (!line.ok || f.coefficient_count < 1 || f.coefficient_count > kMaxCoefficients || s.month < 0 || s.month > 12)
    return 1;
  if (!next_line(in, line)) return 2;
  f.carrier = line.real(15);
  f.line_spacing = line.real(15);
  if (!line.ok) return 2;
  if (!next_line(in, line)) return 3;
  f.low_frequency = line.real(15);
  f.high_frequency = line.real(15);
  if (!line.ok) return 3;
  for (int k = 1; k <= f.coefficient_count; ++k) {
    if (!next_line(in, line)) return k + 3;
    f.cosine[k] = line.real(15);
    f.sine[k] = line.real(15);
    if (!line.ok) return k + 3;
  }
  out = f;
  return 0;
}

WaveformFile current_waveform_file(const Program& p) {
  const WaveformRecord& w = p.wave;
  WaveformFile f;
  f.coefficient_count = w.coefficient_count;
  f.stamp = p.state.creation_stamp;
  f.remark = p.state.remark;
  f.carrier = w.carrier;
  f.line_spacing = w.line_spacing;
  f.low_frequency = w.low_frequency;
  f.high_frequency = w.high_frequency;
  for (int k = 1; k <= w.coefficient_count && k <= kMaxCoefficients; ++k) {
    f.cosine[k] = w.cosine[k];
    f.sine[k] = w.sine[k];
  }
  return f;
}

bool write_command(Program& p, bool given) {
  zt::Console& con = p.con;
  if (p.wave.coefficient_count != kMaxCoefficients) {
    zt::screen_message(con, " Caution: Number of coefficients is less than 200, which may cause problems");
    zt::screen_open(con, " with ZENTA.  Do you want to proceed anyway? [y/N] ");
    std::string answer;
    if (!zt::read_line(con, answer, 1)) return false;
    if (!zt::answer_is_yes(answer[0], false)) return true;
  }
  zt::DataFile file;
  if (zt::open_data_file(con, waveform_dialogue(p), kWriteCode + (given ? 1 : 0), p.buffers.field[1], file) != 0)
    return !con.input_ended;
  p.state.new_name = file.name;
  p.state.waveform_name = p.state.new_name;
  int status = zt::write_file_safely(file.path, format_waveform_file(current_waveform_file(p)));
  if (status != 0) zt::report_disk_error(con, status);
  return true;
}

bool get_command(Program& p, bool given) {
  zt::Console& con = p.con;
  zt::DataFile file;
  if (zt::open_data_file(con, waveform_dialogue(p), kReadCode + (given ? 1 : 0), p.buffers.field[1], file) != 0)
    return !con.input_ended;
  // Read into a scratch record, so that a damaged file leaves the waveform whole.
  WaveformFile read;
  int bad_line = parse_waveform_file(file.input, read);
  file.input.close();
  if (bad_line != 0) {
    zt::screen_message(con, " " + file.path + " is not a valid waveform file (line " + std::to_string(bad_line) +
                                "); waveform kept");
    return true;
  }
  ProgramState& st = p.state;
  WaveformRecord& w = p.wave;
  st.new_name = file.name;
  st.waveform_name = st.new_name;
  st.creation_stamp = read.stamp;
  st.remark = read.remark;
  w.coefficient_count = read.coefficient_count;
  w.carrier = read.carrier;
  w.line_spacing = read.line_spacing;
  w.low_frequency = read.low_frequency;
  w.high_frequency = read.high_frequency;
  w.cosine = read.cosine;
  w.sine = read.sine;
  w.half_count = w.coefficient_count / 2;
  w.half_less_one = w.half_count - 1;
  w.samples_valid = 0;
  update_polar(w);
  zt::screen_text(con, " New Waveform read in, displaces old one...");
  return true;
}

}  // namespace sigshape
