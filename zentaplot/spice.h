// SPICE netlists from circuit files: `zentaplot --spice FILE.ZCI`.
#pragma once
#include <iosfwd>
#include <optional>
#include <string>

namespace zp {

// What an invocation with --spice asks for, its options read by the command line.
struct SpiceRequest {
  std::string input;                 // FILE.ZCI
  std::string output;                // the netlist's path
  std::optional<std::string> sweep;  // the --fre text; none: no analysis card
  std::optional<int> node;           // none: the highest node, as the circuit program sets it
  bool impedance = false;            // a 1 A test current into the node
};

// Writes the netlist. Returns the exit status (0 written, 1 cannot write, 2 bad input);
// messages to err, summary to out.
int run_spice(const SpiceRequest& request, std::ostream& out, std::ostream& err);

}  // namespace zp
