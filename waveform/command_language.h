// The waveform program's command table and its shell, and the small commands (time
// limits, margins, name, remark, directory, clear, help, dos, on, off).
#pragma once
#include <string_view>

#include "lib/shell.h"

namespace sigshape {

struct Program;

enum Command : int {
  kPri = 1, kPlo = 2, kSpe = 3, kTim = 4, kEnv = 5, kEqu = 6, kInd = 7, kNam = 8, kRem = 9, kCle = 10,
  kDri = 11, kDir = 12, kGet = 13, kWri = 14, kPul = 15, kOn = 16, kOff = 17, kDos = 18, kHel = 19,
  kExi = 20, kQui = 21, kRfc = 22, kPrs = 23, kPrt = 24, kPre = 25, kPls = 26, kPlt = 27, kPle = 28,
  kMar = 29,
};
constexpr int kCommandCount = 29;

extern const zt::Shell<Program> kWaveformShell;

// Runs the command line in state.line.text. Returns false when the program is to end.
bool dispatch_command(Program& program);

// The clear step: empty spectrum, video waveform, 200 coefficients.
void clear_step(Program& program);
// Time limits from one answer text; writes the error message when they are refused.
void set_time_limits(Program& program, std::string_view text);

}  // namespace sigshape
