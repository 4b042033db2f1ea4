// SPICE netlists from circuit files.
#include "zentaplot/spice.h"

#include <ostream>

#include "zentaplot/cli.h"

namespace zp {

int run_spice(const std::vector<std::string_view>&, std::ostream&, std::ostream& err) {
  err << "zentaplot: --spice is not available yet\n";
  return kExitBadInput;
}

}  // namespace zp
