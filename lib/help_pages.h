// The help command of both programs: a plain text file shown in pages of 22 lines.
#pragma once
#include <string_view>

namespace zt {

struct Console;

// Shows `line_count` lines of `file_name` (80 columns; missing lines blank; column 1 of each
// line is its carriage control) in pages of `page_lines`, asking "More? [Y/n]" after each
// page but the last. A file that cannot be opened writes `missing_message` instead.
// Returns false when the input ended.
bool show_help_pages(Console& con, const char* file_name, int line_count, int page_lines,
                     std::string_view missing_message);

}  // namespace zt
