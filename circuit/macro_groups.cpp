// A macromodel group's slots from its typed values, and those values from its slots.
#include "circuit/macro_groups.h"

#include <cmath>

#include "circuit/branch_types.h"

namespace zenta {

namespace {

constexpr double kThermalVoltage = 0.027;  // volts: hie = hfe * 0.027 / Ic
constexpr std::size_t kNameWidth = 8;

}  // namespace

// g.type must be a macromodel type, because its traits are used without a null test. Only the
// first group_size(kind) slots are written; the rest of the array keeps its contents. Values used
// as divisors, such as turns, ic, fc, hoe and rout, must not be 0.
int fill_group(const GroupAnswers& g, double two_pi, std::array<BranchRecord, kLargestGroup>& slots) {
  const int kind = branch_traits(g.type)->group_kind;
  const int j0 = g.first_slot;
  const std::array<int, 4>& n = g.nodes;
  const double a1 = g.first_line[0], a2 = g.first_line[1], b1 = g.second_line[0], b2 = g.second_line[1];
  // The last argument is 1 for a slot that stands by itself and the table number of the
  // controlling slot for a linked one. With j0 = 5, the transformer's slots 7 and 8 link to 6 and
  // 5.
  auto set = [&](int position, int plus, int minus, double value1, double value2, int status) {
    BranchRecord& s = slots[static_cast<std::size_t>(position)];
    s.type_code = group_slot_code(kind, position);
    s.name = g.name;
    s.plus_node = plus;
    s.minus_node = minus;
    s.value1 = value1;
    s.value2 = value2;
    s.control_name.assign(kNameWidth, ' ');
    s.status = status;
  };
  switch (kind) {
    case kTransformer: {
      const double lp = a1, turns = a2, k = b1;
      // With lp = 1, turns = 2 and k = 0.5 the leakage is 0.75. The other winding gets 0.75 / 4 =
      // 0.1875 and 1 / 4 = 0.25, and the links become 0.25 and 1. b2 is not used.
      const double leakage = (1.0 - k * k) * lp;
      set(0, n[0], n[1], leakage, lp, 1);
      set(1, n[3], n[2], leakage / (turns * turns), lp / (turns * turns), 1);
      set(2, n[0], n[1], k / turns, k, j0 + 1);
      set(3, n[3], n[2], k * turns, turns, j0);
      break;
    }
    case kLine:
      set(0, n[0], n[2], a1, a2, 1);
      set(1, n[0], n[1], b1, 0.0, 1);
      set(2, n[1], n[2], b2, 0.0, 1);
      break;
    case kTransistor: {
      const double hfe = a1, fc = a2, ic = b1, hoe = b2;
      // For hfe = 100 and ic = 0.001 this gives 2700 ohms. The capacitance below is chosen so that
      // its reactance at fc equals hie. Each value2 keeps a typed number as it was, which is where
      // group_answers finds it.
      const double hie = hfe * kThermalVoltage / ic;
      set(0, n[0], n[1], hie, hfe, 1);
      set(1, n[0], n[1], 1.0 / (two_pi * fc * hie), fc, 1);
      set(2, n[2], n[1], -hfe, ic, j0);
      set(3, n[2], n[1], 1.0 / hoe, hoe, 1);
      break;
    }
    default: {  // operational amplifier
      const double gain_db = a1, fc = a2, rin = b1, rout = b2;
      // Decibels become a plain ratio, then a transconductance into rout: 100 dB and 100 ohms give
      // 100000 / 100 = 1000. Two sources of opposite sign, linked to the two input slots, make the
      // output follow the difference of the inputs.
      const double gm = std::pow(10.0, gain_db / 20.0) / rout;
      set(0, n[0], n[3], rin, gain_db, 1);
      set(1, n[1], n[3], rin, fc, 1);
      set(2, n[2], n[3], rout, 0.0, 1);
      set(3, n[2], n[3], gm, -1.0 / fc, j0);
      set(4, n[2], n[3], -gm, 1.0 / fc, j0 + 1);
      break;
    }
  }
  return group_size(kind);
}

// The inverse of fill_group, so a change to where one stores a value must be made in both. Every
// refusal comes before g is written, so g is unchanged on false.
bool group_answers(const BranchTable& table, int j0, GroupAnswers& g) {
  if (j0 < 1 || j0 > table.count) return false;
  const CodeParts parts = decompose_code(table.slot[j0].type_code);
  if (parts.kind == kOrdinary || parts.position != 0) return false;
  const int size = group_size(parts.kind);
  // Must precede the loop, which reads the whole group: with 10 slots in use, a group of 5
  // starting at slot 7 would need slot 11.
  if (j0 + size - 1 > table.count) return false;
  // Each slot must carry the code for its own position, so a group with one slot replaced is not
  // taken for a whole one.
  for (int pos = 0; pos < size; ++pos)
    if (table.slot[j0 + pos].type_code != group_slot_code(parts.kind, pos)) return false;
  const BranchTypeTraits* row = code_traits(table.slot[j0].type_code);
  if (row == nullptr) return false;
  auto s = [&](int pos) -> const BranchRecord& { return table.slot[j0 + pos]; };
  g = GroupAnswers{};
  g.type = row->type;
  g.first_slot = j0;
  g.name = s(0).name;
  // Where fill_group put each answer, read back from there.
  switch (parts.kind) {
    case kTransformer:
      // Slot 1 was stored with N4 as plus and N3 as minus, hence the swapped order here. The turns
      // ratio is read from value2 of slot 3 and not worked out from the inductances, so no
      // rounding creeps in.
      g.nodes = {s(0).plus_node, s(0).minus_node, s(1).minus_node, s(1).plus_node};
      g.first_line = {s(0).value2, s(3).value2};
      g.second_line = {s(2).value2, 1.0};
      break;
    case kLine:
      g.nodes = {s(0).plus_node, s(1).minus_node, s(0).minus_node, 0};
      g.first_line = {s(0).value1, s(0).value2};
      g.second_line = {s(1).value1, s(2).value1};
      break;
    case kTransistor:
      g.nodes = {s(0).plus_node, s(0).minus_node, s(2).plus_node, 0};
      g.first_line = {s(0).value2, s(1).value2};
      g.second_line = {s(2).value2, s(3).value2};
      break;
    default:
      g.nodes = {s(0).plus_node, s(1).plus_node, s(2).plus_node, s(0).minus_node};
      g.first_line = {s(0).value2, s(1).value2};
      g.second_line = {s(0).value1, s(2).value1};
      break;
  }
  return true;
}

}  // namespace zenta
