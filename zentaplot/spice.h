// SPICE netlists from circuit files: `zentaplot --spice FILE.ZCI`.
#pragma once
#include <iosfwd>
#include <string_view>
#include <vector>

namespace zp {

// Handles a whole invocation that holds --spice; args excludes the program name.
// Returns the exit status (0 written, 2 bad input); messages to err, summary to out.
int run_spice(const std::vector<std::string_view>& args, std::ostream& out, std::ostream& err);

}  // namespace zp
