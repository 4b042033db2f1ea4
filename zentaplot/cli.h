// The command line of zentaplot: options, the files it reads and what it writes.
#pragma once
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace zp {

constexpr int kExitOk = 0;          // every requested file written
constexpr int kExitCannotWrite = 1; // an output file could not be written (none is left half-written)
constexpr int kExitBadInput = 2;    // bad arguments, or a missing or damaged input file

// Runs one invocation; args excludes the program name. The one-line summary goes to out,
// messages to err. Returns the exit status.
int run(const std::vector<std::string_view>& args, std::ostream& out, std::ostream& err);

// The texts of --help and --version.
std::string help_text();
std::string version_text();

}  // namespace zp
