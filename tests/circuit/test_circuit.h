// A circuit for the equation tests, filled slot by slot, with its macromodels stored as
// entry stores them.
#pragma once

#include <algorithm>
#include <cmath>

#include "circuit/circuit_model.h"

namespace zenta_test {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kDegreesPerRadian = 57.29577951308232;

// Each slot converted as the circuit check would.
struct Circuit {
  zenta::BranchTable table;
  int nodes = 0;

  // Slots count from 1, since the count is raised before use, and the new slot's index is
  // returned. The macromodel helpers pass another slot's index as status to name the branch that
  // controls a dependent one.
  int add(int code, int plus, int minus, double v1, double v2 = 0.0, int status = 1) {
    int k = ++table.count;
    zenta::BranchRecord& b = table.slot[k];
    b.type_code = code;
    b.plus_node = plus;
    b.minus_node = minus;
    b.value1 = v1;
    b.value2 = v2;
    b.status = status;
    nodes = std::max({nodes, plus, minus});
    return k;
  }
  // Call after the last add; slots added later stay as typed.
  void convert() {
    for (int k = 1; k <= table.count; ++k) zenta::convert_branch_values(table, k, kTwoPi, kDegreesPerRadian);
  }
  // Macromodel groups stored as entry stores them.
  int transformer(int pri, int prtn, int srtn, int sec, double lp, double n, double k) {
    int j0 = table.count + 1;
    add(1003, pri, prtn, (1 - k * k) * lp, lp);
    add(1103, sec, srtn, (1 - k * k) * lp / (n * n), lp / (n * n));
    add(1213, pri, prtn, k / n, k, j0 + 1);
    add(1313, sec, srtn, k * n, n, j0);
    return j0;
  }
  int line(int in, int out, int comn, double zo, double velocity, double length, double db_per_100ft) {
    int j0 = table.count + 1;
    add(2015, in, comn, zo, velocity);
    add(2115, in, out, length);
    add(2215, out, comn, db_per_100ft);
    return j0;
  }
  int transistor(int base, int emit, int coll, double hfe, double fc, double ic, double hoe) {
    int j0 = table.count + 1;
    double hie = hfe * 0.027 / ic;
    add(3001, base, emit, hie, hfe);
    // The capacitance whose reactance equals hie at fc.
    add(3102, base, emit, 1.0 / (kTwoPi * fc * hie), fc);
    add(3213, coll, emit, -hfe, ic, j0);
    add(3301, coll, emit, 1.0 / hoe, hoe);
    return j0;
  }
  int amplifier(int plus_in, int minus_in, int out, int comn, double gain_db, double fc, double rin, double rout) {
    int j0 = table.count + 1;
    // Dividing by rout makes gm times rout the voltage gain: 40 dB into 100 ohms gives 1. The two
    // sources carry opposite signs, so the output follows the difference of the inputs.
    double gm = std::pow(10.0, gain_db / 20.0) / rout;
    add(4001, plus_in, comn, rin, gain_db);
    add(4101, minus_in, comn, rin, fc);
    add(4201, out, comn, rout, 0.0);
    add(4312, out, comn, gm, -1.0 / fc, j0);
    add(4412, out, comn, -gm, 1.0 / fc, j0 + 1);
    return j0;
  }
};

}  // namespace zenta_test
