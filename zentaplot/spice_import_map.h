// The subset of SPICE that a circuit file holds losslessly, and the mapping of a read
// netlist into the circuit program's branch table: nodes numbered, branches named as ZENTA
// reads their types, controlled sources linked, the rest refused with its line.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "circuit/circuit_model.h"
#include "zentaplot/spice_import_read.h"

namespace zp::spice_in {

struct NodeRow {
  std::string spice;   // the SPICE node ("0", "OUT", "X1.MID")
  int number = 0;      // the circuit's node
};

struct BranchRow {
  std::string spice;   // the SPICE element(s) it came from
  std::string suite;   // the branch's name in the circuit
  int slot = 0;        // its first slot
  std::string type;    // its type, as zentaplot names it
};

struct Imported {
  std::unique_ptr<zenta::BranchTable> table = std::make_unique<zenta::BranchTable>();  // count and slots; no coefficients
  std::string remarks;              // up to 48 bytes
  int node_count = 0;
  std::vector<NodeRow> nodes;       // in number order, 0 first
  std::vector<BranchRow> branches;  // in slot order
  std::string fre;                  // "fre MIN,MAX,STEP" to type, "" without .ac
  std::string fre_note;             // how the points compare with SPICE's
  int output_node = 0;              // from .print ac V(node), 0 without one
  bool own_netlist = false;         // written by zentaplot --spice, read by its branch lines
  std::vector<std::string> warnings;
};

// Maps the deck. False with "FILE:LINE: reason" in `error`.
bool map_deck(const Deck& deck, Imported& out, std::string& error);

}  // namespace zp::spice_in
