// Start-up and the command loop of the circuit program (its run function).
#include <string>

#include "circuit/command_language.h"
#include "circuit/program.h"
#include "lib/fixed_format.h"
#include "lib/shell.h"

namespace zenta {

namespace {

// Start-up steps 3 to 7: start values and the texts taken from the configuration.
void set_start_values(Program& p) {
  ProgramState& st = p.state;
  const zcfg::Configuration& cfg = p.config;
  // Copied from a fresh record rather than moved from a temporary: g++ 12 at -O3 reports
  // the temporary's strings as maybe uninitialized.
  static const ProgramState kStartState;
  st = kStartState;
  for (int i = 0; i < 3; ++i) {
    st.prompts[i] = cfg.prompts[i];
    st.file_kind_names[i] = cfg.file_kind_names[i];
  }
  for (std::size_t i = 0; i < st.value_prompts.size(); ++i) st.value_prompts[i] = zt::pad_right(cfg.text[i], 48);
  for (int i = 0; i < 21; ++i) st.banner[i] = cfg.text[26 + i];
  st.directory = zt::pad_right(cfg.default_directory, 48);
  st.solution_name = st.circuit_name;
  p.con.output_unit = zt::kScreen;
  p.con.reenter_suffix = cfg.reenter_suffix;
  p.con.left_margin = 5;
  st.top_margin = 3;
  st.page_length = kPageLines - 2 * st.top_margin;
  st.waveform_changed = kChanged;
}

void write_banner(Program& p) {
  for (const std::string& line : p.state.banner) zt::screen_line(p.con, line);
  zt::screen_line(p.con, p.state.banner[20]);
  zt::screen_line(p.con, " ");
}

void write_stop_message(Program& p) {
  zt::screen_text(p.con, "                          Thank you for using ZENTA  :)");
}

}  // namespace

int run(Program& p) {
  const char* name = zcfg::configuration_file_name(p.coprocessor);
  std::string fault;
  int status = zcfg::read_configuration_file(name, p.config, &fault);
  if (status != 0) {
    // A damaged file stops the start just as a missing one does, with its fault named.
    zt::screen_text(p.con, "*** Error...unable to read Configuration File...ZENTA terminated");
    if (status > 0)
      zt::screen_text(p.con, std::string("*** ") + name + " is damaged at line " + std::to_string(status) + ": " + fault);
    zt::screen_text(p.con, "Stop - Program terminated.");
    zt::finish_output(p.con);
    return 0;
  }
  set_start_values(p);
  write_banner(p);
  zt::run_command_loop(p, p.state.line, kCircuitShell);
  write_stop_message(p);
  zt::finish_output(p.con);
  return 0;
}

}  // namespace zenta
