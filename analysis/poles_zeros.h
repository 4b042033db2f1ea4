// Exact poles and zeros of a circuit's response: the nodal equations as a pencil G + pC of
// real matrices in p = j f (modified nodal form: a current unknown per inductor, series pair
// and single-pole amplifier output), solved by LAPACK's QZ (dggev).
#pragma once
#include <complex>
#include <string>
#include <vector>

#include "analysis/network_rules.h"

namespace za {

// Why a circuit has no poles and zeros here.
enum class PzStatus : unsigned char {
  ok,
  irrational,  // an LQ, CQ (complex coefficient) or a line (transcendental): `slot` names it
  no_source,   // nothing drives the node: no transfer function
  phases,      // sources of different phases: no single real pencil
  singular,    // the equations are singular for every frequency
  failed,      // QZ did not converge
};

// The pencil (G + p C) x = b in p = j f, dense and column-major, unknowns 0..size-1: node k
// is unknown k - 1, the rest are branch currents.
struct Pencil {
  int size = 0;
  int output = 0;             // unknown of the node's voltage
  std::vector<double> g, c;   // size x size
  std::vector<Complex> b;     // the sources (or 1 A into the node)
  Complex phase{1.0, 0.0};    // b = phase x (a real vector)
};

// The pencil of the network for a response run (or, with `impedance`, 1 A into `node`).
// `slot` is set to the branch refused with PzStatus::irrational.
PzStatus build_pencil(const Network& net, bool impedance, int node, Pencil& pencil, int& slot);

// V(output) at f from the pencil itself, by elimination with partial pivoting.
bool pencil_response(const Pencil& pencil, double f, Complex& v);

// A pole and a zero closer than kCancelTolerance relative to their size cancel.
constexpr double kCancelTolerance = 1.0E-6;
// An eigenvalue whose beta is below kInfiniteTolerance x size x ||C|| (after scaling)
// is infinite: QZ's backward error is of that order, so such a beta is no different from
// the exact 0 of a pencil within rounding of the given one.
constexpr double kInfiniteTolerance = 1.0E2 * 2.220446049250313e-16;

// Poles and zeros in s = 2 pi p (rad/s), with K such that
// H(s) = K prod(s - z) / prod(s - p).
struct PoleZeros {
  PzStatus status = PzStatus::ok;
  int slot = 0;                       // the refused branch
  std::vector<Complex> poles, zeros;  // after cancellation, ascending |s|
  std::vector<Complex> cancelled;     // the poles that cancelled a zero (the zero beside each)
  std::vector<Complex> cancelled_zero;
  Complex gain;
  int infinite_poles = 0, infinite_zeros = 0;
};

PoleZeros poles_and_zeros(const Network& net, bool impedance, int node);

// K prod(s - z) / prod(s - p) at s = j 2 pi f.
Complex rebuilt_response(const PoleZeros& pz, double two_pi, double f);

// Natural frequency |s| / 2 pi and quality factor |s| / (-2 re s) of a root.
double root_f0(Complex s, double two_pi);
double root_q(Complex s);

}  // namespace za
