// Reading a circuit file and a sweep for --spice with the circuit program's own code: its
// file reader, its circuit check (links, exclusions, coefficients) and its sweep rules.
#include "zentaplot/spice_circuit.h"

#include <fstream>
#include <memory>
#include <sstream>

#include "circuit/analysis.h"
#include "circuit/circuit_check.h"
#include "circuit/circuit_files.h"
#include "circuit/circuit_model.h"
#include "circuit/floating_nodes.h"
#include "circuit/limits.h"
#include "circuit/program.h"
#include "config/config_file.h"
#include "lib/fixed_format.h"
#include "zentaplot/text.h"

namespace zp {

namespace {

// A program of its own, its screen a string: the check's cautions are not the tool's output.
struct QuietProgram {
  // `con.screen` points at this member, so the object has to stay where it was made. Declared
  // before `program`, the stream is also destroyed after it, and the pointer holds for the
  // program's whole life.
  std::ostringstream screen;
  std::unique_ptr<zenta::Program> program = std::make_unique<zenta::Program>();
  QuietProgram() {
    program->config = zcfg::standard_configuration(false);
    program->con.screen = &screen;
    program->con.reenter_suffix = program->config.reenter_suffix;
  }
};

}  // namespace

bool load_spice_circuit(const std::string& path, SpiceCircuit& circuit, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  auto file = std::make_unique<zenta::CircuitFile>();
  // 0 means that the file was read; another value is the number of the line that could not be, and
  // goes into the message.
  int bad = zenta::parse_circuit_file(in, *file);
  if (bad != 0) {
    error = path + ": line " + std::to_string(bad) + " is not a line of a circuit file";
    return false;
  }
  QuietProgram quiet;
  zenta::Program& p = *quiet.program;
  p.branches = file->table;
  p.state.remarks = file->remarks;
  p.state.edit_mode = 1;  // as after "rea"
  // The check has to run before the table is copied below: node count, coefficients and statuses
  // are taken as it leaves them.
  zenta::circuit_check(p, zenta::CheckEntry::full);
  const zenta::BranchTable& table = p.branches;
  if (table.count < 1 || p.state.node_count < 1) {
    error = path + " holds no circuit";
    return false;
  }
  // The caller's circuit is cleared only here, past the refusals, so a false return leaves it as
  // it was.
  circuit = SpiceCircuit{};
  circuit.count = table.count;
  circuit.node_count = p.state.node_count;
  circuit.remarks = suite_text(zt::trim_right(p.state.remarks));
  circuit.two_pi = p.config.constants[zcfg::kTwoPi];
  zenta::find_floating_nodes(table, circuit.node_count, false, circuit.floating);
  zenta::find_floating_nodes(table, circuit.node_count, true, circuit.floating_at_zero);
  // Whether each slot's values convert, on a copy: the check leaves a failed pair at zero.
  auto scratch = std::make_unique<zenta::BranchTable>(table);
  // Slots count from 1 in both tables; slot[0] stays at its defaults.
  for (int k = 1; k <= table.count; ++k) {
    const zenta::BranchRecord& b = table.slot[k];
    const zenta::CodeParts parts = zenta::decompose_code(b.type_code);
    SpiceSlot& s = circuit.slot[k];
    s.code = b.type_code;
    s.kind = parts.kind;
    s.position = parts.position;
    s.base = parts.base;
    s.row = zenta::code_traits(b.type_code);
    s.name = suite_text(zt::trim_right(b.name));
    s.plus = b.plus_node;
    s.minus = b.minus_node;
    s.value1 = b.value1;
    s.value2 = b.value2;
    s.coef1 = table.coef[k].coef1;
    s.coef2 = table.coef[k].coef2;
    s.status = b.status;
    s.takes_part = zenta::slot_takes_part(table, k);
    s.convertible = zenta::convert_branch_values(*scratch, k, p.config.constants[zcfg::kTwoPi], p.config.constants[zcfg::kDegreesPerRadian]);
  }
  return true;
}

bool read_spice_sweep(std::string_view text, SpiceSweep& sweep, std::string& error) {
  // The text is padded to the width of an entry field for the program, so it has to fit that width
  // first.
  if (text.size() > zt::kFieldWidth) {
    error = "--fre: more than " + std::to_string(zt::kFieldWidth) + " characters";
    return false;
  }
  QuietProgram quiet;
  zenta::Program& p = *quiet.program;
  // The flag is first set to up to date, so that kChanged afterwards can only come from this call
  // and shows that the limits were accepted.
  p.state.limits_changed = zenta::kUpToDate;
  zenta::set_frequency_limits(p, zt::pad_right(text, zt::kFieldWidth));
  if (p.state.limits_changed != zenta::kChanged) {
    error = "--fre " + std::string(text) + ": the circuit program refuses these limits (Error on Limits entry)";
    return false;
  }
  zenta::AnalysisLimits lim = p.limits;
  lim.result_kind = zenta::kResponse;
  sweep = SpiceSweep{};
  sweep.freq_min = lim.freq_min;
  sweep.freq_max = lim.freq_max;
  sweep.freq_step = lim.freq_step;
  sweep.count = lim.point_count;
  // The points come from the program's own stepping, not from minimum plus i times step, so their
  // rounding agrees with its runs. They go in from index 1; freq[0] stays 0.
  zenta::start_points(lim);
  for (int i = 1; i <= sweep.count; ++i) {
    lim.inverse_freq = 0.0;
    zenta::advance_point(lim);
    sweep.freq[i] = lim.current_freq;
  }
  return true;
}

}  // namespace zp
