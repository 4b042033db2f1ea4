// What the netlist writer needs from a circuit file and a sweep, read and checked by the
// circuit program's own code. The only place where --spice reaches into circuit/.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "circuit/branch_types.h"
#include "circuit/circuit_model.h"

namespace zp {

constexpr int kSpiceSlots = zenta::kBranchSlots;  // slots of the branch table
constexpr int kSpiceMaxPoints = 200;   // points of a sweep

// One slot after the circuit check, as the solver sees it.
struct SpiceSlot {
  int code = 0;
  int kind = 0;          // 0 ordinary, 1-4 macromodel
  int position = 0;      // within its group, from 0
  int base = 0;          // the type whose rule the solver applies
  const zenta::BranchTypeTraits* row = nullptr;  // its type's row, a macromodel's for its slots; null: no type
  std::string name;      // without trailing blanks
  int plus = 0;
  int minus = 0;
  double value1 = 0.0;
  double value2 = 0.0;
  double coef1 = 0.0;    // the solver's coefficient pair (2 pi applied)
  double coef2 = 0.0;
  int status = 0;        // after the check: > 0 closed, controlling slot of a dependent one
  bool takes_part = false;  // closed, and a dependent one's controller closed too
  bool convertible = true;  // the stored values divide by nothing that is zero
};

struct SpiceCircuit {
  std::array<SpiceSlot, kSpiceSlots + 1> slot;  // 1 to count
  int count = 0;
  int node_count = 0;
  std::string remarks;    // without trailing blanks
  std::array<bool, zenta::kMaxNodes + 1> floating{};          // nodes the equations leave open
  std::array<bool, zenta::kMaxNodes + 1> floating_at_zero{};  // the same at 0 Hz
  double two_pi = 6.283185307179586;
};

// The frequency points of a run, formed as the circuit program forms them.
struct SpiceSweep {
  double freq_min = 0.0;
  double freq_max = 0.0;
  double freq_step = 0.0;  // > 0 equal step, < 0 minus the ratio, 0 the 0 Hz point
  int count = 0;           // 0: no points (the program's start-up limits)
  std::array<double, kSpiceMaxPoints + 1> freq{};  // from 1
};

// Reads and checks a circuit file. False with a message in `error` when it cannot be
// opened or does not hold a circuit.
bool load_spice_circuit(const std::string& path, SpiceCircuit& circuit, std::string& error);

// The sweep of "fre min,max,delta", checked as the program checks it. False with a message.
bool read_spice_sweep(std::string_view text, SpiceSweep& sweep, std::string& error);

}  // namespace zp
