// Reading waveform files into WaveformData and the waveform plan, and the hand-over to the
// waveform program.
#include "circuit/waveform_input.h"

#include "circuit/commands.h"
#include "circuit/file_commands.h"
#include "circuit/program.h"
#include "lib/file_dialogue.h"
#include "lib/fixed_format.h"
#include "lib/shell.h"
#include "lib/waveform_file.h"

namespace zenta {

namespace {

void start_waveform_program(Program& p) {
  if (p.coprocessor)
    zt::dos_escape(p.con, "   Please enter MSIGSHAP to begin description or <Enter> to return to MZENTA");
  else
    zt::dos_escape(p.con, "   Please enter SIGSHAPE to begin description or <Enter> to return to ZENTA");
}

}  // namespace

bool read_waveform(Program& p, std::istream& in, const std::string& path) {
  // A scratch record: a damaged file must not leave half a waveform behind.
  zt::WaveformFile scratch;
  // Nonzero is the number of the bad line; p is still untouched here, so refusing the file keeps
  // the old waveform whole.
  int bad_line = parse_waveform_file(in, scratch);
  if (bad_line != 0) {
    zt::screen_message(p.con, zt::invalid_waveform_file_message(path, bad_line));
    return false;
  }
  WaveformData& w = p.waveform;
  AnalysisLimits& lim = p.limits;
  w.coefficient_count = scratch.coefficient_count;
  w.carrier_freq = scratch.carrier;
  // A spacing of 0 is how solution_run and write_time_output recognise that no waveform has been
  // entered.
  lim.line_spacing = scratch.line_spacing;
  lim.band_low = scratch.low_frequency;
  lim.band_high = scratch.high_frequency;
  w.coef_a = scratch.cosine;
  w.coef_b = scratch.sine;
  if (w.coefficient_count != kMaxPoints)
    zt::screen_line(p.con, "0 Caution: Waveform coefficient maximum is only " + zt::format_i(w.coefficient_count, 3));
  // Without this, solution_run could return early for a waveform kind and leave the old waveform's
  // results in place.
  p.state.waveform_changed = kChanged;
  w.carrier_index = w.coefficient_count / 2;
  return true;
}

void command_waveform(Program& p) {
  const bool given = p.state.line.argument_index != 0;
  // Only wav without a name pauses here; get without one goes on to the file dialogue, with given
  // false.
  if (p.state.line.command_index == kWav && !given) {
    start_waveform_program(p);
    return;
  }
  zt::DataFile file;
  if (zt::open_data_file(p.con, circuit_file_dialogue(p), zt::dialogue_code(zt::kWaveformFile, zt::kReading, given), p.buffers.field[1],
                         file) != 0)
    return;
  // The result can be dropped: a refused file has already been reported and has changed nothing.
  read_waveform(p, file.input, file.path);
  file.input.close();
}

}  // namespace zenta
