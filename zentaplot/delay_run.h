// The exact group delay over a whole solved run, for zentaplot's command line and the
// Python module alike.
#pragma once
#include "zentaplot/data.h"
#include "zentaplot/suite.h"

namespace zp {

// The exact group delay at every point of a response run into r.exact_delay; NaN where it
// is not defined. A long sweep is shared with a few more threads; which thread works out a
// point does not change its result.
void add_exact_delay(const suite::Circuit& circuit, Response& r);

}  // namespace zp
