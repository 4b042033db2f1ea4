// zentaplot's adapter to the circuit program: a private Program record driven through the
// same routines as ZENTA's own commands (rea, nod, dbr, fre, bri, wav, tim, prf, prz, prt),
// with its screen text caught so that messages can be told to the user plainly.
#include "zentaplot/suite.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "circuit/analysis.h"
#include "circuit/branch_entry.h"
#include "circuit/branch_types.h"
#include "circuit/circuit_check.h"
#include "circuit/circuit_files.h"
#include "circuit/network.h"
#include "circuit/program.h"
#include "circuit/derived_columns.h"
#include "circuit/file_commands.h"
#include "circuit/limits.h"
#include "circuit/results.h"
#include "circuit/solution_run.h"
#include "circuit/time_response.h"
#include "circuit/waveform_input.h"
#include "config/config_file.h"
#include "lib/eng_number.h"
#include "lib/fixed_format.h"
#include "lib/safe_write.h"
#include "lib/waveform_file.h"
#include "zentaplot/spice_import.h"
#include "zentaplot/text.h"

namespace zp::suite {

namespace {

// The program record with the screen it writes to and an input that is at its end, so
// that no routine can wait for an answer.
struct Holder {
  zenta::Program program;
  std::ostringstream screen;
  std::istringstream input;
};

// The returned pointer aims at the Program but shares ownership of the whole Holder, so the two
// streams that p.con points to live as long as any copy of the pointer does.
std::shared_ptr<zenta::Program> new_program() {
  auto h = std::make_shared<Holder>();
  zenta::Program& p = h->program;
  p.config = zcfg::standard_configuration(false);
  p.con.screen = &h->screen;
  p.con.input = &h->input;
  p.con.echo_input = false;
  p.con.left_margin = 0;
  p.con.reenter_suffix = p.config.reenter_suffix;
  for (int i = 0; i < 3; ++i) {
    p.state.prompts[i] = p.config.prompts[i];
    p.state.file_kind_names[i] = p.config.file_kind_names[i];
  }
  return std::shared_ptr<zenta::Program>(h, &h->program);
}

// What the program wrote since the last call, and a fresh start.
std::string take_screen(zenta::Program& p) {
  // The cast holds only for a record made by new_program, which sets con.screen to the Holder's
  // ostringstream. A record with another kind of screen must not come here.
  auto* s = static_cast<std::ostringstream*>(p.con.screen);
  std::string text = s->str();
  s->str("");
  // The line state goes back to fresh together with the text, or the next output would be laid out
  // as if it continued a line that has just been taken away.
  p.con.screen_state = zt::LineState::fresh;
  return text;
}

// The screen text as plain lines: carriage controls gone, blank lines dropped.
std::vector<std::string> screen_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  // Ends the line gathered so far: blanks at both ends are cut, and a line of nothing but blanks
  // is not stored.
  auto flush = [&]() {
    std::string t = zt::trim_right(line);
    std::size_t first = t.find_first_not_of(' ');
    if (first != std::string::npos) lines.push_back(t.substr(first));
    line.clear();
  };
  // A form feed ends a line like a line feed. A carriage return drops what the line held so far,
  // so "abc\rdef\n" gives just "def".
  for (char c : text) {
    if (c == '\n' || c == '\f') flush();
    else if (c == '\r') line.clear();
    else line += c;
  }
  // Text that does not end in a line feed still has its last line in hand here.
  flush();
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += (s.empty() ? "" : " ") + l;
  return s;
}

// The cause comes from errno, so call this straight after the failed open, before another library
// call can overwrite it.
std::string cannot_open(const std::string& path) {
  return path + ": cannot open: " + std::strerror(errno);
}

// `line` is the nonzero value a file parser returned; the parsers used here return 0 when the
// whole file was read.
std::string damaged(const std::string& path, int line, const char* what) {
  return path + ": line " + std::to_string(line) + " is missing or does not fit the layout of a " + what +
         "; is it damaged?";
}

// "work/filter.zci" gives "FILTER". The character passes through unsigned char because toupper is
// undefined for negative values, which a plain char may hold.
std::string upper_stem(const std::string& path) {
  std::string s = std::filesystem::path(path).stem().string();
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Why the results of a solution file are not those of its settings, or "". The program
// saves whatever its result table holds: the change flags (-99) say that the circuit, the
// limits or the waveform changed after the last completed run, so the points belong to
// another run (or to none, when the analysis failed), and their frequencies are not the
// ones the file's limits give.
std::string stale_solution(const zenta::SolutionFile& s) {
  // A sweep kind counts its points in point_count, the other kinds in coefficient_count. The same
  // split decides below whether the limits flag or the waveform flag matters.
  const bool sweep = zenta::is_sweep_kind(s.result_kind);
  const int points = sweep ? s.point_count : s.coefficient_count;
  bool empty = true;
  // The result tables count from 1. One nonzero magnitude or phase is enough to call the table
  // filled; with no points at all it stays empty.
  for (int i = 1; i <= points; ++i)
    if (s.results.result_mag[i] != 0.0 || s.results.result_phase[i] != 0.0) empty = false;
  // Collects the changed parts as a phrase for the message, such as "the circuit and the
  // waveform". An empty phrase means that no flag that matters for this kind is set.
  std::string changed;
  if (s.circuit_changed != zenta::kUpToDate) changed = "the circuit";
  if (sweep && s.limits_changed != zenta::kUpToDate) changed += changed.empty() ? "the frequency limits" : " and the frequency limits";
  if (!sweep && s.waveform_changed != zenta::kUpToDate) changed += changed.empty() ? "the waveform" : " and the waveform";
  if (s.result_kind == zenta::kNoResult)
    return "the solution file holds no results (saved before any print or plot); solve in ZENTA, then sav";
  // An all-zero table is refused only when a flag is set as well. Current results that happen to
  // be zero at every point pass here.
  if (changed.empty()) return "";
  if (empty)
    return "the solution file holds no results: ZENTA's analysis failed or did not run before it was saved "
           "(\"Error in Analysis\"); correct the circuit, solve it in ZENTA, then sav";
  return "the results are not current: " + changed + " changed after the last solution (flag -99), so the points "
         "belong to an earlier run; solve again in ZENTA, then sav";
}

// Columns of kinds 1 to 3 as the tables derive them, plus the dB before its truncation.
void fill_columns(zenta::Program& p, Response& out) {
  // Records of whole tables, on the heap rather than the stack.
  const auto columns = std::make_unique<zenta::DerivedColumns>();
  zenta::DerivedColumns& d = *columns;
  zenta::derive_columns(p, d);
  // The count follows the kind of result the program holds, while out.kind decides which columns
  // are filled, so the caller must set out.kind before this call.
  const int n = zenta::points_of_kind(p);
  out.freq.clear();
  out.mag.clear();
  out.phase.clear();
  out.db.clear();
  out.phase_deg.clear();
  out.delay.clear();
  out.real.clear();
  out.imag.clear();
  // Table entry k becomes vector element k - 1. Impedance fills real and imag and leaves db and
  // delay empty; the other kinds do the reverse. Within a kind the filled columns stay equally
  // long.
  for (int k = 1; k <= n; ++k) {
    const double m = p.results.result_mag[k];
    out.freq.push_back(d.frequency[k]);
    out.mag.push_back(m);
    out.phase.push_back(p.results.result_phase[k]);
    out.phase_deg.push_back(d.phase_deg[k]);
    if (out.kind == Kind::impedance) {
      out.real.push_back(d.resistance[k]);
      out.imag.push_back(d.reactance[k]);
      continue;
    }
    // The level is relative to the reference voltage: 2 V against a reference of 1 V gives 20
    // log10(2), about 6.02 dB. The absolute value keeps the logarithm defined for a negative
    // ratio.
    const double x = std::fabs(m / p.state.reference_voltage);
    out.db.push_back(x != 0.0 ? 20.0 * std::log10(x) : std::nan(""));  // 0 V has no level
    // The first point has no delay, and neither has any point of a spectrum. NaN holds their
    // places so that delay[i] still belongs to freq[i].
    out.delay.push_back(out.kind == Kind::response && k >= 2 ? d.group_delay[k] : std::nan(""));
  }
}

// The rows of ZENTA's table of the run the program holds, printed by its own pri at the
// screen (whose pages run on without a pause) and taken from below each page's heading.
void fill_table_rows(zenta::Program& p, Response& out) {
  // Text left from earlier steps is thrown away, so that what is read back below is the table
  // alone.
  take_screen(p);
  // A margin of one column, the carriage control's, so that a row is all the program wrote.
  const int margin = p.con.left_margin;
  p.con.left_margin = 1;
  // A solution file of kinds 4 and 5 holds their spectrum.
  zenta::results_request(p, zenta::kTable, std::min(p.limits.result_kind, static_cast<int>(zenta::kSpectrumResponse)));
  p.con.left_margin = margin;
  const std::string text = take_screen(p);
  out.table_rows.clear();
  // Switched on by the rule under a page's heading and off by the next heading, the one with "
  // Frequency " in it. Titles and headings of later pages are thereby skipped, and the rows of all
  // pages run together.
  bool below_rule = false;
  for (std::size_t at = 0; at < text.size();) {
    // The last line may lack its line feed: find then gives npos, which is cut to the text's size,
    // and the step to end + 1 ends the loop.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string trimmed = zt::trim_right(line);
    if (trimmed.rfind("  -----------", 0) == 0) below_rule = true;
    else if (trimmed.find(" Frequency ") != std::string::npos) below_rule = false;
    else if (below_rule && !trimmed.empty()) out.table_rows.push_back(line);
  }
}

std::string describe_value(double v, const char* unit) {
  std::string s = eng(v, 5);
  std::size_t first = s.find_first_not_of(' ');
  s = first == std::string::npos ? s : s.substr(first);
  // "1.0000 K" -> "1.0000 K" + unit, "47.500  " -> "47.500 " + unit
  s = zt::trim_right(s);
  // A last character from 'A' upward is a prefix letter and the unit is joined to it, "1.0000 K"
  // and "Hz" giving "1.0000 KHz". After a digit or a point a blank comes between, as in "47.500
  // Ohm".
  return s + (s.back() >= 'A' ? "" : " ") + unit;
}

// Gives, for example, "Pri. 1, Prtn 0, Sec. 2", in the order of the list.
std::string node_list(std::initializer_list<std::pair<const char*, int>> terminals) {
  std::string s;
  for (const auto& [label, node] : terminals) s += (s.empty() ? "" : ", ") + std::string(label) + " " + std::to_string(node);
  return s;
}

// A unit name of the configuration without its blanks; "" for none.
std::string unit_of(const zenta::Program& p, std::size_t index) {
  return index < p.config.unit_names.size() ? zt::trim_right(p.config.unit_names[index]) : "";
}

// The values of an ordinary slot in its row's layout, with the row's units.
std::string ordinary_values(const zenta::Program& p, const zenta::BranchTypeTraits* row, const zenta::BranchRecord& b) {
  const double v1 = b.value1, v2 = b.value2;
  // A code without a row has no known layout or units, so only its first value is shown, bare.
  if (row == nullptr) return describe_value(v1, "");
  const std::string u1 = unit_of(p, row->value1_unit);
  switch (row->layout) {
    case zenta::ValueLayout::quality: return describe_value(v1, u1.c_str()) + ", Q " + describe_value(v2, "");
    case zenta::ValueLayout::two: return describe_value(v1, u1.c_str()) + ", " + describe_value(v2, unit_of(p, row->value2_unit).c_str());
    case zenta::ValueLayout::phasor:
      return describe_value(v1, u1.c_str()) + ", " + zt::trim_right(zt::format_f(v2, 8, 2)) + " " + unit_of(p, row->value2_unit);
    case zenta::ValueLayout::controlled: {
      std::string s = describe_value(v1, u1.c_str());
      // The size of the status is the number of the controlling branch and its sign marks an open
      // branch: -3 is an open branch controlled by branch 3.
      const int link = std::abs(b.status);
      const zenta::BranchTable& t = p.branches;
      // The number comes from the file, so it is checked against the table before it is used as an
      // index. Outside 1 to count the value is shown without a controlling branch.
      if (link >= 1 && link <= t.count)
        s += ", controlled by branch " + std::to_string(link) + " (" + zt::trim_right(t.slot[link].name) + ")";
      return s;
    }
    default: return describe_value(v1, u1.c_str());
  }
}

// The nodes and values of a macromodel's group from slot k, in its row's layout.
void group_values(const zenta::Program& p, const zenta::BranchTypeTraits& row, int k, BranchLine& line) {
  const zenta::BranchTable& t = p.branches;
  const zenta::BranchRecord& b = t.slot[k];
  // Looks up a slot relative to the group's first. When the table ends before the group does, the
  // first slot stands in, so a group cut short shows repeated values but nothing is read beyond
  // the table.
  auto slot = [&](int pos) -> const zenta::BranchRecord& { return k + pos <= t.count ? t.slot[k + pos] : b; };
  switch (row.layout) {
    case zenta::ValueLayout::transformer:
      line.nodes = node_list({{"Pri.", b.plus_node}, {"Prtn", b.minus_node}, {"Srtn", slot(1).minus_node},
                              {"Sec.", slot(1).plus_node}});
      // The model's values lie spread over its slots: the primary inductance in the first, the
      // coupling in the third and the turns ratio in the fourth.
      line.values = "Lp " + describe_value(b.value2, "Hy") + ", turns " + zt::trim_right(eng(slot(3).value2, 4)) +
                    " : 1, k " + zt::trim_right(zt::format_f(slot(2).value2, 6, 3));
      break;
    case zenta::ValueLayout::line:
      line.nodes = node_list({{"In", b.plus_node}, {"Out", slot(1).minus_node}, {"Comn", b.minus_node}});
      line.values = "Zo " + describe_value(b.value1, "Ohm") + ", vel. prop. " +
                    zt::trim_right(zt::format_f(b.value2, 6, 3)) + ", length " + describe_value(slot(1).value1, "Inch") +
                    ", atten. " + describe_value(slot(2).value1, "db per 100 ft");
      break;
    case zenta::ValueLayout::transistor:
      line.nodes = node_list({{"Base", b.plus_node}, {"Emit", b.minus_node}, {"Coll", slot(2).plus_node}});
      line.values = "hfe " + describe_value(b.value2, "") + ", f-cutoff " + describe_value(slot(1).value2, "Hz") +
                    ", Ic " + describe_value(slot(2).value2, "Amp") + ", hoe " + describe_value(slot(3).value2, "mho");
      break;
    default:
      // Every remaining layout ends up here and is worded as an amplifier with gain and corner
      // frequency. A new macromodel layout needs a case of its own above.
      line.nodes = node_list({{"+In", b.plus_node}, {"-In", slot(1).plus_node}, {"Out", slot(2).plus_node},
                              {"Comn", b.minus_node}});
      line.values = "gain " + zt::trim_right(zt::format_f(b.value2, 7, 1)) + " db, corner " +
                    describe_value(slot(1).value2, "Hz") + ", R-in " + describe_value(b.value1, "Ohm") +
                    ", R-out " + describe_value(slot(2).value1, "Ohm");
      break;
  }
}

void describe_branches(const zenta::Program& p, CircuitInfo& info) {
  const zenta::BranchTable& t = p.branches;
  // k has no step in the loop head because a macromodel takes several slots; the step is at the
  // foot of the body. Line numbers are therefore slot numbers and jump after a group: one of four
  // slots at 3 is followed by 7.
  for (int k = 1; k <= t.count;) {
    const zenta::BranchRecord& b = t.slot[k];
    const zenta::CodeParts parts = zenta::decompose_code(b.type_code);
    const zenta::BranchTypeTraits* row = zenta::code_traits(b.type_code);
    BranchLine line;
    line.number = k;
    line.name = zt::trim_right(b.name);
    line.open = b.status < 0;
    if (row != nullptr) line.type = zt::trim_right(std::string(row->codes.code3));
    // A slot away from its group's start (a damaged group) is shown as its base type.
    const bool whole_group = parts.kind != zenta::kOrdinary && parts.position == 0 && row != nullptr;
    if (whole_group) {
      group_values(p, *row, k, line);
    } else {
      line.nodes = std::to_string(b.plus_node) + ", " + std::to_string(b.minus_node);
      // The values follow the traits of the base type and not those of `row`, so that a slot
      // inside a group is read in its ordinary layout.
      line.values = ordinary_values(p, zenta::branch_traits(parts.base), b);
    }
    // One blank of a pair is erased until no pair is left, which brings the padding of fixed-width
    // numbers down to single blanks.
    std::size_t pos;
    while ((pos = line.values.find("  ")) != std::string::npos) line.values.erase(pos, 1);
    line.name = suite_text(line.name);
    line.values = suite_text(line.values);  // a controlling branch's name
    // Lines are appended, so the caller must hand over an empty list, as load_circuit_lines and
    // describe_circuit do.
    info.branches.push_back(line);
    // This must step by the same test that chose the wording above: a damaged slot shown alone
    // advances by one, so the slots after it are still listed.
    k += whole_group ? zenta::group_size(parts.kind) : 1;
  }
}

}  // namespace

std::string eng(double value, int style) { return zt::format_eng_value(value, style, zt::kStandardPrefixes); }

// The text is padded to the width of an input field before the program's own reader sees it, so a
// number means here what it means when typed into ZENTA.
double read_number(std::string_view text) {
  return zt::read_value(zt::pad_right(text, zt::kFieldWidth), zt::kStandardPrefixes);
}

void read_three(std::string_view text, double& first, double& second, double& third) {
  zt::LineBuffers buffers;
  zt::read_three_values(zt::pad_right(text, zt::kFieldWidth), zt::kStandardPrefixes, buffers, first, second, third);
}

std::vector<Prefix> prefixes() {
  std::vector<Prefix> out;
  for (const zt::PrefixRow& row : zt::kStandardPrefixes) out.push_back({row.letter, row.power});
  return out;
}

// Returns "" on success and otherwise the message for the user. All checks come before `out` is
// first assigned, so a refused file leaves the caller's data as it was.
std::string read_solution(const std::string& path, Response& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return cannot_open(path);
  const auto file = std::make_unique<zenta::SolutionFile>();
  zenta::SolutionFile& s = *file;
  const int bad = zenta::parse_solution_file(in, s);
  if (bad != 0) return damaged(path, bad, "solution file");
  auto program = new_program();
  zenta::Program& p = *program;
  zenta::take_over_solution(p, s);  // as bri takes it over
  if (zenta::points_of_kind(p) < 1) return path + ": the solution file holds no points";
  const std::string stale = stale_solution(s);
  if (!stale.empty()) return path + ": " + stale;
  out = Response{};
  out.stored_kind = s.result_kind;
  // Every kind other than response and impedance is shown as a spectrum; stored_kind keeps the
  // difference.
  out.kind = s.result_kind == zenta::kResponse    ? Kind::response
             : s.result_kind == zenta::kImpedance ? Kind::impedance
                                                   : Kind::spectrum;
  out.circuit_name = suite_text(zt::trim_right(s.circuit_name));
  out.remarks = suite_text(zt::trim_right(s.remarks));
  out.node = s.node_of_solution;
  out.reference_voltage = s.reference_voltage;
  // A negative step marks a sweep in equal ratios. It is looked at only for sweep kinds.
  out.logarithmic = zenta::is_sweep_kind(s.result_kind) && s.limit3 < 0.0;
  // Both fills read out.kind or the program's state, so they come after the solution has been
  // taken over and the kind set.
  fill_columns(p, out);
  fill_table_rows(p, out);
  return "";
}

std::string read_waveform(const std::string& path, Waveform& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return cannot_open(path);
  const auto file = std::make_unique<zt::WaveformFile>();
  zt::WaveformFile& w = *file;
  const int bad = zt::parse_waveform_file(in, w);
  if (bad != 0) return damaged(path, bad, "waveform file");
  // `out` is filled from here on, before the last check, so after a message about the line spacing
  // it holds the refused file's data.
  out = Waveform{};
  out.name = suite_text(upper_stem(path));
  out.remark = suite_text(zt::trim_right(w.remark));
  out.count = w.coefficient_count;
  out.carrier = w.carrier;
  out.spacing = w.line_spacing;
  out.low = w.low_frequency;
  out.high = w.high_frequency;
  out.stamp = {w.stamp.hour, w.stamp.minute, w.stamp.day, w.stamp.month, w.stamp.year};
  // Coefficient k of the file, counted from 1, becomes element k - 1 of a and b.
  for (int k = 1; k <= w.coefficient_count; ++k) {
    out.a.push_back(w.cosine[static_cast<std::size_t>(k)]);
    out.b.push_back(w.sine[static_cast<std::size_t>(k)]);
  }
  // Written as a negated comparison so that NaN is refused along with zero and negative spacings.
  if (!(out.spacing > 0.0)) return path + ": the waveform file has no line spacing (line 2)";
  return "";
}

namespace {

// A circuit file's lines taken over as "rea" takes them, under the name of `path`.
std::string load_circuit_lines(std::istream& in, const std::string& path, Circuit& circuit, CircuitInfo& info) {
  const auto file = std::make_unique<zenta::CircuitFile>();
  zenta::CircuitFile& scratch = *file;
  const int bad = zenta::parse_circuit_file(in, scratch);
  if (bad != 0) return damaged(path, bad, "circuit file");
  // The old program is dropped once the file has parsed, so a damaged file leaves the circuit in
  // place, whereas the refusal at the end of this function comes after it was replaced.
  circuit.program = new_program();
  zenta::Program& p = *circuit.program;
  p.branches = scratch.table;
  p.state.time_stamp = scratch.stamp;
  p.state.remarks = scratch.remarks;
  p.state.circuit_name = zt::pad_right(upper_stem(path), 8);
  p.state.edit_mode = 1;
  // The check must run before the state is copied to `info`, since the node count and node of
  // solution are read after it. What it writes on the screen becomes the cautions, apart from the
  // notice of the node it chose.
  zenta::circuit_check(p, zenta::CheckEntry::full);
  info = CircuitInfo{};
  info.name = suite_text(upper_stem(path));
  info.remarks = suite_text(zt::trim_right(p.state.remarks));
  info.node_count = p.state.node_count;
  info.node_of_solution = p.state.node_of_solution;
  for (const std::string& line : screen_lines(take_screen(p)))
    if (line.rfind("Node of Solution set at", 0) != 0) info.cautions.push_back(suite_text(line));
  describe_branches(p, info);
  if (p.state.node_count < 1) return path + ": the circuit file describes no circuit";
  return "";
}

}  // namespace

std::string load_circuit(const std::string& path, Circuit& circuit, CircuitInfo& info) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return cannot_open(path);
  return load_circuit_lines(in, path, circuit, info);
}

