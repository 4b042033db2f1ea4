// zentaplot's --pz: the circuit's poles, zeros and gain constant (analysis/poles_zeros.h),
// proved against the suite's own solve at every point of the sweep before they are written.
#pragma once
#include <string>
#include <vector>

#include "analysis/poles_zeros.h"
#include "zentaplot/output.h"
#include "zentaplot/suite.h"

namespace zp {

// The largest relative residual of the rebuilt response that is still trusted.
constexpr double kPzTrusted = 1.0E-6;

// What the SVG's pole-zero map and the HTML report's section show of a proved run.
struct PoleZeroReport {
  bool present = false;        // --pz ran and its roots were trusted
  za::PoleZeros pz;            // in rad/s
  double two_pi = 6.283185307179586;  // the circuit's 2 pi: Hz = rad/s / two_pi
  double residual = 0.0;       // worst relative residual of the rebuilt response
  int compared = 0;            // points it was checked at
};

// The poles drawn with their f0 and Q: the upper halves (im >= 0) of the ones nearest the
// imaginary axis, at most kDominantPoles, nearest first.
constexpr std::size_t kDominantPoles = 3;
std::vector<za::Complex> dominant_poles(const za::PoleZeros& pz);

// The sweep of --pz without --fre at the circuit's node of solution, as --fre takes it: a decade below the smallest |p|/2pi
// (or its smallest zero, or 1 Hz with none above 0) to a decade above the largest, in
// equal ratios, 20 points a decade and at most kDefaultSpanPoints. A circuit without
// poles and zeros gets the span around 1 Hz: the run then refuses it in its own words.
constexpr int kDefaultSpanPoints = 200;
std::string default_pz_sweep(const suite::Circuit& circuit, bool impedance);

// Finds the roots of the run of `response` (its node, its kind), rebuilds the response at
// each point of its sweep and compares it with the suite's solve. Appends BASE-pz.csv to
// `files` (when `csv`) and the summary to `lines`; returns the message that refuses it.
std::string run_pole_zero(const suite::Circuit& circuit, const Response& response, const std::string& base, bool csv,
                          std::vector<OutputFile>& files, std::vector<std::string>& lines, PoleZeroReport& shown);

// The CSV: kind,re,im,f0_Hz,Q with the poles, the zeros and one gain row.
std::string pole_zero_csv(const za::PoleZeros& pz, double two_pi);

}  // namespace zp
