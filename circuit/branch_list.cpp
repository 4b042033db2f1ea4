// The branch list ("lis"): one line per slot, in the layout of its type or macromodel slot.
#include <cstdlib>
#include <string>

#include "circuit/branch_list.h"
#include "circuit/branch_types.h"
#include "circuit/listing.h"
#include "circuit/program.h"
#include "lib/fixed_format.h"

namespace zenta {

namespace {

// kNoUnit (99) is a marker, not an index, so it is tested before unit_names is read. Both paths
// fill three columns, because the fields after the unit depend on that width.
std::string unit_name(const Program& p, std::size_t index) {
  return index == kNoUnit ? "   " : zt::pad_right(p.config.unit_names[index], 3);
}

// "   " for a closed branch or a resolved closed link, "***" for everything else.
std::string marker(const BranchTable& t, int k) {
  // The sign of status tells closed from open, and the magnitude of a dependent source's status is
  // its controlling slot. In a table of 12 branches, 5 gives blanks, while -5, 0 and 13 give
  // stars.
  int status = t.slot[k].status;
  return status > 0 && status <= t.count ? "   " : "***";
}

// A code no entry makes is listed as a resistor would be.
const BranchTypeTraits& list_traits(int type) {
  const BranchTypeTraits* t = branch_traits(type);
  return t != nullptr ? *t : kBranchTypes[0];
}

std::string unit_of_value1(const Program& p, int type) { return unit_name(p, list_traits(type).value1_unit); }

// A quality factor shows "Q".
std::string unit_of_value2(const Program& p, int type) {
  // The LQ and CQ rows set no value2_unit, so without this test their second value would be
  // followed by blanks.
  const BranchTypeTraits& t = list_traits(type);
  return t.layout == ValueLayout::quality ? "Q  " : unit_name(p, t.value2_unit);
}

void eng(Program& p, double value, int style) { zt::write_eng_value(p.con, value, style, p.config.prefixes); }

// Builds one output line in pieces: out_open starts it, eng adds a value in place, and out_line
// ends it. Each layout branch must end in exactly one out_line.
void write_ordinary_line(Program& p, int k) {
  const BranchRecord& b = p.branches.slot[k];
  const std::string m = marker(p.branches, k);
  // Slices of the marker stand where the line would have blanks, so an open branch shows stars
  // between its columns without moving them.
  const std::string m1 = m.substr(0, 1), m2 = m.substr(0, 2);
  const int type = b.type_code;
  const ValueLayout layout = list_traits(type).layout;
  zt::out_open(p.con, m1 + zt::format_i(k, 3) + m2 + zt::pad_right(b.name, 8) + m2 + zt::format_i(b.plus_node, 3) +
                          " " + m1 + zt::format_i(b.minus_node, 3) + " " + m2);
  eng(p, b.value1, 5);
  if (layout == ValueLayout::two || layout == ValueLayout::quality) {
    zt::out_open(p.con, unit_of_value1(p, type) + " " + m2 + " ");
    eng(p, b.value2, 5);
    zt::out_line(p.con, unit_of_value2(p, type) + " " + m2);
  } else if (layout == ValueLayout::phasor && b.value2 != 0.0) {
    // A phasor with phase 0 fails this test and drops to the last branch, which prints the
    // amplitude alone.
    zt::out_line(p.con, unit_of_value1(p, type) + " " + m2 + " " + zt::format_f(b.value2, 7, 2) + " " +
                            unit_of_value2(p, type) + " " + m2);
  } else if (layout == ValueLayout::controlled) {
    // The sign is dropped because an open source still has its controller. A magnitude above the
    // count is a link not resolved or deleted, shown as 0 beside the stored control name.
    int link = std::abs(b.status);
    if (link > p.branches.count) link = 0;
    zt::out_line(p.con, unit_of_value1(p, type) + " " + m2 + " " + "Dep.Br.#" + zt::format_i(link, 3) + ", " +
                            zt::pad_right(b.control_name, 8));
  } else {
    zt::out_line(p.con, unit_of_value1(p, type) + " " + m2);
  }
}

// Slot `position` of the group that slot k belongs to; k itself when the group would leave
// the table (a damaged group must not read outside it).
const BranchRecord& group_slot(const Program& p, int k, int own_position, int position) {
  // k - own_position is the slot at position 0 of the group. For k = 12 at position 2, asking for
  // position 1 gives slot 11.
  int j = k - own_position + position;
  return j >= 1 && j <= kBranchSlots ? p.branches.slot[j] : p.branches.slot[k];
}

std::string connection_label(const Program& p, int kind, int position) {
  // Labels are stored four to a kind, counted from 1: kind 1 position 0 is label 1, and kind 4
  // position 3 is label 16. A position of 4 would run into the next kind's labels.
  int label = 4 * kind + position - 3;
  if (label < 1 || label > static_cast<int>(p.config.connection_labels.size())) return "    ";
  return zt::pad_right(p.config.connection_labels[static_cast<std::size_t>(label - 1)], 4);
}

void write_macromodel_line(Program& p, int k) {
  const BranchRecord& b = p.branches.slot[k];
  const zenta::CodeParts c = decompose_code(b.type_code);
  const int pos = c.position;
  const std::string m = marker(p.branches, k);
  const std::string m1 = m.substr(0, 1), m2 = m.substr(0, 2);
  const std::string lead = m1 + zt::format_i(k, 3) + m2 + zt::pad_right(b.name, 8);
  // Kind and position are joined into one switch key: code 1213 is kind 1, position 2, so the key
  // is 12.
  const int slot_kind = 10 * c.kind + pos;

  // The two short lines: the transistor's output admittance and the amplifier's last slot.
  if (slot_kind == 10 * kTransistor + 3) {
    zt::out_open(p.con, lead + m + zt::blanks(9) + " ");
    eng(p, b.value2, 5);
    zt::out_line(p.con, "mho Hoe");
    return;
  }
  // This slot must return before connection_label is called, since its position 4 has no label
  // among the kind's four.
  if (slot_kind == 10 * kAmplifier + 4) {
    zt::out_line(p.con, lead + m);
    return;
  }

  // Each line shows one terminal of the macromodel, but a slot stores the two ends of a branch.
  // Where plus_node is not the terminal wanted, the switch takes the slot's own minus node or a
  // node of another slot in the group.
  int node = b.plus_node;
  switch (slot_kind) {
    case 10 * kTransformer + 1: node = group_slot(p, k, pos, 3).plus_node; break;
    case 10 * kTransformer + 2: node = group_slot(p, k, pos, 0).minus_node; break;
    case 10 * kTransformer + 3: case 10 * kLine + 1: case 10 * kLine + 2:
    case 10 * kTransistor + 1: case 10 * kAmplifier + 3:
      node = b.minus_node;
      break;
    default: break;
  }
  zt::out_open(p.con, lead + m2 + zt::format_i(node, 3) + " " + m1 + connection_label(p, c.kind, pos) + "  ");

  // Every case must end the line opened above, so a new slot kind needs its own out_line.
  switch (slot_kind) {
    case 10 * kTransformer + 0: eng(p, b.value2, 5); zt::out_line(p.con, "Hy Primary"); break;
    case 10 * kTransformer + 1: eng(p, b.value2, 5); zt::out_line(p.con, "Hy Secondary"); break;
    case 10 * kTransformer + 2: zt::out_line(p.con, "  Coefficient of Coupling =" + zt::format_f(b.value2, 6, 3)); break;
    case 10 * kTransformer + 3: eng(p, b.value2, 4); zt::out_line(p.con, ": 1  Pri:Sec turns Ratio"); break;
    case 10 * kLine + 0:
      eng(p, b.value1, 5);
      zt::out_line(p.con, "Ohm Zo, " + zt::format_f(b.value2, 5, 3) + " vel. prop.");
      break;
    case 10 * kLine + 1: eng(p, b.value1, 5); zt::out_line(p.con, "Inch Length"); break;
    case 10 * kLine + 2: eng(p, b.value1, 5); zt::out_line(p.con, "db Atten. per 100 ft"); break;
    case 10 * kTransistor + 0: eng(p, b.value2, 5); zt::out_line(p.con, "    hfe"); break;
    case 10 * kTransistor + 1: eng(p, b.value2, 5); zt::out_line(p.con, "Hz  f-cutoff"); break;
    case 10 * kTransistor + 2: eng(p, b.value2, 5); zt::out_line(p.con, "Amp Ic"); break;
    case 10 * kAmplifier + 0: zt::out_line(p.con, zt::format_f(b.value2, 6, 1) + " db open-loop Gain"); break;
    case 10 * kAmplifier + 1: eng(p, b.value2, 5); zt::out_line(p.con, "Hz -3 db corner freq."); break;
    case 10 * kAmplifier + 2:
      // The amplifier's resistances are kept in value1 of the slots at positions 1 and 2, and each
      // is printed one line further down, where value2 of that earlier slot has already been
      // shown.
      eng(p, group_slot(p, k, pos, 1).value1, 5);
      zt::out_line(p.con, "Ohm  R-input  [each]");
      break;
    case 10 * kAmplifier + 3:
      eng(p, group_slot(p, k, pos, 2).value1, 5);
      zt::out_line(p.con, "Ohm  R-output");
      break;
    default:  // not a slot of any known group: show its first value only
      eng(p, b.value1, 5);
      zt::out_line(p.con, "");
      break;
  }
}

void write_branch_line(Program& p, int k) {
  zt::write_margin(p.con);
  // Macromodel codes start at 1003, so anything below 100 is a plain type number.
  if (p.branches.slot[k].type_code < 100) write_ordinary_line(p, k);
  else write_macromodel_line(p, k);
}

// The int parameter is unused but keeps the signature that write_paged_listing is given.
void write_list_page_top(Program& p, int) {
  zt::skip_printer_lines(p.con, p.state.top_margin);
  write_results_header(p);
  zt::skip_printer_lines(p.con, 2);
  zt::write_margin(p.con);
  // These headings are spaced by hand to fit the field widths in write_ordinary_line, so a change
  // to one needs the same change in the other.
  zt::out_line(p.con, " Br#  Descr.   +Node -Node " + zt::blanks(13) + "Values");
  zt::write_margin(p.con);
  zt::out_line(p.con, " ===  ========   ++   -- " + std::string("   =============") + "   =============");
}

}  // namespace

void command_list(Program& p) {
  write_paged_listing(p, p.branches.count, 1, write_list_page_top, write_branch_line);
}

}  // namespace zenta
