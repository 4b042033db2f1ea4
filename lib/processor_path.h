// Which form of the kernels this processor runs: the portable one, written for any
// processor and the reference that the others are held to, or a form for an instruction
// set that it has. One choice for the solver and both trigonometric kernels.
#pragma once

// Processor-specific forms exist for x86-64 only; every other target builds the portable
// forms alone. Code in such a form sits under `#if ZT_X86_64`, next to its portable form.
#if defined(__x86_64__)
#define ZT_X86_64 1
#include <immintrin.h>
#else
#define ZT_X86_64 0
#endif

namespace zt {

// automatic: the fastest form that this processor runs. The kernels' forms give the same
// results to the last bit on every path.
enum class ProcessorPath { automatic, portable, avx2 };

// Whether this build and processor can run `path` (automatic and portable: always).
bool processor_path_available(ProcessorPath path);
// Every kernel's path from now on (tests and benchmarks): portable holds them all to the
// portable forms, automatic returns them to the fastest. False, and no change, when the
// path is not available.
bool set_processor_path(ProcessorPath path);
// The path in use: the one set, else the fastest available (never automatic).
ProcessorPath processor_path();

}  // namespace zt