// The netlist goes through circuit file text and the ordinary loader, so it meets the same checks
// as a file. `map` is assigned only when everything has succeeded.
std::string load_spice(const std::string& path, Circuit& circuit, CircuitInfo& info, std::string& map) {
  spice_in::Imported imported;
  std::string error;
  if (!import_netlist(path, imported, error)) return error;
  // The very lines --from-spice writes, so that both give the same circuit.
  std::istringstream lines(circuit_file_text(imported));
  const std::string message = load_circuit_lines(lines, path, circuit, info);
  if (!message.empty()) return message;
  // The node its .print shows, as the map's "nod" line would set it.
  if (imported.output_node > 0) {
    const std::string refused = set_node(circuit, imported.output_node);
    if (!refused.empty()) return refused;
    // set_node changes only the program, so the copy in `info` is brought into line here.
    info.node_of_solution = imported.output_node;
  }
  map = map_text(path, upper_stem(path) + ".ZCI", imported);
  return "";
}

void new_circuit(Circuit& circuit) { circuit.program = new_program(); }

// Plays the answers to the program's add command as if typed, then judges from the screen text and
// the branch count whether they were accepted. The entry counts as a whole: on refusal the circuit
// is put back and `cautions` is not touched.
std::string add_branch(Circuit& circuit, const std::vector<std::string>& answers, std::vector<std::string>& cautions) {
  zenta::Program& p = *circuit.program;
  std::string typed;
  for (const std::string& line : answers) {
    // Checked before anything changes. A line break inside an answer would count as two answers
    // and shift all that follow.
    if (line.size() > zt::kInputLineWidth || line.find_first_of("\r\n") != std::string::npos)
      return "the answer \"" + suite_text(line) + "\" does not fit an entry line of " + std::to_string(zt::kInputLineWidth) +
             " characters";
    typed += line + "\n";
  }
  // Kept to be put back when the entry is refused.
  const auto before = std::make_unique<zenta::BranchTable>(p.branches);
  // The state is copied along with the table, because the command may change both.
  const zenta::ProgramState state = p.state;
  auto* input = static_cast<std::istringstream*>(p.con.input);
  take_screen(p);
  // An earlier read to the end leaves the stream's end flag set, and with it set the new text
  // could not be read.
  input->clear();
  input->str(typed);
  // The answers end the input after the entry: add then keeps what was complete, as
  // after END but for the check, which follows here.
  p.con.input_ended = false;
  zenta::command_add(p);
  // The input is emptied again, so that later routines find it at its end and answers left over
  // cannot reach them.
  input->str("");
  input->clear();
  p.con.input_ended = false;
  const std::string suffix = zt::trim_right(p.config.reenter_suffix);
  // The first line that signals a refusal decides and later ones are ignored. A request to
  // re-enter is known by the configured suffix, which is cut off; table limits are known by their
  // wording.
  std::string refusal;
  for (const std::string& line : screen_lines(take_screen(p))) {
    if (!refusal.empty()) break;
    if (!suffix.empty() && line.size() > suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0)
      refusal = line.substr(0, line.size() - suffix.size());
    else if (line.find("Insufficient space") != std::string::npos || line.find("Cannot increase") != std::string::npos ||
             line.find("Maximum number") != std::string::npos)
      refusal = line;
  }
  // Answers that stop too early may bring no complaint on the screen. An unchanged branch count
  // shows that nothing was added.
  if (refusal.empty() && p.branches.count == before->count) refusal = "the entry is not complete: give its nodes and values";
  if (!refusal.empty()) {
    p.branches = *before;
    p.state = state;
    return suite_text(refusal);
  }
  zenta::circuit_check(p, zenta::CheckEntry::full);
  cautions.clear();
  for (const std::string& line : screen_lines(take_screen(p)))
    if (line.rfind("Node of Solution set at", 0) != 0) cautions.push_back(suite_text(line));
  return "";
}

