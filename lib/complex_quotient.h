// Complex quotients by the same operations on every processor. The compiler's own complex
// division calls the runtime library (__divdc3), which is built with fused multiply-add
// where the processor has it, so its last bits differ from one processor to another; the
// suite's results must not.
#pragma once
#include <cmath>
#include <complex>

namespace zt {

// a / b by Smith's method: the smaller part of b over the larger, so that no square of b
// overflows where the quotient itself does not. A zero b gives what a real division by 0
// gives, part by part.
inline std::complex<double> quotient(std::complex<double> a, std::complex<double> b) {
  const double br = b.real(), bi = b.imag();
  if (br == 0.0 && bi == 0.0) return {a.real() / br, a.imag() / br};
  if (std::fabs(br) >= std::fabs(bi)) {
    const double r = bi / br, d = br + bi * r;
    return {(a.real() + a.imag() * r) / d, (a.imag() - a.real() * r) / d};
  }
  const double r = br / bi, d = bi + br * r;
  return {(a.real() * r + a.imag()) / d, (a.imag() * r - a.real()) / d};
}

inline std::complex<double> quotient(double a, std::complex<double> b) { return quotient(std::complex<double>(a, 0.0), b); }

}  // namespace zt
