// A whole ZENTA session from arbitrary typed lines, in-process, in a scratch directory.
#include <cstdint>
#include <fstream>
#include <sstream>

#include "circuit/program.h"
#include "config/config_file.h"
#include "fuzz/fuzz_scratch.h"

// Runs one whole session on the typed lines cut from the input, with its screen output dropped, in
// a scratch directory that holds a standard configuration file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::enter_scratch("ZENTA.CFG");
  // Once per process is enough, because enter_scratch spares this one name when it empties the
  // directory.
  static bool written = false;
  if (!written) {
    std::ofstream cfg("ZENTA.CFG", std::ios::binary);
    for (const std::string& line : zcfg::format_configuration(zcfg::standard_configuration(false)))
      cfg << line << "\r\n";
    written = true;
  }
  std::istringstream input(fuzzing::session_lines(data, size, 300));
  fuzzing::NullBuffer sink;
  std::ostream screen(&sink);
  static zenta::Program program;
  // The static program is reset so that no state carries over from the previous input.
  program = zenta::Program{};
  program.con.input = &input;
  program.con.screen = &screen;
  zenta::run(program);
  return 0;
}