// Refreshes the description after edits. The cautions in `info` are left alone, as they come from
// the check and not from the state.
void describe_circuit(const Circuit& circuit, CircuitInfo& info) {
  const zenta::Program& p = *circuit.program;
  info.name = suite_text(zt::trim_right(p.state.circuit_name));
  info.remarks = suite_text(zt::trim_right(p.state.remarks));
  info.node_count = p.state.node_count;
  info.node_of_solution = p.state.node_of_solution;
  info.branches.clear();
  describe_branches(p, info);
}

std::string set_remarks(Circuit& circuit, std::string_view text) {
  // Longer text is refused rather than cut, since the state holds remarks padded to one fixed
  // width.
  if (text.size() > zt::kFieldWidth) return "remarks of at most " + std::to_string(zt::kFieldWidth) + " characters";
  circuit.program->state.remarks = zt::pad_right(text, zt::kFieldWidth);
  return "";
}

std::string set_name(Circuit& circuit, std::string_view text) {
  if (text.size() > 8) return "a circuit name of at most 8 characters";
  circuit.program->state.circuit_name = zt::pad_right(text, 8);
  return "";
}

std::string write_circuit(Circuit& circuit, const std::string& path) {
  zenta::Program& p = *circuit.program;
  std::array<std::string, zenta::kCircuitFileLines> lines;
  // The array has room for the largest circuit; only the first n lines are in use and get written.
  const int n = zenta::format_circuit_file(p.branches, p.state.time_stamp, p.state.remarks, lines);
  // Records end with carriage return and line feed, as wri writes them.
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(lines[static_cast<std::size_t>(i)] + "\r");
  const int status = zt::write_file_safely(path, out);
  if (status != 0) return "cannot write " + path + ": " + zt::error_cause(status);
  // Only after a successful write does the circuit take the file's name, cut to the 8 characters a
  // name may have: "lowpass_new.zci" gives "LOWPASS_".
  p.state.circuit_name = zt::pad_right(upper_stem(path).substr(0, 8), 8);
  return "";
}

