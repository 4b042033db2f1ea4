// Branch entry and editing: list entry, the branch dialogue of every type, insert, delete,
// modify, open and close, and the circuit's small settings (remark, name, node, reference).
#include "circuit/branch_entry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "circuit/argument_prompt.h"
#include "circuit/branch_types.h"
#include "circuit/circuit_check.h"
#include "circuit/codes.h"
#include "circuit/macro_groups.h"
#include "circuit/program.h"
#include "lib/fixed_format.h"

namespace zenta {

namespace {

constexpr double kLeastCoupling = 0.01;    // the transformer's k lies strictly between these
constexpr double kMostCoupling = 0.9991;
constexpr std::size_t kNameWidth = 8;

constexpr std::string_view kZeroValues = "  Caution:  One or both values zero";
constexpr std::string_view kNodeRange = " Node numbers must be within 0 to 40";
constexpr std::string_view kDisregarded = "  Command disregarded";

enum class Step { done, back, end, refused, input_ended };

// A branch or macromodel group being entered; it reaches the table only when complete.
struct Entry {
  std::array<BranchRecord, kLargestGroup> slot;
  int size = 1;
};

using Fields = std::array<std::string, 5>;

using zt::is_blank;

// Reads one answer and splits it into the five field buffers. False at end of input.
bool read_fields(Program& p, std::size_t width) {
  std::string line;
  if (!zt::read_line(p.con, line, width)) return false;
  p.buffers.input = zt::pad_right(line, zt::kInputLineWidth);
  zt::split_fields(p.buffers);
  return true;
}

void refuse(Program& p, std::string_view message) {
  zt::screen_message(p.con, std::string(message) + p.con.reenter_suffix);
}

// Configuration prompts carry their own carriage control.
void write_value_prompt(Program& p, int number) {
  zt::screen_open(p.con, zt::trim_right(p.state.value_prompts[number - 1]));
}

int read_node(Program& p, std::string_view text) { return zt::read_integer_field(text, p.config.prefixes); }

bool node_in_range(int node) { return node >= 0 && node <= kMaxNodes; }

int group_start(const BranchTable& table, int k) {
  int start = k - decompose_code(table.slot[k].type_code).position;
  return start >= 1 ? start : k;
}

int group_slots(const BranchTable& table, int k) { return group_size(decompose_code(table.slot[k].type_code).kind); }

int entry_size(int type) {
  const BranchTypeTraits* t = branch_traits(type);
  return t != nullptr ? group_size(t->group_kind) : 1;
}

// Plus and minus node of an ordinary branch: from the type line, or asked for. The
// equal-node test is not made for an inserted branch.
Step ordinary_nodes(Program& p, int position, bool inserting, const Fields& type_line, BranchRecord& b) {
  std::string plus = type_line[1];
  std::string minus = type_line[2];
  bool ask = is_blank(plus) || is_blank(minus);
  for (;;) {
    if (ask) {
      zt::screen_line(p.con, " ");
      zt::screen_open(p.con, "  Branch" + zt::format_i(position, 3) + " Type \"" + zt::trim_right(b.name) +
                                 "\" Plus-node, Minus-node: ");
      if (!read_fields(p, zt::kInputLineWidth)) return Step::input_ended;
      plus = p.buffers.field[0];
      minus = p.buffers.field[1];
    }
    ask = true;
    b.plus_node = read_node(p, plus);
    b.minus_node = read_node(p, minus);
    if (!node_in_range(b.plus_node) || !node_in_range(b.minus_node)) {
      refuse(p, kNodeRange);
    } else if (!inserting && b.plus_node == b.minus_node) {
      refuse(p, " Entered Nodes may not be equal");
    } else {
      return Step::done;
    }
  }
}

// The two values of an ordinary branch, from fields 4 and 5 of the type line when it has
// them (`type_line` null: always asked). A dependent source takes its controlling
// branch from the second field, to be resolved by the circuit check.
Step ordinary_values(Program& p, int type, const Fields* type_line, BranchRecord& b) {
  const bool dependent = is_dependent_type(type);
  bool from_line = type_line != nullptr && !is_blank((*type_line)[3]);
  for (;;) {
    std::string first, second;
    if (from_line) {
      first = (*type_line)[3];
      second = (*type_line)[4];
      from_line = false;
    } else {
      write_value_prompt(p, branch_traits(type)->prompt);
      if (!read_fields(p, zt::kFieldWidth)) return Step::input_ended;
      first = p.buffers.field[0];
      second = p.buffers.field[1];
    }
    double value1 = zt::read_value(first, p.config.prefixes);
    double number2 = zt::read_value(second, p.config.prefixes);
    if (dependent && is_blank(second)) {
      refuse(p, " No dependent branch entry");
      continue;
    }
    if ((value1 == 0.0 && number2 == 0.0) || divides_by_zero(type, value1, number2)) {
      refuse(p, kZeroValues);
      continue;
    }
    b.value1 = value1;
    if (dependent) {
      b.value2 = 0.0;
      b.status = kLinkByName;
      b.control_name = zt::pad_right(second.substr(0, kNameWidth), kNameWidth);
    } else {
      b.value2 = number2;
    }
    return Step::done;
  }
}

// The four nodes of a macromodel; the line and the transistor use only three.
Step macro_nodes(Program& p, int type, const Fields& type_line, std::array<int, 4>& nodes) {
  const int used = branch_traits(type)->nodes;
  bool from_line = !is_blank(type_line[1]) && !is_blank(type_line[2]);
  for (;;) {
    std::array<std::string, 4> text;
    if (from_line) {
      for (int i = 0; i < 4; ++i) text[i] = type_line[i + 1];
      from_line = false;
    } else {
      write_value_prompt(p, branch_traits(type)->prompt);
      if (!read_fields(p, zt::kInputLineWidth)) return Step::input_ended;
      for (int i = 0; i < 4; ++i) text[i] = p.buffers.field[i];
    }
    bool in_range = true;
    for (int i = 0; i < 4; ++i) {
      nodes[i] = read_node(p, text[i]);
      if (i < used && !node_in_range(nodes[i])) in_range = false;
    }
    if (in_range) return Step::done;
    refuse(p, kNodeRange);
  }
}

// One value line of a macromodel: two nonzero values (the third is not used). For the
// transformer's second line the second value is always 1 and the first is k.
Step macro_values(Program& p, int prompt, bool coupling, double& first, double& second) {
  for (;;) {
    write_value_prompt(p, prompt);
    std::string line;
    if (!zt::read_line(p.con, line, zt::kFieldWidth)) return Step::input_ended;
    double unused = 0.0;
    zt::read_three_values(line, p.config.prefixes, p.buffers, first, second, unused);
    if (coupling) second = 1.0;
    if (first == 0.0 || second == 0.0) {
      refuse(p, kZeroValues);
    } else if (coupling && !(first > kLeastCoupling && first < kMostCoupling)) {
      refuse(p, "  Coefficient of Coupling must be within 0.01 and 0.999");
    } else {
      return Step::done;
    }
  }
}

// Asks for the branch at `position` until an entry is complete, BAK or END is typed, or
// (insert) the circuit has no room for the new entry.
Step branch_dialogue(Program& p, int position, bool inserting, Entry& e) {
  for (;;) {
    zt::screen_line(p.con, " ");
    zt::screen_open(p.con, "  Branch" + zt::format_i(position, 3) + " Type, Plus-node, Minus-node: ");
    if (!read_fields(p, zt::kInputLineWidth)) return Step::input_ended;
    const Fields type_line = p.buffers.field;
    const std::string name = zt::folded_name(type_line[0], kNameWidth);
    const int type = recognise_type(p.config, name);
    if (type == 0) {
      refuse(p, " Branch type unrecognized");
      continue;
    }
    const EntryRole role = type_row(type)->role;
    if (role == EntryRole::back) return Step::back;
    if (role == EntryRole::end) return Step::end;
    const int size = entry_size(type);
    if (inserting && p.branches.count + size > kMaxBranches) {
      zt::screen_message(p.con, " Insufficient space for an Insert");
      zt::screen_text(p.con, kDisregarded);
      return Step::refused;
    }
    if (!inserting && position + size - 1 > kBranchSlots) {
      zt::screen_message(p.con, " Insufficient space for an Insert");
      continue;
    }
    e = Entry{};
    if (is_ordinary_type(type)) {
      BranchRecord& b = e.slot[0];
      b.type_code = type;
      b.name = name;
      b.status = 1;
      Step step = ordinary_nodes(p, position, inserting, type_line, b);
      if (step != Step::done) return step;
      return ordinary_values(p, type, &type_line, b);
    }
    GroupAnswers g{type, position, name, {}, {}, {}};
    if (macro_nodes(p, type, type_line, g.nodes) != Step::done) return Step::input_ended;
    const int value_prompt = branch_traits(type)->value_line_prompt;
    if (macro_values(p, value_prompt, false, g.first_line[0], g.first_line[1]) != Step::done) return Step::input_ended;
    if (macro_values(p, value_prompt + 1, type == kTrf, g.second_line[0], g.second_line[1]) != Step::done)
      return Step::input_ended;
    e.size = fill_group(g, p.config.constants[zcfg::kTwoPi], e.slot);
    return Step::done;
  }
}

// The editing commands of an existing circuit refuse to run without one.
bool circuit_described(Program& p) {
  if (p.state.node_count > 0) return true;
  zt::screen_text(p.con, "  No circuit described");
  return false;
}

// BAK goes back one branch: a whole macromodel group, so that no group is left half
// overwritten.
int previous_branch(const BranchTable& table, int position) {
  if (position <= 1) return 1;
  return group_start(table, position - 1);
}

// `replaced`: the count of the circuit that "new" replaces (its slots stay until the first
// new branch is complete), or -1.
void list_entry(Program& p, int position, int replaced) {
  BranchTable& table = p.branches;
  p.state.edit_mode = kListEntry;
  int k = position;
  int filled = position - 1;  // the last slot that holds a complete branch
  bool changed = false;
  while (k <= kBranchSlots) {
    Entry e;
    Step step = branch_dialogue(p, k, false, e);
    if (step == Step::input_ended && !p.con.interrupted) {
      table.count = k - 1;
      return;
    }
    if (step == Step::input_ended) {
      // Ctrl-C: the branches completed so far stay, the one being entered is dropped;
      // with none completed, "new" leaves the old circuit.
      table.count = !changed && replaced >= 0 ? replaced : filled;
      if (!changed) return;
      zt::screen_message(p.con, " List entry ended, Number of Branches =" + zt::format_i(table.count, 3));
      circuit_check(p, CheckEntry::full);
      return;
    }
    if (step == Step::back) {
      k = previous_branch(table, k);
      continue;
    }
    if (step == Step::end) break;
    for (int i = 0; i < e.size; ++i) table.slot[k + i] = e.slot[i];
    filled = std::max(filled, k + e.size - 1);
    changed = true;
    k += e.size;
    // The count includes the position being asked.
    if (table.count < k && k <= kBranchSlots) table.count = k;
  }
  table.count = k - 1;
  zt::screen_message(p.con, " List entry ended, Number of Branches =" + zt::format_i(table.count, 3));
  circuit_check(p, CheckEntry::full);
}

// Adds `shift` to the magnitude of every link to slot `from` or above, keeping its sign.
// Markers above the slot numbers (typed or deleted links) are not slot numbers.
void shift_links(BranchTable& table, int from, int shift) {
  for (int i = 1; i <= table.count; ++i) {
    BranchRecord& b = table.slot[i];
    int d = std::abs(b.status);
    if (is_dependent_slot(b.type_code) && d >= from && d <= kBranchSlots) b.status += b.status > 0 ? shift : -shift;
  }
}

}  // namespace

int recognise_type(const zcfg::Configuration& config, std::string_view name) {
  const std::string key = zt::pad_right(name, 3);
  auto matches = [&key](const std::string& code, std::size_t width) {
    const std::string field = zt::pad_right(code, width);
    return !is_no_code(field) && field == key.substr(0, width);
  };
  for (int t = static_cast<int>(config.code3.size()); t >= kRes; --t) {
    const std::size_t i = static_cast<std::size_t>(t - 1);
    if (matches(config.code3[i], 3) || matches(config.code2[i], 2) || matches(config.code1[i], 1)) return t;
  }
  return 0;
}

void command_new(Program& p) {
  const int replaced = p.branches.count;
  p.branches.count = 0;
  list_entry(p, 1, replaced);
}

void command_add(Program& p) {
  const int count = p.branches.count;
  if (count + 1 > kMaxBranches) {
    zt::screen_message(p.con, " Cannot increase this circuit of " + zt::format_i(count, 3) + " branches.");
    zt::screen_message(p.con, " Maximum number of branches allowed is 200");
    return;
  }
  list_entry(p, count + 1, -1);
}

void command_modify(Program& p) {
  if (!circuit_described(p)) return;
  int k = prompt_argument(p);
  if (k == kNoBranch) return;
  BranchRecord& b = p.branches.slot[k];
  if (!is_ordinary_type(b.type_code)) {
    zt::screen_message(p.con, " Cannot MODify a Macromodel, DELete it, then INSert new Macromodel");
    zt::screen_text(p.con, kDisregarded);
    return;
  }
  p.state.edit_mode = kModifyBranch;
  BranchRecord changed = b;
  if (ordinary_values(p, b.type_code, nullptr, changed) != Step::done) return;
  b = changed;
  circuit_check(p, CheckEntry::full);
}

void command_insert(Program& p) {
  if (!circuit_described(p)) return;
  int k = prompt_argument(p);
  if (k == kNoBranch) return;
  BranchTable& table = p.branches;
  const int j0 = group_start(table, k);
  p.state.edit_mode = kInsertDelete;
  Entry e;
  Step step = branch_dialogue(p, j0, true, e);
  if (step == Step::back || step == Step::end) zt::screen_text(p.con, kDisregarded);
  if (step != Step::done) return;
  for (int i = table.count; i >= j0; --i) table.slot[i + e.size] = table.slot[i];
  table.count += e.size;
  shift_links(table, j0, e.size);
  for (int i = 0; i < e.size; ++i) table.slot[j0 + i] = e.slot[i];
  circuit_check(p, CheckEntry::full);
}

void command_delete(Program& p) {
  if (!circuit_described(p)) return;
  int k = prompt_argument(p);
  if (k == kNoBranch) return;
  BranchTable& table = p.branches;
  const int j0 = group_start(table, k);
  const int size = group_slots(table, k);
  p.state.edit_mode = kInsertDelete;
  if (table.count <= 1) {
    zt::screen_text(p.con, kDisregarded);
    return;
  }
  for (int i = j0; i + size <= table.count; ++i) table.slot[i] = table.slot[i + size];
  table.count -= size;
  for (int i = 1; i <= table.count; ++i) {
    BranchRecord& b = table.slot[i];
    int d = std::abs(b.status);
    // A link into any slot of the deleted group loses its controller.
    if (is_dependent_slot(b.type_code) && d >= j0 && d < j0 + size) {
      b.status = kLinkDeleted;
      b.control_name = zt::pad_right("<none>", kNameWidth);
    }
  }
  shift_links(table, j0 + size, -size);
  circuit_check(p, CheckEntry::full);
}

namespace {

void open_close(Program& p, bool open) {
  int k = prompt_argument(p);
  if (k == kNoBranch) return;
  BranchTable& table = p.branches;
  const int j0 = group_start(table, k);
  const int size = group_slots(table, k);
  p.state.edit_mode = kOpenClose;
  for (int i = j0; i < j0 + size; ++i) {
    int& status = table.slot[i].status;
    int magnitude = std::abs(status);
    if (open) status = -magnitude;
    else if (magnitude <= kBranchSlots + 1) status = magnitude;  // unresolved and deleted links stay
  }
  circuit_check(p, CheckEntry::from_links);
}

}  // namespace

void command_open(Program& p) {
  if (circuit_described(p)) open_close(p, true);
}

void command_close(Program& p) {
  if (circuit_described(p)) open_close(p, false);
}

void command_remark(Program& p) {
  if (prompt_argument(p) == 0) p.state.remarks = zt::pad_right(p.buffers.field[1], zt::kFieldWidth);
}

void command_name(Program& p) {
  if (prompt_argument(p) == 0) p.state.circuit_name = zt::pad_right(p.buffers.field[1].substr(0, kNameWidth), kNameWidth);
}

void command_node(Program& p) {
  if (!circuit_described(p) || prompt_argument(p) == kNoBranch) return;
  ProgramState& st = p.state;
  int n = zt::read_integer_field(p.buffers.field[1], p.config.prefixes);
  if (n < 1 || n > st.node_count) {
    zt::screen_message(p.con, " Node Number must be in range 1 to" + zt::format_i(st.node_count, 3) +
                                  p.con.reenter_suffix);
    return;
  }
  st.node_of_solution = n;
  st.circuit_changed = kChanged;
  st.edit_mode = kNodeOfSolution;
  circuit_check(p, CheckEntry::from_links);
}

void command_reference(Program& p) {
  if (prompt_argument(p) == kNoBranch) return;
  for (;;) {
    double voltage = zt::read_value(p.buffers.field[1], p.config.prefixes);
    // Stored only once positive: the dB results divide by it.
    if (voltage > 0.0) {
      p.state.reference_voltage = voltage;
      return;
    }
    zt::screen_text(p.con, " Zero reference voltage unacceptible" + p.con.reenter_suffix);
    if (!ask_argument(p, " Zero-db Reference Voltage: ")) return;
  }
}

}  // namespace zenta
