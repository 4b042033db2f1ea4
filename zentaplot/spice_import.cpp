// `zentaplot --from-spice`: the netlist read and mapped, the circuit file written by the
// circuit program's own writer, and the map beside it.
#include "zentaplot/spice_import.h"

#include <array>
#include <filesystem>
#include <ostream>

#include "circuit/circuit_files.h"
#include "lib/clock.h"
#include "lib/fixed_format.h"
#include "zentaplot/cli.h"
#include "zentaplot/output.h"

namespace zp {

// The writer fills an array of lines and returns how many it used; only these are joined. The time
// stamp is read from the clock at each call.
std::string circuit_file_text(const spice_in::Imported& imported) {
  const zt::ClockReading now = zt::read_clock();
  const zt::TimeStamp stamp{now.hour, now.minute, now.day, now.month, now.year};
  auto lines = std::make_unique<std::array<std::string, zenta::kCircuitFileLines>>();
  const int n = zenta::format_circuit_file(*imported.table, stamp, zt::pad_right(imported.remarks, 48), *lines);
  std::string text;
  for (int i = 0; i < n; ++i) text += (*lines)[static_cast<std::size_t>(i)] + "\r\n";
  return text;
}

std::string map_text(const std::string& input, const std::string& circuit_path, const spice_in::Imported& m) {
  std::string t = "zentaplot --from-spice " + input + ": " + circuit_path + " (" + std::to_string(m.table->count) +
                  " slots, " + std::to_string(m.node_count) + " nodes)\n";
  if (m.own_netlist) t += "a netlist of zentaplot --spice: read by its branch lines\n";
  t += "\nnodes (SPICE -> circuit)\n";
  // 4 is the least column width; the longest SPICE name widens it, so the numbers line up.
  std::size_t wide = 4;
  for (const auto& n : m.nodes) wide = std::max(wide, n.spice.size());
  for (const auto& n : m.nodes) t += "  " + zt::pad_right(n.spice, wide) + "  " + std::to_string(n.number) + "\n";
  t += "\nbranches (SPICE -> circuit)\n";
  wide = 4;
  for (const auto& b : m.branches) wide = std::max(wide, b.spice.size());
  for (const auto& b : m.branches)
    t += "  " + zt::pad_right(b.spice, wide) + "  " + zt::pad_right(b.suite, 8) + "  slot " + zt::format_i(b.slot, 3) +
         "  " + b.type + "\n";
  t += "\nto type in ZENTA\n";
  // The command takes the bare name without directory or ending: for out/amp.ZCI it is "rea amp",
  // to be typed in the directory of amp.ZCI.
  t += "  rea " + std::filesystem::path(circuit_path).stem().string() + "    (in the directory of " +
       std::filesystem::path(circuit_path).filename().string() + ")\n";
  // 0 means that the netlist named no output node, so no nod line is given.
  if (m.output_node > 0) t += "  nod " + std::to_string(m.output_node) + "\n";
  if (!m.fre.empty()) t += "  " + m.fre + "    (" + m.fre_note + ")\n";
  else t += "  (no .ac card: give the sweep with fre)\n";
  if (!m.warnings.empty()) {
    t += "\nwarnings\n";
    for (const std::string& w : m.warnings) t += "  " + w + "\n";
  }
  return t;
}

bool import_netlist(const std::string& path, spice_in::Imported& imported, std::string& error) {
  spice_in::Deck deck;
  // Mapping runs only on a deck that was read without error, and either step leaves its reason in
  // `error`.
  return spice_in::read_deck(path, deck, error) && spice_in::map_deck(deck, imported, error);
}

int run_from_spice(const ImportRequest& r, std::ostream& out, std::ostream& err) {
  std::string base = r.output;
  // Only a name longer than the ending loses it: "amp.ZCI" becomes "amp", while a bare ".ZCI"
  // stays as it is. Without this step the file would be called amp.ZCI.ZCI.
  if (base.size() > 4 && (base.ends_with(".ZCI") || base.ends_with(".zci"))) base.resize(base.size() - 4);
  // A name that is empty, standard output or a directory gives no pair of files to write.
  if (base.empty() || base == std::string(kStandardOutput) || base.back() == '/') {
    err << "zentaplot: --from-spice needs -o NAME (writes NAME.ZCI and NAME.map)\n";
    return kExitBadInput;
  }
  spice_in::Imported imported;
  std::string error;
  if (!import_netlist(r.input, imported, error)) {
    err << "zentaplot: " << error << "; nothing written\n";
    return kExitBadInput;
  }
  const std::string zci = base + ".ZCI", map = base + ".map";
  // Both paths are put to refuse_outputs() before either file is made.
  error = refuse_outputs({zci, map}, {r.input});
  if (!error.empty()) {
    err << "zentaplot: " << error << "\n";
    return kExitBadInput;
  }
  const std::string map_content = map_text(r.input, zci, imported);
  // Both files go to one write_all() call with their texts complete beforehand, and the map's text
  // is used again for `out`.
  error = write_all({{zci, circuit_file_text(imported)}, {map, map_content}});
  if (!error.empty()) {
    err << "zentaplot: " << error << "\n";
    return kExitCannotWrite;
  }
  for (const std::string& w : imported.warnings) err << "zentaplot: warning: " << w << "\n";
  out << map_content;
  return kExitOk;
}

}  // namespace zp