std::string set_node(Circuit& circuit, int node) {
  zenta::Program& p = *circuit.program;
  if (node < 1 || node > p.state.node_count)
    return "node " + std::to_string(node) + " is not in the circuit: the node must be in range 1 to " +
           std::to_string(p.state.node_count);
  p.state.node_of_solution = node;
  // Results held for the former node no longer apply, so the circuit is marked as changed.
  p.state.circuit_changed = zenta::kChanged;
  return "";
}

std::string set_sweep(Circuit& circuit, std::string_view text) {
  zenta::Program& p = *circuit.program;
  std::string lower;
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The flag serves as the answer: it is lowered here, the routine raises it when it accepts the
  // limits, and a flag still down afterwards means a refusal. The screen text is dropped in favour
  // of one message for the command line.
  p.state.limits_changed = zenta::kUpToDate;
  if (lower == "dc") zenta::set_dc_point(p);
  else zenta::set_frequency_limits(p, zt::pad_right(text, zt::kFieldWidth));
  take_screen(p);
  if (p.state.limits_changed != zenta::kChanged) {
    return "--fre " + std::string(text) + ": ZENTA's fre refuses it: give MIN,MAX,STEP with 0 <= MIN < MAX, STEP > 0 in Hz or -N for N >= 3 points in equal "
           "ratios (MIN > 0), at most 200 points; or dc";
  }
  return "";
}

