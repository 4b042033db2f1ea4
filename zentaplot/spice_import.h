// Circuits from SPICE netlists: `zentaplot --from-spice FILE.cir -o NAME` writes NAME.ZCI,
// which ZENTA reads with "rea", and NAME.map, the table of SPICE names to the circuit's.
#pragma once
#include <iosfwd>
#include <string>

#include "zentaplot/spice_import_map.h"

namespace zp {

struct ImportRequest {
  std::string input;   // FILE.cir
  std::string output;  // NAME: NAME.ZCI and NAME.map (a ".ZCI" given is taken off)
};

// The circuit file's lines (CR LF ends, as ZENTA writes them) and the map's text.
std::string circuit_file_text(const spice_in::Imported& imported);
std::string map_text(const std::string& input, const std::string& circuit_path, const spice_in::Imported& imported);

// Reads and maps the netlist. False with "FILE:LINE: reason" in `error`.
bool import_netlist(const std::string& path, spice_in::Imported& imported, std::string& error);

// Writes both files or neither. Returns the exit status (0 written, 1 cannot write, 2 bad
// input); messages to err, the map to out.
int run_from_spice(const ImportRequest& request, std::ostream& out, std::ostream& err);

}  // namespace zp
