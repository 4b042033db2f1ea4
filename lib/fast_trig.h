// Sines and cosines of many angles at once, for the sums of harmonics that both programs
// evaluate by the tens of thousands (time responses, envelopes, the coefficients of each
// waveform segment). The same angles as before go in; only the evaluation is faster.
#pragma once

namespace zt {

// How the sines and cosines are evaluated:
// - reference: the C library, one call per angle (what the programs always did);
// - portable: this module's own kernel in plain C++, which the compilers vectorise;
// - avx2: the same kernel compiled for 256-bit vectors (x86-64 processors with AVX2).
// The kernel's values are within about 1.1E-16 of the true sines and cosines (an absolute
// bound: near a zero the relative error is larger), within 2^-52 of the C library's; angles
// of magnitude 1E6 or more, zeros, infinities and NaN go to the C library on every path.
enum class TrigPath { automatic, reference, portable, avx2 };

bool trig_path_available(TrigPath path);
// Chooses the path (tests and benchmarks); false, and nothing changed, if not available.
bool set_trig_path(TrigPath path);
// The path in use; the fastest available unless one was chosen.
TrigPath trig_path();

// c[i] = cos(x[i]) for i < n.
void cos_many(const double* x, double* c, int n);
// s[i] = sin(x[i]) for i < n.
void sin_many(const double* x, double* s, int n);
// s[i] = sin(x[i]), c[i] = cos(x[i]) for i < n.
void sincos_many(const double* x, double* s, double* c, int n);
// The same, the same bits, for angles the caller knows to be nonzero and of magnitude
// below kTrigReducible (NaN excluded): the kernel leaves out its test for the library's
// angles. Any other angle gives an unspecified value.
constexpr double kTrigReducible = 1.0E6;
void sincos_many_reducible(const double* x, double* s, double* c, int n);

// Terms of a sum of harmonics: magnitude[t] cos(frequency[t] w + phase[t]) for t < count.
struct CosineTerms {
  const double* frequency;
  const double* phase;
  const double* magnitude;
  int count;
  double start;        // the value the sum starts from
  double shift = 0.0;  // added to frequency times w first, by shifted_cos_sums
};

// sums[i] = start + the terms at w[i], added in order, for i < points; each angle is
// frequency[t] * w[i] + phase[t], rounded as written.
void cos_sums(const double* w, int points, const CosineTerms& terms, double* sums);
// The same with the angles (frequency[t] * w[i] + shift) + phase[t].
void shifted_cos_sums(const double* w, int points, const CosineTerms& terms, double* sums);
// The same with the angles (frequency[t] * w[i] + phase[t]) + shift.
void cos_sums_shifted_last(const double* w, int points, const CosineTerms& terms, double* sums);

// Terms along a chain of frequencies: at point time T the frequency a starts at
// first_frequency * T and goes up by T * spacing before each term; term t is
// magnitude[t] cos(scale * a + phase[t]), left out if |magnitude[t]| < smallest.
struct ChainedTerms {
  const double* phase;
  const double* magnitude;
  int count;
  double start;  // the value the sum starts from
  double first_frequency;
  double spacing;
  double scale;
  double smallest;
};

// sums[i] = start + the terms at time[i], added in order, for i < points.
void chained_cos_sums(const double* time, int points, const ChainedTerms& terms, double* sums);

}  // namespace zt
