// Runs a whole waveform-program session in-process on typed lines, for tests that look
// at the program's records or files afterwards.
#pragma once
#include <istream>
#include <ostream>
#include <sstream>
#include <string>

#include "waveform/program.h"

namespace sigshape_test {

// The program is large: one static instance, reset for every session.
inline sigshape::Program& fresh_program() {
  static sigshape::Program program;
  // Copied from a fresh record rather than moved from a temporary: g++ 12 at -O3 reports
  // the temporary's strings as maybe uninitialized.
  static const sigshape::Program kFresh{};
  program = kFresh;
  return program;
}

// The program's records stay as the session left them.
inline void run_session(sigshape::Program& program, std::istream& input, std::ostream& screen,
                        int* status = nullptr) {
  program.con.input = &input;
  program.con.screen = &screen;
  program.con.echo_input = true;
  int result = sigshape::run(program);
  if (status != nullptr) *status = result;
  program.con.input = nullptr;
  program.con.screen = nullptr;
}

// Returns the screen.
inline std::string run_session(sigshape::Program& program, const std::string& typed, int* status = nullptr) {
  std::istringstream input(typed);
  std::ostringstream screen;
  run_session(program, input, screen, status);
  return screen.str();
}

}  // namespace sigshape_test
