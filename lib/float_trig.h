// Single-precision sines and cosines of many angles at once, for the waveform program's
// flat blocks. Their results are multiplied in single precision into every coefficient a
// waveform file carries, so they must be the C library's `sinf` and `cosf` to the bit:
// the kernel follows the method of the library this suite is built against (its
// double-precision polynomials and reductions) and hands any angle whose result it
// cannot vouch for to the library itself.
#pragma once

#include "lib/fast_trig.h"

namespace zt {

// The paths are those of the double-precision kernel (reference: the C library, one call
// per angle). A kernel path is available only where the processor has it and where, on
// first use, it gave the C library's bits for a fixed sample of angles; on a host whose
// library computes otherwise every call goes to the library.
bool float_trig_path_available(TrigPath path);
// Chooses the path (tests and benchmarks); false, and nothing changed, if not available.
bool set_float_trig_path(TrigPath path);
// The path in use: the one chosen, else the kernel on the processor path where it agrees
// with the library (then the portable kernel, then the library).
TrigPath float_trig_path();

// s[i] = sinf(x[i]) for i < n.
void sinf_many(const float* x, float* s, int n);
// s[i] = sinf(x[i]), c[i] = cosf(x[i]) for i < n.
void sincosf_many(const float* x, float* s, float* c, int n);

}  // namespace zt
