// SPICE netlists from circuit files: the options of --spice, and writing the file whole.
#include "zentaplot/spice.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "zentaplot/cli.h"
#include "zentaplot/spice_circuit.h"
#include "zentaplot/spice_netlist.h"

namespace zp {

namespace {

// The command line as parse_options leaves it. has_sweep is kept beside sweep so that an empty
// "--fre=" still reaches read_spice_sweep instead of passing for no --fre.
struct SpiceOptions {
  std::string input;
  std::string output;     // empty: the input's base name with .cir
  std::string sweep;      // empty: no --fre
  bool has_sweep = false;
  int node = 0;           // 0: the highest node, as the circuit program sets it
  bool impedance = false;
};

// Prints the message and returns the status, so that a caller can report and leave in one
// statement.
int bad(std::ostream& err, const std::string& text) {
  err << "zentaplot: " << text << "\n";
  return kExitBadInput;
}

// A node number: digits only.
bool read_node(std::string_view text, int& node) {
  // Four digits at most keep the number at 9999 or below, so the sum cannot overflow an int.
  // Leading zeros pass: "0012" is 12.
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
  // Two answers come back: false means only that the value is missing, while an argument that is
  // not this option returns true with matched false.
  if (a == opt) {
    matched = true;
    if (i + 1 >= args.size()) return false;
    // Steps the caller's index over the value, so the loop in parse_options does not take it for
    // an option.
    value = std::string(args[++i]);
    return true;
  }
  // The character after the name must be '=': "--node=3" gives "3", while "--nodes" is no match.
  // "--node=" matches with an empty value.
  if (a.size() > opt.size() && a.substr(0, opt.size()) == opt && a[opt.size()] == '=') {
    matched = true;
    value = std::string(a.substr(opt.size() + 1));
    return true;
  }
  return true;
}

// Fills `o` and returns true, or prints a message, sets status and returns false. Repeated --fre,
// --node and -o keep the last value; a second --spice is refused.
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
    // No option matched, so i has not moved and args[i] is still the argument to name.
    if (!matched) {
      status = bad(err, "--spice: unknown argument " + std::string(args[i]) +
                            " (use: --spice FILE.ZCI [--fre MIN,MAX,DELTA] [--node N] [--impedance] [-o OUT.cir])");
      return false;
    }
  }
  // Catches a missing --spice as well as an empty "--spice=".
  if (o.input.empty()) {
    status = bad(err, "--spice needs a circuit file");
    return false;
  }
  // filename() drops the directory, so "circuits/amp.ZCI" is written as "amp.cir" in the current
  // directory.
  if (o.output.empty()) o.output = std::filesystem::path(o.input).filename().replace_extension(".cir").string();
  return true;
}

// The whole text into `path` through a temporary file beside it, so that a failure leaves
// no partial file and an existing one untouched.
bool write_whole(const std::string& path, const std::string& text, std::string& error) {
  std::filesystem::path target(path);
  // In the target's own directory, because rename cannot cross file systems. mkstemp replaces the
  // six X in place, so temp afterwards holds the real name.
  std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  int fd = mkstemp(temp.data());
  if (fd < 0) {
    error = "cannot write " + path;
    return false;
  }
  bool ok = true;
  const char* p = text.data();
  std::size_t left = text.size();
  while (ok && left > 0) {
    // write may take fewer bytes than offered, so the loop goes on from where it stopped.
    ssize_t n = ::write(fd, p, left);
    if (n <= 0) ok = false;
    else p += n, left -= static_cast<std::size_t>(n);
  }
  // As an ordinary new file would be: mkstemp makes it private.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // The usual mode of a new file: with a umask of 022 this is 0644. The umask can be read only by
  // setting it, hence the pair of calls above.
  if (::fchmod(fd, 0666 & ~mask) != 0) ok = false;
  // Some write errors are reported only on closing, so this comes before the rename puts the new
  // file in place.
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    std::remove(temp.c_str());
    error = "cannot write " + path;
  }
  return ok;
}

}  // namespace

// Reads, checks and builds everything in memory first; the output is touched only by write_whole,
// after the last check of the input.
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
  // Without --fre the request keeps its default sweep of 0 points, and the netlist gets no
  // analysis card.
  if (o.has_sweep && !read_spice_sweep(o.sweep, request.sweep, error)) return bad(err, error);
  Netlist netlist;
  if (!build_netlist(circuit, request, netlist, error)) return bad(err, o.input + ": " + error + "; nothing written");
  if (std::filesystem::path(o.output) == std::filesystem::path(o.input)) return bad(err, "-o names the circuit file itself");
  if (!write_whole(o.output, netlist.text, error)) {
    err << "zentaplot: " << error << "\n";
    return kExitCannotWrite;
  }
  // Each warning must end with a newline. A last line without one would give npos + 1 = 0 and
  // start the loop over.
  for (std::size_t start = 0; start < netlist.warnings.size();) {
    std::size_t end = netlist.warnings.find('\n', start);
    err << "zentaplot: warning: " << netlist.warnings.substr(start, end - start) << "\n";
    start = end + 1;
  }
  out << "zentaplot: wrote " << o.output << " (" << netlist.elements << " elements, " << request.sweep.count
      << " points, " << (o.impedance ? "impedance" : "voltage") << " at node " << request.node << ")\n";
  return kExitOk;
}

}  // namespace zp