std::string set_reference(Circuit& circuit, double volts) {
  // The negated comparison also catches NaN. Zero must be kept out because fill_columns divides by
  // this voltage.
  if (!(volts > 0.0) || !std::isfinite(volts)) return "--ref: the zero-dB reference voltage must be positive";
  circuit.program->state.reference_voltage = volts;
  return "";
}

// Needs a sweep from set_sweep first. `out` is written only after a successful run; a failed one
// returns ZENTA's own screen text as the reason.
std::string solve(Circuit& circuit, Kind kind, Response& out) {
  zenta::Program& p = *circuit.program;
  // The number is passed straight through, so the values of Kind must stay equal to the program's
  // result kinds.
  p.limits.result_kind = static_cast<int>(kind);
  p.limits.output_form = 1;
  p.state.circuit_changed = zenta::kChanged;
  if (p.limits.point_count < 1) return "no sweep: give --fre MIN,MAX,STEP";
  if (!zenta::solution_run(p)) {
    std::string said = joined(screen_lines(take_screen(p)));
    return "ZENTA cannot solve this circuit: " + said;
  }
  take_screen(p);
  out = Response{};
  out.kind = kind;
  out.stored_kind = static_cast<int>(kind);
  out.circuit_name = suite_text(zt::trim_right(p.state.circuit_name));
  out.remarks = suite_text(zt::trim_right(p.state.remarks));
  out.node = p.state.node_of_solution;
  out.reference_voltage = p.state.reference_voltage;
  // The same sign rule as in a solution file: a negative step stands for equal ratios.
  out.logarithmic = p.limits.freq_step < 0.0;
  out.inaccurate_points = p.state.inaccurate_points;
  fill_columns(p, out);
  fill_table_rows(p, out);
  return "";
}

