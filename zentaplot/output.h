// Where zentaplot's files go: the names it refuses to replace, the files of a run written
// all or none, and standard output for "-o -".
#pragma once
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace zp {

// The -o name that means standard output.
constexpr std::string_view kStandardOutput = "-";

struct OutputFile {
  std::string path;
  std::string content;
};

// "" when every output may be replaced, else why one may not: it exists and is not a
// regular file (a device, a FIFO, a directory), or it is one of the input files (the same
// file on the same device, whatever the path's spelling or links).
std::string refuse_outputs(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs);

// Writes every file or none (zt::write_files_safely): each complete beside its target
// first, then all renamed into place, a replaced file put back when a later one fails.
// Returns "" or "cannot write PATH: cause".
std::string write_all(const std::vector<OutputFile>& files);

// The text onto `out` (standard output); "" or the message.
std::string write_standard_output(std::ostream& out, const std::string& text);

}  // namespace zp
