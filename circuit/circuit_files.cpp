// Circuit and solution file layouts: I6,A8,I4,I3,2E15.7,I5 branch lines and 3E17.9 points.
#include "circuit/circuit_files.h"

#include <cmath>

#include "circuit/branch_types.h"
#include "circuit/codes.h"
#include "lib/fixed_format.h"
#include "lib/fixed_read.h"

namespace zenta {

namespace {

// Each width is the sum of the fields that the matching parse function reads in order: 84 columns
// for the circuit header, 56 for a branch line, 116 for the solution header and 51 for a point
// line. A changed field width has to change here, in the format function and in the parse function
// together.
constexpr std::size_t kCircuitHeaderWidth = 6 * 6 + 48;                 // 6(I6),A48
constexpr std::size_t kBranchLineWidth = 6 + 8 + 4 + 3 + 15 + 15 + 5;  // I6,A8,I4,I3,2E15.7,I5
constexpr std::size_t kSolutionHeaderWidth = 8 * 4 + 2 * 8 + 48 + 5 * 4;  // 8(I4),2(A8),A48,5(I4)
constexpr std::size_t kPointLineWidth = 3 * 17;                          // 3(E17.9)

// Seven decimals here and nine in e17 are fewer digits than a double holds, so a value that is
// written and read back can come back slightly rounded.
std::string e15(double v) { return zt::format_e(v, 15, 7); }
std::string e17(double v) { return zt::format_e(v, 17, 9); }

}  // namespace

int format_circuit_file(const BranchTable& table, const zt::TimeStamp& stamp, const std::string& remarks,
                        std::array<std::string, kCircuitFileLines>& lines) {
  // The stamp goes out as hour, minute, day, month, year, the order in which parse_circuit_file
  // takes it back.
  lines[0] = zt::format_i(table.count, 6) + zt::format_i(stamp.hour, 6) + zt::format_i(stamp.minute, 6) +
             zt::format_i(stamp.day, 6) + zt::format_i(stamp.month, 6) + zt::format_i(stamp.year, 6) +
             zt::pad_right(remarks, 48);
  for (int k = 1; k <= table.count; ++k) {
    const BranchRecord& b = table.slot[k];
    // Neither control_name nor the coefficient pairs are written; of a dependent source's link,
    // only the number in status reaches the file.
    lines[k] = zt::format_i(b.type_code, 6) + zt::format_a(b.name, 8) + zt::format_i(b.plus_node, 4) +
               zt::format_i(b.minus_node, 3) + e15(b.value1) + e15(b.value2) + zt::format_i(b.status, 5);
  }
  // The header plus one line per slot: five branches fill lines[0] to lines[5] and give 6. Entries
  // past that are not touched here, so the caller must stop at the returned number.
  return table.count + 1;
}

int parse_circuit_file(std::istream& in, CircuitFile& out) {
  // Everything is read into scratch and copied to out only after the last check, so an error
  // return leaves the caller's circuit as it was.
  CircuitFile scratch;
  zt::LineFields f;
  if (!zt::next_line(in, f, kCircuitHeaderWidth)) return 1;
  int count = f.integer(6);
  zt::TimeStamp& s = scratch.stamp;
  s.hour = f.integer(6);
  s.minute = f.integer(6);
  s.day = f.integer(6);
  s.month = f.integer(6);
  s.year = f.integer(6);
  scratch.remarks = f.text(48);
  // The count must be checked before the loop, because it bounds the index into the slots. An
  // empty circuit is refused, while month 0 is accepted.
  if (!f.ok || count < 1 || count > kBranchSlots || s.month < 0 || s.month > 12) return 1;
  BranchTable& t = scratch.table;
  t.count = count;
  for (int k = 1; k <= count; ++k) {
    if (!zt::next_line(in, f, kBranchLineWidth)) return k + 1;
    BranchRecord& b = t.slot[k];
    b.type_code = f.integer(6);
    b.name = f.text(8);
    b.plus_node = f.integer(4);
    b.minus_node = f.integer(3);
    b.value1 = f.real(15);
    b.value2 = f.real(15);
    b.status = f.integer(5);
    bool nodes_ok = b.plus_node >= 0 && b.plus_node <= kMaxNodes && b.minus_node >= 0 && b.minus_node <= kMaxNodes;
    if (!f.ok || !known_slot_code(b.type_code) || !nodes_ok) return k + 1;
    // A macromodel's slots follow each other from position 0, under one name.
    CodeParts parts = decompose_code(b.type_code);
    if (parts.kind != kOrdinary) {
      // Position 2 at k = 7 gives start = 5: slot 5 must have the same kind and name, and slot 6
      // must hold position 1. Testing start >= 1 first keeps the index inside the table. At
      // position 0, start is k itself and the other tests hold trivially.
      int start = k - parts.position;
      bool in_group = start >= 1 && decompose_code(t.slot[start].type_code).kind == parts.kind &&
                      (parts.position == 0 ||
                       decompose_code(t.slot[k - 1].type_code).position == parts.position - 1) &&
                      t.slot[start].name == b.name;
      if (!in_group) return k + 1;
    }
    // Catches a group cut off by the end of the table: a group of three whose last line holds
    // position 1 gives 2 < 3 and is refused.
    if (k == count && parts.position + 1 < group_size(parts.kind)) return k + 1;
    b.control_name.assign(8, ' ');
  }
  // Links of dependent sources point inside the table, or carry the two markers.
  for (int k = 1; k <= count; ++k) {
    BranchRecord& b = t.slot[k];
    // Slots with any other base are skipped, so their status is accepted unchecked.
    int base = decompose_code(b.type_code).base;
    if (base != kGms && base != kHfs) continue;
    // The sign is dropped because a negative status marks an open branch: 3 and -3 both link to
    // branch 3. The two markers are tested before the range, so they pass whatever their numbers
    // are.
    int link = std::abs(b.status);
    if (b.status == kLinkDeleted) b.control_name = "<none>  ";
    else if (b.status == kLinkByName) continue;
    else if (link < 1 || link > count) return k + 1;
  }
  // A branch line beyond the header's count would be lost on the next write.
  if (int extra = zt::first_extra_line(in, count + 1, kBranchLineWidth); extra != 0) return extra;
  out = scratch;
  return 0;
}

int format_solution_file(const SolutionFile& s, std::array<std::string, kSolutionFileLines>& lines) {
  lines[0] = zt::format_i(s.node_of_solution, 4) + zt::format_i(s.point_count, 4) +
             zt::format_i(s.coefficient_count, 4) + zt::format_i(s.circuit_changed, 4) +
             zt::format_i(s.waveform_changed, 4) + zt::format_i(s.limits_changed, 4) +
             zt::format_i(s.output_form, 4) + zt::format_i(s.result_kind, 4) + zt::format_a(s.solution_name, 8) +
             zt::format_a(s.circuit_name, 8) + zt::pad_right(s.remarks, 48) + zt::format_i(s.stamp.hour, 4) +
             zt::format_i(s.stamp.minute, 4) + zt::format_i(s.stamp.day, 4) + zt::format_i(s.stamp.month, 4) +
             zt::format_i(s.stamp.year, 4);
  lines[1] = e17(s.reference_voltage) + e17(s.phase_plot_min) + e17(s.phase_plot_max);
  lines[2] = e17(s.limit1) + e17(s.limit2) + e17(s.limit3);
  // Both counts go into the header, but only one sets the number of rows. The parser repeats this
  // choice from the result kind it reads, so the two must stay the same.
  int points = is_sweep_kind(s.result_kind) ? s.point_count : s.coefficient_count;
  for (int i = 1; i <= points; ++i)
    lines[2 + i] = e17(s.frequency[i]) + e17(s.results.result_mag[i]) + e17(s.results.result_phase[i]);
  // Three fixed lines come before the rows, and row i goes to lines[2 + i]: ten rows end at
  // lines[12] and give 13.
  return points + 3;
}

int parse_solution_file(std::istream& in, SolutionFile& out) {
  SolutionFile s;
  zt::LineFields f;
  if (!zt::next_line(in, f, kSolutionHeaderWidth)) return 1;
  s.node_of_solution = f.integer(4);
  s.point_count = f.integer(4);
  s.coefficient_count = f.integer(4);
  s.circuit_changed = f.integer(4);
  s.waveform_changed = f.integer(4);
  s.limits_changed = f.integer(4);
  s.output_form = f.integer(4);
  s.result_kind = f.integer(4);
  s.solution_name = f.text(8);
  s.circuit_name = f.text(8);
  s.remarks = f.text(48);
  s.stamp.hour = f.integer(4);
  s.stamp.minute = f.integer(4);
  s.stamp.day = f.integer(4);
  s.stamp.month = f.integer(4);
  s.stamp.year = f.integer(4);
  // Both counts are checked, even the one that this result kind does not use. Zero is allowed and
  // leaves a file of three lines.
  bool counts_ok = s.point_count >= 0 && s.point_count <= kMaxPoints && s.coefficient_count >= 0 &&
                   s.coefficient_count <= kMaxPoints;
  // These range tests rely on the numeric order of the result and form codes; a code added outside
  // the two ends would be refused.
  bool kinds_ok = s.result_kind >= kNoResult && s.result_kind <= kEnvelopeResponse && s.output_form >= kNoForm &&
                  s.output_form <= kPlot;
  // Node 0 is refused because it is the reference node. The upper limit is the general maximum, as
  // no branch table is at hand here to compare with.
  if (!f.ok || !counts_ok || !kinds_ok || s.node_of_solution < 1 || s.node_of_solution > kMaxNodes) return 1;
  if (!zt::next_line(in, f, kPointLineWidth)) return 2;
  s.reference_voltage = f.real(17);
  s.phase_plot_min = f.real(17);
  s.phase_plot_max = f.real(17);
  if (!f.ok || s.reference_voltage <= 0.0) return 2;
  if (!zt::next_line(in, f, kPointLineWidth)) return 3;
  s.limit1 = f.real(17);
  s.limit2 = f.real(17);
  s.limit3 = f.real(17);
  if (!f.ok) return 3;
  int points = is_sweep_kind(s.result_kind) ? s.point_count : s.coefficient_count;
  // The arrays are used from index 1, and row i stands on line i + 3 of the file.
  for (int i = 1; i <= points; ++i) {
    if (!zt::next_line(in, f, kPointLineWidth)) return i + 3;
    s.frequency[i] = f.real(17);
    s.results.result_mag[i] = f.real(17);
    s.results.result_phase[i] = f.real(17);
    if (!f.ok) return i + 3;
  }
  if (int extra = zt::first_extra_line(in, points + 3, kPointLineWidth); extra != 0) return extra;
  // The only write to out, reached after the check for extra lines.
  out = s;
  return 0;
}

}  // namespace zenta
