// The disk commands: write and read circuit files, save and bring in solutions, and the
// drive and directory in front of every file name.
#include "circuit/file_commands.h"

#include <string>
#include <vector>

#include "circuit/analysis.h"
#include "circuit/argument_prompt.h"
#include "circuit/circuit_check.h"
#include "circuit/circuit_files.h"
#include "circuit/codes.h"
#include "circuit/commands.h"
#include "circuit/program.h"
#include "lib/file_dialogue.h"
#include "lib/fixed_format.h"
#include "lib/safe_write.h"
#include "lib/time_stamp.h"

namespace zenta {

namespace {

constexpr std::size_t kDirectoryWidth = 48;

// Runs the file dialogue for the current command: the name is word 2 when it was typed.
int open_for_command(Program& p, int kind, int direction, zt::DataFile& file) {
  const int code = zt::dialogue_code(kind, direction, p.state.line.argument_index != 0);
  return zt::open_data_file(p.con, circuit_file_dialogue(p), code, p.buffers.field[1], file);
}

template <std::size_t N>
bool write_lines(Program& p, const std::string& path, const std::array<std::string, N>& lines, int count) {
  // Circuit and solution records end with carriage return and line feed (waveform files
  // are written with line feeds only).
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(lines[static_cast<std::size_t>(i)] + "\r");
  int status = zt::write_file_safely(path, out);
  if (status == 0) return true;
  zt::report_disk_error(p.con, status);
  return false;
}

// A file that does not hold what its layout says is refused whole.
void report_damaged(Program& p, const std::string& path, int line) {
  zt::screen_message(p.con, " Cannot read " + path + ": line" + zt::format_i(line, 4) +
                                " does not fit its layout; nothing was changed");
}

void read_circuit(Program& p) {
  zt::DataFile file;
  if (open_for_command(p, zt::kCircuitFile, zt::kReading, file) != 0) return;
  CircuitFile scratch;
  int bad = parse_circuit_file(file.input, scratch);
  file.input.close();
  if (bad != 0) {
    report_damaged(p, file.path, bad);
    return;
  }
  p.branches = scratch.table;
  p.state.time_stamp = scratch.stamp;
  p.state.remarks = scratch.remarks;
  p.state.circuit_name = zt::pad_right(file.name, 8);
  zt::screen_text(p.con, " New " + p.state.file_kind_names[0] + " read in, displaces old one...");
  p.state.edit_mode = kReadCircuit;
  circuit_check(p, CheckEntry::full);
}

void write_circuit(Program& p) {
  zt::DataFile file;
  if (open_for_command(p, zt::kCircuitFile, zt::kWriting, file) != 0) return;
  std::array<std::string, kCircuitFileLines> lines;
  int n = format_circuit_file(p.branches, p.state.time_stamp, p.state.remarks, lines);
  // The circuit takes the file's name only once the file holds it.
  if (write_lines(p, file.path, lines, n)) p.state.circuit_name = zt::pad_right(file.name, 8);
}

void save_solution(Program& p) {
  zt::DataFile file;
  if (open_for_command(p, zt::kSolutionFile, zt::kWriting, file) != 0) return;
  const ProgramState& st = p.state;
  AnalysisLimits& lim = p.limits;
  SolutionFile s;
  zt::write_time_stamp(p.con, zt::StampMode::take, s.stamp, zt::kScreen);
  s.node_of_solution = st.node_of_solution;
  s.point_count = lim.point_count;
  s.coefficient_count = p.waveform.coefficient_count;
  s.circuit_changed = st.circuit_changed;
  s.waveform_changed = st.waveform_changed;
  s.limits_changed = st.limits_changed;
  s.output_form = lim.output_form;
  s.result_kind = lim.result_kind;
  s.solution_name = st.solution_name;
  s.circuit_name = st.circuit_name;
  s.remarks = st.remarks;
  s.reference_voltage = st.reference_voltage;
  s.phase_plot_min = st.phase_plot_min;
  s.phase_plot_max = st.phase_plot_max;
  if (is_sweep_kind(lim.result_kind)) {
    s.limit1 = lim.freq_min;
    s.limit2 = lim.freq_max;
    s.limit3 = lim.freq_step;
  } else {
    s.limit1 = lim.band_low;
    s.limit2 = lim.band_high;
    s.limit3 = lim.line_spacing;
  }
  // The frequency of each point as the tables show it.
  int points = is_sweep_kind(lim.result_kind) ? s.point_count : s.coefficient_count;
  start_points(lim);
  for (int i = 1; i <= points; ++i) {
    lim.inverse_freq = 0.0;
    advance_point(lim);
    s.frequency[i] = lim.current_freq;
  }
  s.results = p.results;
  std::array<std::string, kSolutionFileLines> lines;
  int n = format_solution_file(s, lines);
  if (write_lines(p, file.path, lines, n)) p.state.solution_name = zt::pad_right(file.name, 8);
}

void bring_in_solution(Program& p) {
  zt::DataFile file;
  if (open_for_command(p, zt::kSolutionFile, zt::kReading, file) != 0) return;
  SolutionFile s;
  int bad = parse_solution_file(file.input, s);
  file.input.close();
  if (bad != 0) {
    report_damaged(p, file.path, bad);
    return;
  }
  take_over_solution(p, s);
  zt::screen_text(p.con, " New " + p.state.file_kind_names[1] + " read in, displaces old one...");
  zt::screen_message(p.con, " Filename for circuit that was solved is \"" + zt::trim_right(s.circuit_name) + "\"");
}

}  // namespace

void take_over_solution(Program& p, const SolutionFile& s) {
  ProgramState& st = p.state;
  AnalysisLimits& lim = p.limits;
  st.node_of_solution = s.node_of_solution;
  lim.point_count = s.point_count;
  st.circuit_changed = s.circuit_changed;
  st.waveform_changed = s.waveform_changed;
  st.limits_changed = s.limits_changed;
  lim.output_form = s.output_form;
  lim.result_kind = s.result_kind;
  st.solution_name = s.solution_name;
  st.reference_voltage = s.reference_voltage;
  st.phase_plot_min = s.phase_plot_min;
  st.phase_plot_max = s.phase_plot_max;
  if (is_sweep_kind(s.result_kind)) {
    lim.freq_min = s.limit1;
    lim.freq_max = s.limit2;
    lim.freq_step = s.limit3;
  } else {
    // The file carries the waveform plan but not the coefficients or the carrier; an RF
    // plan starts above 0 Hz and has its carrier at coefficient N div 2.
    WaveformData& w = p.waveform;
    lim.band_low = s.limit1;
    lim.band_high = s.limit2;
    lim.line_spacing = s.limit3;
    w.coefficient_count = s.coefficient_count;
    w.carrier_index = w.coefficient_count / 2;
    w.carrier_freq = lim.band_low == 0.0 ? 0.0 : lim.band_low + (w.carrier_index - 1) * lim.line_spacing;
  }
  p.results = s.results;
  st.time_stale = kChanged;  // the time response belonged to the results just replaced
  st.last_kind = s.result_kind;
}

zt::FileDialogue circuit_file_dialogue(const Program& p) {
  zt::FileDialogue d;
  for (int i = 0; i < 3; ++i) d.kind_names[i] = p.state.file_kind_names[i];
  d.name_suffix = "...cancelled";
  d.current_name = p.state.circuit_name;
  d.directory = p.state.directory;
  d.offers_current_name = true;
  return d;
}

void command_file(Program& p) {
  switch (p.state.line.command_index) {
    case kRea: read_circuit(p); break;
    case kWri: write_circuit(p); break;
    case kBri: bring_in_solution(p); break;
    case kSav: save_solution(p); break;
    default: break;
  }
}

void command_directory(Program& p) {
  if (prompt_argument(p) != 0) return;
  std::string answer = zt::trim_right(zt::pad_right(p.buffers.field[1], kDirectoryWidth));
  if (answer.empty()) {
    p.state.directory.assign(kDirectoryWidth, ' ');
    zt::screen_text(p.con, " No Drive:\\Directory entered, defaults to ZENTA path");
    return;
  }
  if (answer.back() != '/') {
    // No room for the closing separator: keep the old prefix rather than cut the name.
    if (answer.size() >= kDirectoryWidth) {
      zt::screen_message(p.con, " Drive:\\Directory too long for its closing /" + p.con.reenter_suffix);
      return;
    }
    answer += '/';
  }
  p.state.directory = zt::pad_right(answer, kDirectoryWidth);
  zt::screen_message(p.con, "Total Path: " + p.state.directory);
}

}  // namespace zenta
