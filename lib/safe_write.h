// The one way the suite replaces a file: a fresh temporary file beside it, written,
// synced, then renamed over the old name, so that a failure never leaves half a file;
// and a set of files replaced so, all of them or none.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace zt {

// Writes the lines (each given "\n"; a caller wanting CRLF ends its lines with "\r") to a
// temporary file of a unique name in the same directory, created exclusively (a link
// planted under any name is never followed), syncs it and renames it over `path`.
// Returns 0, or the errno of the step that failed; the old file is then untouched and no
// temporary file is left. The temporary name is ".NAME.PID.XXXXXX"; after a write that
// succeeded, such files of this user left by earlier writes of NAME are removed once
// their writer process is gone (or they are older than a day), and nothing else.
int write_file_safely(const std::string& path, const std::vector<std::string>& lines);

// One file of a set: its name and its whole content, written as it is.
struct FileText {
  std::string path;
  std::string text;
};

// Writes every file of the set as write_file_safely does, in two rounds: first each one
// complete and synced under its temporary name, then each renamed into place, the file it
// replaces kept under a temporary name of its own until all are in place. Returns 0, or
// the errno of the step that failed with `failed` the index of its file; every file of
// the set is then as it was before (a replaced one put back), and no temporary file is left.
int write_files_safely(const std::vector<FileText>& files, std::size_t& failed);

// The cause of a failed file operation in words ("No space left on device").
std::string error_cause(int status);

}  // namespace zt
