// The ngspice netlist of a checked circuit: every branch as primitives or as its
// macromodel's equivalent circuit, the sweep as .ac cards and the node as .print ac.
#pragma once
#include <string>

#include "zentaplot/spice_circuit.h"

namespace zp {

struct NetlistRequest {
  std::string source_name;   // the circuit file's name, for the title and comments
  int node = 1;              // node of solution
  bool impedance = false;    // 1 A into the node instead of the circuit's sources
  SpiceSweep sweep;          // count 0: no analysis card
};

struct Netlist {
  std::string text;          // the whole file, lines ending in "\n"
  std::string warnings;      // one line each, for the screen
  int elements = 0;          // element cards written
};

// Builds the netlist. False with a message in `error` for a circuit it cannot express
// faithfully; nothing is then to be written.
bool build_netlist(const SpiceCircuit& circuit, const NetlistRequest& request, Netlist& netlist, std::string& error);

}  // namespace zp
