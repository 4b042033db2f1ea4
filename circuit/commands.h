// The circuit program's command numbers: the rows of its command table
// (circuit/command_language.cpp), for the handlers that share a row's function.
#pragma once

namespace zenta {

enum Command : int {
  kPri = 1, kPlo = 2, kFre = 3, kImp = 4, kSpe = 5, kTim = 6, kEnv = 7, kRem = 8, kNam = 9, kDri = 10,
  kDir = 11, kMod = 12, kFree13 = 13, kIns = 14, kDel = 15, kOpe = 16, kClo = 17, kRea = 18, kWri = 19,
  kBri = 20, kSav = 21, kGet = 22, kWav = 23, kNod = 24, kDbr = 25, kDc = 26, kAdd = 27, kLis = 28,
  kOn = 29, kOff = 30, kDos = 31, kHel = 32, kExi = 33, kQui = 34, kPer = 35, kFree37 = 37, kSet = 38,
  kNew = 39, kDat = 40, kMar = 41, kWor = 42, kPrf = 43, kPrz = 44, kPrs = 45, kPrt = 46, kPre = 47,
  kPlf = 48, kPlz = 49, kPls = 50, kPlt = 51, kPle = 52,
};

}  // namespace zenta
