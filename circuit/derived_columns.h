// The columns that a table or plot shows, derived afresh from the stored results.
#pragma once
#include "circuit/analysis.h"

namespace zenta {

struct Program;

// Frequency, dB (or |Z|), phase in degrees, group delay (or Z real part) and output
// voltage (or Z imaginary part) of every point of the requested kind.
void derive_columns(Program& program, DerivedColumns& columns);

}  // namespace zenta
