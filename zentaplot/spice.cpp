// SPICE netlists from circuit files: what --spice asks for, and writing the netlist.
#include "zentaplot/spice.h"

#include <filesystem>
#include <ostream>
#include <string>

#include "zentaplot/cli.h"
#include "zentaplot/output.h"
#include "zentaplot/spice_circuit.h"
#include "zentaplot/spice_netlist.h"
#include "zentaplot/text.h"

namespace zp {

namespace {

// Prints the message and yields the bad-input status, so that a caller can refuse in one return.
int bad(std::ostream& err, const std::string& text) {
  err << "zentaplot: " << text << "\n";
  return kExitBadInput;
}

}  // namespace

// Whatever can be refused as bad input (circuit, sweep, netlist, output path) is checked before
// the write, so a refusal leaves no netlist behind. Warnings and the summary come after a
// successful write.
int run_spice(const SpiceRequest& o, std::ostream& out, std::ostream& err) {
  std::string error;
  SpiceCircuit circuit;
  if (!load_spice_circuit(o.input, circuit, error)) return bad(err, error);
  NetlistRequest request;
  request.source_name = suite_text(std::filesystem::path(o.input).filename().string());
  request.impedance = o.impedance;
  request.node = o.node.value_or(circuit.node_count);
  if (o.sweep && !read_spice_sweep(*o.sweep, request.sweep, error)) return bad(err, error);
  Netlist netlist;
  if (!build_netlist(circuit, request, netlist, error)) return bad(err, o.input + ": " + error + "; nothing written");
  const bool to_standard_output = o.output == kStandardOutput;
  // Only a file path is put to refuse_outputs(), together with the input's path; standard output
  // skips it.
  if (!to_standard_output) {
    error = refuse_outputs({o.output}, {o.input});
    if (!error.empty()) return bad(err, error);
  }
  error = to_standard_output ? write_standard_output(out, netlist.text) : write_all({{o.output, netlist.text}});
  if (!error.empty()) {
    err << "zentaplot: " << error << "\n";
    return kExitCannotWrite;
  }
  // The warnings are one string with a newline after each: for "a\nb\n" start runs 0, 2, 4 and the
  // loop ends at the size, 4. An empty string prints nothing.
  for (std::size_t start = 0; start < netlist.warnings.size();) {
    std::size_t end = netlist.warnings.find('\n', start);
    err << "zentaplot: warning: " << netlist.warnings.substr(start, end - start) << "\n";
    start = end + 1;
  }
  // With -o - the summary keeps out of the netlist's way.
  (to_standard_output ? err : out) << "zentaplot: wrote " << (to_standard_output ? "standard output" : o.output) << " (" << netlist.elements << " elements, " << request.sweep.count
      << " points, " << (o.impedance ? "impedance" : "voltage") << " at node " << request.node << ")\n";
  return kExitOk;
}

}  // namespace zp
