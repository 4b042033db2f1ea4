// The circuit check: runs after every change of the branch table.
#include "circuit/circuit_check.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "circuit/argument_prompt.h"
#include "circuit/branch_types.h"
#include "circuit/codes.h"
#include "circuit/floating_nodes.h"
#include "circuit/program.h"
#include "lib/fixed_format.h"
#include "lib/time_stamp.h"

namespace zenta {

namespace {

// " Branch", I3, ", ", '"', then the name, its closing quote and the optional
// ", is dependent on" in a 28-column field.
std::string branch_field(const BranchTable& table, int k, bool dependent) {
  std::string text = zt::trim_right(table.slot[k].name) + "\"";
  if (dependent) text += ", is dependent on";
  return " Branch" + zt::format_i(k, 3) + ", \"" + zt::pad_right(text, 28);
}

// First line about branch k (caution word and phrase), second about branch d.
void message_pair(Program& p, std::string_view first_phrase, int k, bool dependent, std::string_view second_phrase,
                  int d) {
  zt::screen_text(p.con, zt::pad_right(p.config.caution_word, 8) + std::string(first_phrase) +
                             branch_field(p.branches, k, dependent));
  zt::screen_text(p.con, zt::blanks(8) + std::string(second_phrase) + branch_field(p.branches, d, false));
}

int highest_node(const BranchTable& table) {
  int highest = 0;
  for (int k = 1; k <= table.count; ++k) {
    highest = std::max(highest, table.slot[k].plus_node);
    highest = std::max(highest, table.slot[k].minus_node);
  }
  return highest;
}

void report_missing_nodes(Program& p) {
  const BranchTable& table = p.branches;
  const int node_count = p.state.node_count;
  for (int j = 1; j <= node_count; ++j) {
    bool used = false;
    for (int k = 1; k <= table.count && !used; ++k)
      used = table.slot[k].plus_node == j || table.slot[k].minus_node == j;
    if (!used)
      zt::screen_message(p.con, " " + zt::pad_right(p.config.caution_word, 8) + "... Node" + zt::format_i(j, 3) +
                                    " missing in..." + zt::format_i(node_count, 3) + "-node-maximum circuit");
  }
}

// Nodes that some branch uses but no element joins to node 0 (missing nodes have their
// own caution): their voltages are not determined, and a run for one of them fails.
void report_floating_nodes(Program& p) {
  const BranchTable& table = p.branches;
  const int node_count = p.state.node_count;
  FloatingNodes floating;
  find_floating_nodes(table, node_count, false, floating);
  for (int j = 1; j <= std::min(node_count, kMaxNodes); ++j) {
    if (!floating[j]) continue;
    bool used = false;
    for (int k = 1; k <= table.count && !used; ++k)
      used = table.slot[k].plus_node == j || table.slot[k].minus_node == j;
    if (used)
      zt::screen_message(p.con, " " + zt::pad_right(p.config.caution_word, 8) + "... Node" + zt::format_i(j, 3) +
                                    " has no path to reference Node 0");
  }
}

// A caution only: the source stays in the solution.
void check_equal_nodes(Program& p, int k, int d) {
  const BranchRecord& b = p.branches.slot[k];
  const BranchRecord& c = p.branches.slot[d];
  int same = 0;
  if (b.plus_node == c.plus_node || b.plus_node == c.minus_node) ++same;
  if (b.minus_node == c.plus_node || b.minus_node == c.minus_node) ++same;
  if (same == 2) {
    zt::screen_line(p.con, " ");
    message_pair(p, " Nodes of", k, false, " are the same as", d);
  }
}

void exclude_source(Program& p, std::string_view phrase, int k, int d) {
  message_pair(p, "", k, true, phrase, d);
  zt::screen_text(p.con, "    Branch" + zt::format_i(k, 3) + " remains in list but is NOT solved");
  zt::screen_line(p.con, " ");
  p.branches.slot[k].status = -d;
}

// Links of an ordinary dependent source. Returns false when the source is excluded by
// its controller and its values are not to be converted; sets `unresolved` when the
// controlling branch cannot be found.
bool check_link(Program& p, int k, bool& unresolved) {
  BranchTable& table = p.branches;
  BranchRecord& b = table.slot[k];
  int d = std::abs(b.status);
  if (d > table.count || d < 1) {
    if (b.status < 0) {
      zt::screen_message(p.con, " Error:  " + zt::pad_right(b.name, 8) + " branch" + zt::format_i(k, 4) +
                                    " has dependent branch at \"<none>\" due");
      zt::screen_text(p.con, " to DELeted dependent branch.  Use MODify to restore branch.");
      return true;
    }
    int n = find_branch(p, zt::pad_right(b.control_name, zt::kFieldWidth));
    if (n == kNoBranch) {
      // Kept as a typed link, so that a later check can still find its controller.
      b.status = kLinkByName;
      unresolved = true;
      return true;
    }
    b.status = n;
    d = n;
  }
  const BranchRecord& controller = table.slot[d];
  if (controller.status < 0) {
    exclude_source(p, " switched-open", k, d);
    return false;
  }
  const BranchTypeTraits* traits = branch_traits(controller.type_code);
  if (traits == nullptr || !traits->passive) {
    exclude_source(p, " non-passive", k, d);
    return false;
  }
  b.control_name = controller.name;
  check_equal_nodes(p, k, d);
  return true;
}

void convert_values(Program& p, int k) {
  BranchTable& table = p.branches;
  const BranchRecord& b = table.slot[k];
  CodeParts parts = decompose_code(b.type_code);
  bool both_zero = b.value1 == 0.0 && b.value2 == 0.0;
  bool converted = true;
  // A line's coefficients are written by its first slot for the whole group, so its
  // slots are always converted: a zero value must not leave another branch's pair there.
  if (!both_zero || parts.kind == kLine)
    converted = convert_branch_values(table, k, p.config.constants[zcfg::kTwoPi], p.config.constants[zcfg::kDegreesPerRadian]);
  else
    table.coef[k] = {};
  if (both_zero || !converted) message_pair(p, "", k, true, " Zero Values in", k);
}

void check_branches(Program& p) {
  BranchTable& table = p.branches;
  ProgramState& st = p.state;
  st.open_count = 0;
  for (int k = 1; k <= table.count; ++k) {
    BranchRecord& b = table.slot[k];
    bool convert = true;
    bool unresolved = false;
    if (is_dependent_type(b.type_code)) {
      convert = check_link(p, k, unresolved);
    } else {
      if (is_dependent_slot(b.type_code)) {
        int d = std::abs(b.status);
        if (d >= 1 && d <= table.count) check_equal_nodes(p, k, d);
      }
      b.control_name.assign(8, ' ');
    }
    if (convert) convert_values(p, k);
    else table.coef[k] = {};
    if (b.status < 0 || unresolved) ++st.open_count;
  }
}

}  // namespace

void circuit_check(Program& p, CheckEntry entry) {
  ProgramState& st = p.state;
  if (entry == CheckEntry::full) {
    st.node_count = highest_node(p.branches);
    if (st.edit_mode < kNodeOfSolution) st.node_of_solution = st.node_count;
    report_missing_nodes(p);
  }
  check_branches(p);
  if (st.edit_mode != kNodeOfSolution) report_floating_nodes(p);  // "nod" changes no branch
  st.circuit_changed = kChanged;
  if (st.edit_mode == kListEntry || st.edit_mode == kInsertDelete || st.edit_mode == kModifyBranch)
    zt::write_time_stamp(p.con, zt::StampMode::take, st.time_stamp, zt::kScreen);
  if (st.edit_mode < kModifyBranch) zt::screen_message(p.con, " Node of Solution set at" + zt::format_i(st.node_of_solution, 3));
}

}  // namespace zenta
