// Waveform files: the write and read commands.
#include "waveform/waveform_files.h"

#include <string>

#include "lib/console.h"
#include "lib/file_dialogue.h"
#include "lib/safe_write.h"
#include "waveform/program.h"

namespace sigshape {

namespace {

// Shared by both commands, so that reading and writing use the same directory, current name and
// re-enter suffix.
zt::FileDialogue waveform_dialogue(const Program& p) {
  zt::FileDialogue d;
  d.name_suffix = p.con.reenter_suffix;
  d.current_name = p.state.waveform_name;
  d.directory = p.state.directory;
  d.offers_current_name = false;
  return d;
}

}  // namespace

// Magnitudes and phases are not copied; get_command rebuilds them from the cosine and sine tables.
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

// Returns false only when the input has ended. A declined question or a disk error returns true,
// so the session can go on.
bool write_command(Program& p, bool given) {
  zt::Console& con = p.con;
  // A waveform converted to video gets here with fewer coefficients, since only one sideband is
  // kept.
  if (p.wave.coefficient_count != kMaxCoefficients) {
    zt::screen_message(con, " Caution: Number of coefficients is less than 200, which may cause problems");
    zt::screen_open(con, " with ZENTA.  Do you want to proceed anyway? [y/N] ");
    std::string answer;
    if (!zt::read_line(con, answer, 1)) return false;
    if (!zt::answer_is_yes(answer[0], false)) return true;
  }
  zt::DataFile file;
  // A nonzero result alone does not mean end of input, so input_ended decides what is returned.
  if (zt::open_data_file(con, waveform_dialogue(p), zt::dialogue_code(zt::kWaveformFile, zt::kWriting, given), p.buffers.field[1], file) != 0)
    return !con.input_ended;
  int status = zt::write_file_safely(file.path, format_waveform_file(current_waveform_file(p)));
  // The waveform takes the file's name only once the file holds it.
  if (status == 0) p.state.waveform_name = file.name;
  else zt::report_disk_error(con, status);
  return true;
}

bool get_command(Program& p, bool given) {
  zt::Console& con = p.con;
  zt::DataFile file;
  if (zt::open_data_file(con, waveform_dialogue(p), zt::dialogue_code(zt::kWaveformFile, zt::kReading, given), p.buffers.field[1], file) != 0)
    return !con.input_ended;
  // Read into a scratch record, so that a damaged file leaves the waveform whole.
  WaveformFile read;
  // 0 means the whole file was accepted; otherwise this is the line named in the message. The file
  // is closed before the test, so both outcomes leave it closed.
  int bad_line = parse_waveform_file(file.input, read);
  file.input.close();
  if (bad_line != 0) {
    zt::screen_message(con, zt::invalid_waveform_file_message(file.path, bad_line));
    return true;
  }
  ProgramState& st = p.state;
  WaveformRecord& w = p.wave;
  // Name, stamp and remark change together with the coefficients, and only after the parse
  // succeeded.
  st.waveform_name = file.name;
  st.creation_stamp = read.stamp;
  st.remark = read.remark;
  w.coefficient_count = read.coefficient_count;
  w.carrier = read.carrier;
  w.line_spacing = read.line_spacing;
  w.low_frequency = read.low_frequency;
  w.high_frequency = read.high_frequency;
  w.cosine = read.cosine;
  w.sine = read.sine;
  // Without this, time_listing could show the old waveform's samples when the same quantity is
  // listed again.
  w.samples_valid = false;
  // Must follow the copies above: the listings work from magnitude and phase, which would
  // otherwise still describe the old waveform.
  update_polar(w);
  zt::screen_text(con, " New Waveform read in, displaces old one...");
  return true;
}

}  // namespace sigshape
