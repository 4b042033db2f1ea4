// The non-template parts of the shell: splitting, the ruler, the DOS escape.
#include "lib/shell.h"

#include "lib/fixed_format.h"
#include "lib/shell_escape.h"

namespace zt {

namespace {

constexpr int kRulerBarColumn = 69;  // a 48-column answer after the longest label ends here
constexpr std::size_t kWordColumns = 64;
constexpr std::size_t kEscapeLineWidth = 128;

}  // namespace

void improper_command(Console& con) { screen_text(con, "  Improper command" + con.reenter_suffix); }

WordSpans split_words(CommandLine& line, std::string& word1, std::string& word2) {
  const std::string_view text(line.text);
  const WordSpans w = locate_words(text.substr(0, kWordColumns));
  word1.assign(kFieldWidth, ' ');
  word2.assign(kFieldWidth, ' ');
  line.command_index = 0;
  line.argument_index = 0;
  line.argument_start = w.start2;
  // A word that runs to column 64 with no blank after it has no end and counts as missing.
  if (w.start1 > 0 && w.end1 > 0) {
    word1 = pad_right(text.substr(w.start1 - 1, w.end1 - w.start1), kFieldWidth);
    line.command_index = -1;
  }
  if (w.start2 > 0 && w.end2 > 0) {
    word2 = pad_right(text.substr(w.start2 - 1, w.end2 - w.start2), kFieldWidth);
    line.argument_index = -1;
  }
  return w;
}

std::string rest_of_line(const CommandLine& line) {
  const std::size_t last = line.text.find_last_not_of(' ');
  const std::size_t start = static_cast<std::size_t>(line.argument_start - 1);
  return pad_right(std::string_view(line.text).substr(start, last + 1 - start), kFieldWidth);
}

bool ask_under_ruler(Console& con, std::string_view label, std::string& answer) {
  screen_text(con, blanks(kRulerBarColumn - 1) + "|");
  screen_open(con, "+" + std::string(label));
  std::string typed;
  if (!read_line(con, typed, kFieldWidth)) return false;
  answer = typed;
  return true;
}

bool prompt_argument(Console& con, bool given, std::string_view label, std::string& word2) {
  return given || ask_under_ruler(con, label, word2);
}

bool dos_escape(Console& con, std::string_view message) {
  screen_text(con, message);
  std::string line;
  if (!read_line(con, line, kEscapeLineWidth)) return false;
  const std::size_t last = line.find_last_not_of(" \t");
  if (last == std::string::npos) return true;
  line.resize(last + 1);
  run_system_command(line);
  return true;
}

}  // namespace zt