std::string time_response(Circuit& circuit, const std::string& wave_path, std::string_view time_text,
                          const std::array<TypedValue, 3>& limits, bool envelope, TimeSeries& out) {
  std::ifstream in(wave_path, std::ios::binary);
  if (!in) return cannot_open(wave_path);
  return time_response(circuit, in, wave_path, time_text, limits, envelope, out);
}

// Runs in three stages that build on one another: read the waveform, set the time limits, solve at
// the waveform's lines. Only then can the sums over those lines be formed for each time.
std::string time_response(Circuit& circuit, std::istream& wave, const std::string& wave_path, std::string_view time_text,
                          const std::array<TypedValue, 3>& limits, bool envelope, TimeSeries& out) {
  zenta::Program& p = *circuit.program;
  if (!zenta::read_waveform(p, wave, wave_path)) {
    std::string said = joined(screen_lines(take_screen(p)));
    return wave_path + ": " + said;
  }
  take_screen(p);
  // The same lowered-flag test as in set_sweep. The point count is zeroed too, so that one left by
  // an earlier call cannot pass for a valid interval.
  p.state.time_stale = zenta::kUpToDate;
  p.time_limits.point_count = 0;
  zenta::set_time_limits(p, zt::pad_right(time_text, zt::kFieldWidth));
  take_screen(p);
  if (p.state.time_stale != zenta::kChanged || p.time_limits.point_count < 1) {
    return "--tim " + std::string(time_text) + ": ZENTA's tim refuses it: give MIN,MAX,STEP in seconds with MIN <= MAX, "
           "STEP not 0, at most 802 points";
  }
  p.limits.result_kind = envelope ? 5 : 4;
  p.limits.output_form = 1;
  p.state.circuit_changed = zenta::kChanged;
  if (!zenta::solution_run(p)) return "ZENTA cannot solve this circuit at the waveform's lines: " + joined(screen_lines(take_screen(p)));
  // ZENTA's sums, one point at a time at start + i x step (a step of 0 puts the point at
  // the interval's minimum exactly), rather than at times accumulated step by step.
  out = TimeSeries{};
  // With a carrier frequency of 0 the series is not reported as an envelope, even when one was
  // asked for.
  out.envelope = envelope && p.waveform.carrier_freq != 0.0;
  // The whole interval is kept aside, because each pass overwrites the program's time limits with
  // an interval of one point.
  const zt::TimeInterval interval = p.time_limits;
  for (int i = 0; i < interval.point_count; ++i) {
    p.time_limits = interval;
    // Each time is worked out from the limits as typed: with a minimum of 0 and a step of 0.5 ms,
    // i = 3 gives 1.5 ms. No rounding error is carried from point to point.
    p.time_limits.minimum = interval_point(limits[0], limits[2], i);
    p.time_limits.step = 0.0;
    p.time_limits.point_count = 1;
    const bool finite = zenta::reconstruct_time_response(p);
    // Put back before the result is tested, so the program keeps the full interval on the error
    // return as well.
    p.time_limits = interval;
    if (!finite) return "the time response is not finite: " + joined(screen_lines(take_screen(p)));
    // With an interval of one point the result is in element 1, the first of the program's tables.
    out.time.push_back(p.time_response.time[1]);
    out.amplitude.push_back(p.time_response.amplitude[1]);
  }
  take_screen(p);
  return "";
}

