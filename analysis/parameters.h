// The numeric values of a circuit as the user entered them, one parameter each, and a
// branch table with some of them changed, stored exactly as entry stores those values.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "circuit/circuit_model.h"

namespace za {

// One value of one branch or macromodel, as typed at its entry line.
struct Parameter {
  int slot = 0;                // the branch's first slot
  std::string name;            // the branch's name without trailing blanks
  int value_index = 0;         // position of the value in the entry line, from 1 (a macromodel: across its two value lines)
  std::string_view parameter;  // readable name: R, C, L, Q, I, phase, gm, gain, Lp, n, k, Zo, velocity, length,
                               // attenuation, hfe, fc, Ic, hoe, gain_db, Rin, Rout
  double value = 0.0;          // as entered, in the unit of its prompt (phase in degrees)
  bool per_degree = false;     // a phase: sensitivities per degree rather than per ln p
};

// Every parameter of branches 1..table.count, in slot order, each branch's in value_index
// order. Nodes and links are no parameters; a damaged group (a slot away from its group's
// start, a group cut short) gives none.
std::vector<Parameter> list_parameters(const zenta::BranchTable& table);

// A new value for the parameter at (slot, value_index).
struct ParameterValue {
  int slot = 0;
  int value_index = 0;
  double value = 0.0;
};

enum class SetStatus : unsigned char {
  ok,
  no_such_parameter,  // (slot, value_index) names no parameter of the table
  refused,            // entry would refuse the value (a macromodel's 0, k outside 0.01..0.9991)
  not_convertible,    // the conversion into coefficients divides by it (a 0 resistance)
};

// Sets each value into `table` (a copy the caller owns) as entry stores it: an ordinary
// branch's value in place, a macromodel's group refilled from its typed values by entry's
// own arithmetic; then converts the changed slots as the circuit check does. Nodes, names,
// links and open or closed states stay. On a status other than ok the table may be part
// changed. `two_pi` and `degrees_per_radian` are constants 2 and 1 of the configuration.
SetStatus set_parameters(zenta::BranchTable& table, std::span<const ParameterValue> values, double two_pi,
                         double degrees_per_radian);

// Readable names of the values of an ordinary type (1 to 13) or a macromodel type (14 to
// 17), by value_index from 1; empty past the last.
std::span<const std::string_view> parameter_names(int type);

}  // namespace za
