// The circuit as the equations see it, and each slot's point rule with its derivatives:
// with respect to frequency (the exact group delay) and with respect to the slot's own
// coefficients and those it reads (the sensitivities), the 0 Hz rules included.
#pragma once
#include <array>
#include <complex>
#include <vector>

#include "circuit/circuit_model.h"
#include "circuit/network.h"

namespace za {

using Complex = std::complex<double>;

// The solver's view of one slot of the branch table, as the circuit check left it.
struct SolverSlot {
  int kind = 0;             // 0 ordinary, 1 transformer, 2 line, 3 transistor, 4 amplifier
  int position = 0;         // slot within its group
  int base = 0;             // branch type whose rule applies
  int plus = 0, minus = 0;  // nodes
  int status = 0;           // > 0 closed; the controlling slot of a controlled source
  double coef1 = 0.0, coef2 = 0.0;
  bool takes_part = false;  // closed, and a controlled source's controller closed too
};

// The circuit as the equations see it: slots 1..count (index 0 unused).
struct Network {
  int node_count = 0;
  std::vector<SolverSlot> slot;
  double two_pi = 6.283185307179586;  // constant 2 of the configuration
};

// The network of a checked branch table.
Network network_of(const zenta::BranchTable& table, int node_count, double two_pi);

// The equations at f into `rows` (rows 1..n, columns 1..n node voltages and n + 1 the
// injected currents, as the suite's table holds them, with their pattern); `impedance`
// injects 1 A at `node` instead of the sources. `derivative` gives dA/df instead (no
// right-hand side). Returns false where the network has no finite equations, or no
// derivative (a rule in 1/f at 0 Hz). Only the entries of the last build's pattern are
// cleared: a table given to it again allocates and clears nothing more.
bool build_network_equations(const Network& net, double f, bool impedance, int node, bool derivative,
                             zenta::NodeMatrix& rows);

// How a slot enters the equations.
enum class Stamp : unsigned char {
  none,        // takes no part at this point
  passive,     // admittance y between plus and minus
  controlled,  // current y times its controller's voltage, from minus to plus
  source,      // current y injected into plus, taken from minus
};

// The derivative of a slot's value with respect to coefficient `which` (0: coef1, 1: coef2)
// of slot `slot`, and of its frequency derivative.
struct Partial {
  int slot = 0;
  int which = 0;
  Complex dy;   // d y / d coef
  Complex dyf;  // d (dy/df) / d coef
};

// A slot's value at a point and what it depends on: the partials, and y for its finiteness
// (dy/df itself is not formed: the sensitivities need only its partials). `has_df` false
// where dy/df is not defined (a rule in 1/f at 0 Hz).
struct SlotValue {
  Stamp stamp = Stamp::none;
  Complex y;
  bool has_df = true;
  int partial_count = 0;
  std::array<Partial, 6> partial;  // a current-controlled source on a line slot reads six
};

// Slot j's value at f with its derivatives, as build_network_equations stamps it. False
// where the value is not finite or not defined.
bool slot_value(const Network& net, int j, double f, bool impedance, SlotValue& v);

}  // namespace za