Network network(const Circuit& circuit) {
  const zenta::Program& p = *circuit.program;
  // Two pi is taken from the program's configuration, so that the network is evaluated with the
  // same constant as ZENTA's own equations.
  return za::network_of(p.branches, p.state.node_count, p.config.constants[zcfg::kTwoPi]);
}

std::string sensitivities(const Circuit& circuit, Kind kind, const std::vector<double>& freq,
                          std::vector<za::Parameter>& parameters, std::vector<za::PointSensitivities>& points) {
  const zenta::Program& p = *circuit.program;
  za::SensitivityRun run;
  if (!za::prepare_run(run, p.branches, p.state.node_count, p.state.node_of_solution, kind == Kind::impedance,
                       p.config.constants[zcfg::kTwoPi], p.config.constants[zcfg::kDegreesPerRadian]))
    return "the circuit has no equations for its sensitivities";
  // The working tables are allocated once and shared by all frequencies. points[i] belongs to
  // freq[i], and an empty list gives parameters but no points.
  const auto tables = za::new_sensitivity_tables();
  points.assign(freq.size(), {});
  for (std::size_t i = 0; i < freq.size(); ++i) za::point_sensitivities(run, *tables, freq[i], points[i]);
  parameters = run.parameters;
  return "";
}

// The plan depends on the branches and the node count but not on frequency, so one plan serves
// many calls of equations. Make it again after a branch is added.
bool plan_equations(const Circuit& circuit, zenta::EquationPlan& plan) {
  const zenta::Program& p = *circuit.program;
  return zenta::plan_equations(p.branches, p.state.node_count, plan);
}

