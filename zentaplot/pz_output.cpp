// The poles and zeros of a circuit run, their proof and their table.
#include "zentaplot/pz_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/poles_zeros.h"
#include "circuit/branch_types.h"
#include "circuit/program.h"

namespace zp {

namespace {

// Finds the poles and zeros of a circuit's response, checks them and turns them into text.
// run_pole_zero obtains them from za::poles_and_zeros, rebuilds the response from them and
// compares it with the suite's own solve over the sweep; only when they agree does it add lines, a
// CSV file and the report to the caller's objects. A non-empty return is the reason for refusing.
// Apart from that path, default_pz_sweep derives a sweep from the roots' frequencies, and
// dominant_poles picks the poles nearest the imaginary axis.
std::string number(double v) {
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", v);
  return text;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Why a branch has no rational admittance.
std::string refusal(const suite::Circuit& circuit, int slot) {
  const zenta::BranchTable& t = circuit.program->branches;
  const zenta::BranchRecord& b = t.slot[slot];
  // The type may have no traits, so the pointer is tested at both uses and the type name then
  // reads "?".
  const zenta::BranchTypeTraits* traits = zenta::code_traits(b.type_code);
  const int base = zenta::decompose_code(b.type_code).base;
  const std::string name = trimmed(b.name);
  std::string why = "its admittance is not rational in s";
  if (traits != nullptr && traits->group_kind == zenta::kLine) why = "a transmission line is transcendental in s (sinh, cosh)";
  else if (base == zenta::kLq || base == zenta::kCq) why = "its constant Q makes a complex coefficient, not a polynomial in s";
  return "--pz: branch " + name + " (" + std::string(traits != nullptr ? traits->name : "?") + "): " + why +
         "; no poles and zeros";
}

}  // namespace

std::string pole_zero_csv(const za::PoleZeros& pz, double two_pi) {
  std::string out = "kind,re,im,f0_Hz,Q\n";
  // A real root's imaginary part is 0, whatever sign the solver's rounding gave it.
  auto part = [](double x) { return number(x == 0.0 ? 0.0 : x); };
  auto row = [&](const char* kind, za::Complex s) {
    out += std::string(kind) + "," + part(s.real()) + "," + part(s.imag()) + "," + number(za::root_f0(s, two_pi)) +
           "," + number(za::root_q(s)) + "\n";
  };
  for (const za::Complex& s : pz.poles) row("pole", s);
  for (const za::Complex& s : pz.zeros) row("zero", s);
  // The two empty fields at the end keep this row at the header's five columns: a gain of 2 gives
  // "gain,2,0,,".
  out += "gain," + number(pz.gain.real()) + "," + number(pz.gain.imag()) + ",,\n";
  return out;
}

// Dropping the negative imaginary parts leaves one pole of each conjugate pair. Poles -5+j20,
// -5-j20, -3 and -1 give -1, -3, -5+j20, in order of distance from the imaginary axis; equal
// distances keep the solver's order.
std::vector<za::Complex> dominant_poles(const za::PoleZeros& pz) {
  std::vector<za::Complex> upper;
  for (const za::Complex& p : pz.poles)
    if (p.imag() >= 0.0) upper.push_back(p);
  std::stable_sort(upper.begin(), upper.end(),
                   [](const za::Complex& a, const za::Complex& b) { return std::fabs(a.real()) < std::fabs(b.real()); });
  if (upper.size() > kDominantPoles) upper.resize(kDominantPoles);
  return upper;
}

std::string default_pz_sweep(const suite::Circuit& circuit, bool impedance) {
  const za::Network net = suite::network(circuit);
  const za::PoleZeros pz = za::poles_and_zeros(net, impedance, circuit.program->state.node_of_solution);
  double lo = INFINITY, hi = 0.0;
  for (const std::vector<za::Complex>* roots : {&pz.poles, &pz.zeros})
    for (const za::Complex& s : *roots) {
      const double f = std::abs(s) / net.two_pi;
      // A root at 0 has no place on a logarithmic span and would drag lo to 0.
      if (!(f > 0.0) || !std::isfinite(f)) continue;
      lo = std::min(lo, f);
      hi = std::max(hi, f);
    }
  if (!(hi > 0.0)) lo = hi = 1.0;  // roots at 0 alone (or none): the span around 1 Hz
  lo /= 10.0;
  hi *= 10.0;
  // A decade is added at each end, then 20 points are taken per decade up to the cap: roots from
  // 100 Hz to 10 kHz span 10 Hz to 100 kHz, which asks for 81 points.
  const int points = std::min(kDefaultSpanPoints, static_cast<int>(std::ceil(20.0 * std::log10(hi / lo))) + 1);
  char text[96];
  std::snprintf(text, sizeof text, "%.6E,%.6E,-%d", lo, hi, points);
  return text;
}

std::string run_pole_zero(const suite::Circuit& circuit, const Response& response, const std::string& base, bool csv,
                          std::vector<OutputFile>& files, std::vector<std::string>& lines, PoleZeroReport& shown) {
  const za::Network net = suite::network(circuit);
  const bool impedance = response.kind == Kind::impedance;
  const za::PoleZeros pz = za::poles_and_zeros(net, impedance, response.node);
  // From here to the end of the check, each failure returns before files, lines or shown are
  // touched, so a refused run leaves them as they were.
  switch (pz.status) {
    case za::PzStatus::ok: break;
    case za::PzStatus::irrational: return refusal(circuit, pz.slot);
    case za::PzStatus::no_source:
      return "--pz: no source reaches node " + std::to_string(response.node) + ": there is no transfer function";
    case za::PzStatus::phases:
      return "--pz: the sources have different phases: no single transfer function (give them one phase)";
    case za::PzStatus::singular: return "--pz: the circuit's equations are singular at every frequency";
    case za::PzStatus::failed: return "--pz: the QZ algorithm did not converge";
  }
  // The proof: the rebuilt response against the suite's solve at every point but 0 Hz.
  double worst = 0.0;
  int compared = 0;
  for (const double f : response.freq) {
    if (!(f > 0.0)) continue;
    double magnitude = 0.0, phase = 0.0;
    if (!suite::solve_point(circuit, f, response.kind, magnitude, phase)) continue;
    const za::Complex want = std::polar(magnitude, phase);
    const double r = std::abs(za::rebuilt_response(pz, net.two_pi, f) - want) / std::abs(want);
    // std::max would drop a NaN and keep the old worst value, so a point without a finite residual
    // is made a certain failure instead.
    worst = std::max(worst, std::isfinite(r) ? r : HUGE_VAL);
    ++compared;
  }
  char residual[64];
  std::snprintf(residual, sizeof residual, "%.2E", worst);
  // With nothing compared, worst is still 0 and would pass the test below.
  if (compared == 0) return "--pz: no point of the sweep above 0 Hz to check the poles and zeros against";
  if (!(worst <= kPzTrusted))
    return std::string("--pz: the poles and zeros are not trusted: the rebuilt response differs from the solve by ") +
           residual + " (relative; at most 1.00E-06), so they are not written";
  std::string line = "zentaplot: " + std::to_string(pz.poles.size()) + " poles, " + std::to_string(pz.zeros.size()) +
                     " zeros, K = " + number(pz.gain.real());
  // The sign is written apart from the number, hence the absolute value: an imaginary part of -2
  // reads " - j2".
  if (pz.gain.imag() != 0.0) line += (pz.gain.imag() < 0 ? " - j" : " + j") + number(std::fabs(pz.gain.imag()));
  line += "; worst relative residual " + std::string(residual) + " over " + std::to_string(compared) + " points";
  lines.push_back(line);
  for (std::size_t k = 0; k < pz.cancelled.size(); ++k)
    lines.push_back("zentaplot: pole " + number(pz.cancelled[k].real()) + (pz.cancelled[k].imag() < 0 ? " - j" : " + j") +
                    number(std::fabs(pz.cancelled[k].imag())) + " cancelled by a zero within 1E-06 relative");
  // The table is only queued here under the base name; this function writes nothing to disk.
  if (csv) files.push_back({base + "-pz.csv", pole_zero_csv(pz, net.two_pi)});
  shown = {true, pz, net.two_pi, worst, compared};
  return "";
}

}  // namespace zp
