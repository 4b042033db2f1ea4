// Help pages: read the whole file, then page through it on the screen.
#include "lib/help_pages.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "lib/console.h"
#include "lib/data_dir.h"
#include "lib/fixed_format.h"
#include "lib/line_reader.h"

namespace zt {

namespace {

constexpr int kMaxHelpLines = 200;
constexpr std::size_t kHelpWidth = 80;

}  // namespace

bool show_help_pages(Console& con, const char* file_name, int line_count, int page_lines,
                     std::string_view missing_message) {
  // A directory opens as a file but reads as nothing: it is no help file either.
  std::error_code no_status;
  std::ifstream file;
  if (!std::filesystem::is_directory(file_name, no_status)) file.open(file_name);
  // The working directory's own copy comes first; without one, the copy installed with
  // the programs.
  if (!file.is_open() && !std::filesystem::exists(std::filesystem::symlink_status(file_name, no_status))) {
    const std::string installed = installed_data_file(file_name);
    if (!installed.empty() && !std::filesystem::is_directory(installed, no_status)) file.open(installed);
  }
  if (!file.is_open() || !file) {
    screen_text(con, missing_message);
    return true;
  }
  if (line_count > kMaxHelpLines) line_count = kMaxHelpLines;
  std::array<std::string, kMaxHelpLines> lines;
  for (int i = 0; i < line_count; ++i) {
    std::string& line = lines[static_cast<std::size_t>(i)];
    // A line far longer than a help line (a device, a file that is no help file) is not
    // read to its end: the file is refused as one that cannot be read.
    if (read_bounded_line(file, line, line_bound(kHelpWidth)) == LineRead::too_long) {
      screen_text(con, missing_message);
      return true;
    }
    line = pad_right(line, kHelpWidth);
  }
  file.close();
  const int pages = line_count / page_lines;
  for (int page = 0; page < pages; ++page) {
    screen_line(con, " ");
    for (int i = 0; i < page_lines; ++i)
      screen_line(con, trim_right(lines[static_cast<std::size_t>(page * page_lines + i)]));
    if (page == pages - 1) return true;
    screen_line(con, " ");
    screen_open(con, "   More? [Y/n] : ");
    std::string answer;
    if (!read_line(con, answer, 1)) return false;
    if (!answer_is_yes(answer[0], true)) return true;
  }
  return true;
}

}  // namespace zt
