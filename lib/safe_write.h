// The one way the suite replaces a file: a fresh temporary file beside it, written,
// synced, then renamed over the old name, so that a failure never leaves half a file.
#pragma once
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

// The cause of a failed file operation in words ("No space left on device").
std::string error_cause(int status);

}  // namespace zt
