// SPICE netlists from circuit files: the options of --spice, and writing the netlist.
#include "zentaplot/spice.h"

#include <filesystem>
#include <ostream>
#include <string>

#include "zentaplot/cli.h"
#include "zentaplot/output.h"
#include "zentaplot/spice_circuit.h"
#include "zentaplot/spice_netlist.h"

namespace zp {

namespace {

struct SpiceOptions {
  std::string input;
  std::string output;     // empty: the input's base name with .cir
  std::string sweep;      // empty: no --fre
  bool has_sweep = false;
  int node = 0;           // 0: the highest node, as the circuit program sets it
  bool impedance = false;
};

int bad(std::ostream& err, const std::string& text) {
  err << "zentaplot: " << text << "\n";
  return kExitBadInput;
}

// A node number: digits only.
bool read_node(std::string_view text, int& node) {
  if (text.empty() || text.size() > 4) return false;
  node = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
    node = node * 10 + (ch - '0');
  }
  return true;
}

// The value of an option given as "--opt VALUE" or "--opt=VALUE".
bool option_value(const std::vector<std::string_view>& args, std::size_t& i, std::string_view opt, std::string& value,
                  bool& matched) {
  std::string_view a = args[i];
  matched = false;
  if (a == opt) {
    matched = true;
    if (i + 1 >= args.size()) return false;
    value = std::string(args[++i]);
    return true;
  }
  if (a.size() > opt.size() && a.substr(0, opt.size()) == opt && a[opt.size()] == '=') {
    matched = true;
    value = std::string(a.substr(opt.size() + 1));
    return true;
  }
  return true;
}

bool parse_options(const std::vector<std::string_view>& args, SpiceOptions& o, std::ostream& err, int& status) {
  bool have_input = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string value;
    bool matched = false;
    if (args[i] == "--impedance") {
      o.impedance = true;
      continue;
    }
    for (std::string_view opt : {"--spice", "--fre", "--node", "-o"}) {
      if (!option_value(args, i, opt, value, matched)) {
        status = bad(err, std::string(opt) + " needs a value");
        return false;
      }
      if (!matched) continue;
      if (opt == "--spice") {
        if (have_input) {
          status = bad(err, "--spice takes one circuit file");
          return false;
        }
        have_input = true;
        o.input = value;
      } else if (opt == "--fre") {
        o.sweep = value;
        o.has_sweep = true;
      } else if (opt == "--node") {
        if (!read_node(value, o.node) || o.node < 1) {
          status = bad(err, "--node " + value + ": not a node number");
          return false;
        }
      } else {
        o.output = value;
      }
      break;
    }
    if (!matched) {
      status = bad(err, "--spice: unknown argument " + std::string(args[i]) +
                            " (use: --spice FILE.ZCI [--fre MIN,MAX,DELTA] [--node N] [--impedance] [-o OUT.cir])");
      return false;
    }
  }
  if (o.input.empty()) {
    status = bad(err, "--spice needs a circuit file");
    return false;
  }
  if (o.output.empty()) o.output = std::filesystem::path(o.input).filename().replace_extension(".cir").string();
  return true;
}

}  // namespace

int run_spice(const std::vector<std::string_view>& args, std::ostream& out, std::ostream& err) {
  SpiceOptions o;
  int status = kExitOk;
  if (!parse_options(args, o, err, status)) return status;
  std::string error;
  SpiceCircuit circuit;
  if (!load_spice_circuit(o.input, circuit, error)) return bad(err, error);
  NetlistRequest request;
  request.source_name = std::filesystem::path(o.input).filename().string();
  request.impedance = o.impedance;
  request.node = o.node != 0 ? o.node : circuit.node_count;
  if (o.has_sweep && !read_spice_sweep(o.sweep, request.sweep, error)) return bad(err, error);
  Netlist netlist;
  if (!build_netlist(circuit, request, netlist, error)) return bad(err, o.input + ": " + error + "; nothing written");
  const bool to_standard_output = o.output == kStandardOutput;
  if (!to_standard_output) {
    error = refuse_outputs({o.output}, {o.input});
    if (!error.empty()) return bad(err, error);
  }
  error = to_standard_output ? write_standard_output(out, netlist.text) : write_all({{o.output, netlist.text}});
  if (!error.empty()) {
    err << "zentaplot: " << error << "\n";
    return kExitCannotWrite;
  }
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
