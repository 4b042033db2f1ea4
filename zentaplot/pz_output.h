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

// Finds the roots of the run of `response` (its node, its kind), rebuilds the response at
// each point of its sweep and compares it with the suite's solve. Appends BASE-pz.csv to
// `files` (when `csv`) and the summary to `lines`; returns the message that refuses it.
std::string run_pole_zero(const suite::Circuit& circuit, const Response& response, const std::string& base, bool csv,
                          std::vector<OutputFile>& files, std::vector<std::string>& lines);

// The CSV: kind,re,im,f0_Hz,Q with the poles, the zeros and one gain row.
std::string pole_zero_csv(const za::PoleZeros& pz, double two_pi);

}  // namespace zp
