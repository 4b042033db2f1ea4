// The waveform program's command numbers: the rows of its command table
// (waveform/command_language.cpp), for the handlers that share a row's function.
#pragma once

namespace sigshape {

enum Command : int {
  kPri = 1, kPlo = 2, kSpe = 3, kTim = 4, kEnv = 5, kEqu = 6, kInd = 7, kNam = 8, kRem = 9, kCle = 10,
  kDri = 11, kDir = 12, kGet = 13, kWri = 14, kPul = 15, kOn = 16, kOff = 17, kDos = 18, kHel = 19,
  kExi = 20, kQui = 21, kRfc = 22, kPrs = 23, kPrt = 24, kPre = 25, kPls = 26, kPlt = 27, kPle = 28,
  kMar = 29,
};

}  // namespace sigshape
