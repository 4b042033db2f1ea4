// A whole SIGSHAPE session from arbitrary typed lines, in-process, in a scratch directory.
#include <cstdint>
#include <sstream>

#include "fuzz/fuzz_scratch.h"
#include "waveform/program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::enter_scratch("");
  std::istringstream input(fuzzing::session_lines(data, size, 300));
  fuzzing::NullBuffer sink;
  std::ostream screen(&sink);
  static sigshape::Program program;
  program = sigshape::Program{};
  program.con.input = &input;
  program.con.screen = &screen;
  sigshape::run(program);
  return 0;
}
