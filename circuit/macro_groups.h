// A macromodel group's slots from the values typed at its two value lines, and those
// values again from its stored slots: what entry stores, for entry and for whatever must
// store a group with changed values exactly as entry would.
#pragma once
#include <array>
#include <string>

#include "circuit/circuit_model.h"

namespace zenta {

constexpr int kLargestGroup = 5;  // slots of the operational amplifier's group

// A macromodel as typed: where it goes, its name, its nodes and its two value lines.
struct GroupAnswers {
  int type = 0;                         // kTrf to kOpa
  int first_slot = 0;                   // j0: links point at slots of the same group
  std::string name;                     // 8 columns
  std::array<int, 4> nodes{};           // N1..N4 as the node prompt asks them
  std::array<double, 2> first_line{};   // a1, a2
  std::array<double, 2> second_line{};  // b1, b2
};

// Slots of a macromodel group from its answers into slots[0 ..]; returns the group's size.
// `two_pi` is constant 2 of the configuration.
int fill_group(const GroupAnswers& g, double two_pi, std::array<BranchRecord, kLargestGroup>& slots);

// The answers that gave the group whose first slot is j0, from its stored slots (the
// transformer's b2, always 1, included). False when slot j0 does not start a whole group.
bool group_answers(const BranchTable& table, int j0, GroupAnswers& g);

}  // namespace zenta
