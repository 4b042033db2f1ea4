// SPICE netlists from circuit files: what --spice asks for, and writing the file whole.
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
#include "zentaplot/text.h"

namespace zp {

namespace {

int bad(std::ostream& err, const std::string& text) {
  err << "zentaplot: " << text << "\n";
  return kExitBadInput;
}

// The whole text into `path` through a temporary file beside it, so that a failure leaves
// no partial file and an existing one untouched.
bool write_whole(const std::string& path, const std::string& text, std::string& error) {
  std::filesystem::path target(path);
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
    ssize_t n = ::write(fd, p, left);
    if (n <= 0) ok = false;
    else p += n, left -= static_cast<std::size_t>(n);
  }
  // As an ordinary new file would be: mkstemp makes it private.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd, 0666 & ~mask) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    std::remove(temp.c_str());
    error = "cannot write " + path;
  }
  return ok;
}

}  // namespace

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
  if (std::filesystem::path(o.output) == std::filesystem::path(o.input)) return bad(err, "-o names the circuit file itself");
  if (!write_whole(o.output, netlist.text, error)) {
    err << "zentaplot: " << error << "\n";
    return kExitCannotWrite;
  }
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