bool equations(const Circuit& circuit, const zenta::EquationPlan& plan, double f, Kind kind, zenta::NodeMatrix& rows) {
  const zenta::Program& p = *circuit.program;
  zenta::PointContext point;
  point.freq = f;
  // At dc the inverse is set to 0 instead of being divided out; at 1000 Hz it is 0.001.
  point.inverse_freq = f != 0.0 ? 1.0 / f : 0.0;
  point.result_kind = static_cast<int>(kind);
  point.node_of_solution = p.state.node_of_solution;
  return zenta::build_equations(plan, p.branches, point, rows);
}

// Solves one frequency without touching the sweep or the stored results. Although the circuit is
// const, the program's matrix and guard are used as work space, so two calls on one circuit must
// not run at the same time.
bool solve_point(const Circuit& circuit, double f, Kind kind, double& magnitude, double& phase) {
  zenta::Program& p = *circuit.program;
  zenta::PointContext point;
  point.freq = f;
  point.inverse_freq = f != 0.0 ? 1.0 / f : 0.0;
  point.result_kind = static_cast<int>(kind);
  point.node_of_solution = p.state.node_of_solution;
  const int n = p.state.node_count, s = p.state.node_of_solution;
  const double half_pi = p.config.constants[zcfg::kHalfPi];
  if (!zenta::build_equations(p.branches, n, point, p.matrix)) return false;
  // The equations are copied before they are solved, because check_point below needs them as they
  // were built, next to the matrix the solution has worked on.
  zenta::keep_equations(p.matrix, n, p.guard.kept[0]);
  if (!zenta::solve_point(p.matrix, n, s, f, half_pi, magnitude, phase)) return false;
  zenta::check_point(p.guard.kept[0], p.matrix, n, s, f, half_pi, p.guard, magnitude, phase);
  return true;
}

}  // namespace zp::suite
