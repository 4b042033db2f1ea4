// File-name check and the disk dialogue.
#include "lib/file_dialogue.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "lib/console.h"
#include "lib/fixed_format.h"

namespace zt {

namespace {


// The directory that holds `path` ("." for a bare name).
std::string parent_of(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // A slash at position 0 means the root is the parent; substr(0, 0) would give an empty path,
  // which names no directory.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// stat follows symbolic links, so a link to a directory counts. A failed stat also reads as false,
// so the caller cannot tell a missing path from one it may not look at.
bool is_directory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// errno of a failed call, never 0 (a status of 0 would read as success).
int last_error() { return errno != 0 ? errno : EIO; }

int open_for_reading(DataFile& file) {
  struct stat info {};
  if (::stat(file.path.c_str(), &info) != 0) return last_error();
  // A stream can open a directory without an error on Linux and fail only at the first read, so
  // directories are refused here.
  if (S_ISDIR(info.st_mode)) return EISDIR;
  // Cleared so that an old errno is not reported if the stream fails without setting one;
  // last_error() then gives EIO.
  errno = 0;
  file.input.open(file.path, std::ios::in | std::ios::binary);
  return file.input.is_open() ? 0 : last_error();
}

// Writing is only decided here: the file is written later, by write_file_safely.
int check_new_file(const DataFile& file) {
  std::string parent = parent_of(file.path);
  if (!is_directory(parent)) return ENOENT;
  struct stat info {};
  // lstat, not stat: a symbolic link whose target is missing still occupies the name and must lead
  // to the Over-Write question.
  if (::lstat(file.path.c_str(), &info) == 0) return EEXIST;
  if (::access(parent.c_str(), W_OK) != 0) return last_error();
  return 0;
}

// Runs after a yes to Over-Write. It does not answer EEXIST, so the loop in open_data_file asks
// that question at most once.
int check_replacement(const DataFile& file) {
  if (is_directory(file.path)) return EISDIR;
  if (::access(file.path.c_str(), W_OK) != 0) return last_error();
  if (::access(parent_of(file.path).c_str(), W_OK) != 0) return last_error();
  return 0;
}

// A kind name that starts a line: its leading blank (" Circuit") is the carriage control;
// a name without one gets a blank control, so that no letter is lost.
std::string kind_record(const std::string& kind_name) {
  return !kind_name.empty() && kind_name[0] == ' ' ? kind_name : " " + kind_name;
}

// "<kind> Filename "NAME" ..." after an empty line, left open.
void write_name_question(Console& con, const FileDialogue& d, const DataFile& file, std::string_view text) {
  screen_line(con, " ");
  screen_open(con, kind_record(d.kind_names[file.kind - 1]) + " Filename \"" + trim_right(file.name) + "\"" +
                       std::string(text));
}

}  // namespace

int build_file_path(Console& con, const FileDialogue& d, int kind, std::string& name, std::string& path) {
  name = pad_right(name, kFileNameWidth);
  std::string stem = trim_right(name);
  if (stem.empty()) {
    screen_message(con, " No filename entered" + d.name_suffix);
    return kNameRejected;
  }
  int status = 0;
  // Runs over the name without its trailing blanks, so a blank inside it is refused: "AB C" fails.
  // After a bad character the loop goes on, so the remaining letters are still folded in `name`.
  for (std::size_t i = 0; i < stem.size(); ++i) {
    char& c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    bool letter = c >= 'A' && c <= 'Z';
    // Digits and underscores pass only after the first column: "A1_" is accepted, "1A" is not.
    bool later = i > 0 && ((c >= '0' && c <= '9') || c == '_');
    if (!letter && !later) status = kNameRejected;
  }
  if (status != 0) {
    screen_message(con, " Improper character in name" + d.name_suffix);
    return status;
  }
  // Kind 2 takes 4 characters from offset 4, ".ZSN". No slash is inserted, so a non-blank
  // directory must bring its own.
  path = trim_right(d.directory) + trim_right(name) + std::string(kExtensionList.substr(4 * (kind - 1), 4));
  return 0;
}

int open_data_file(Console& con, const FileDialogue& d, int code, std::string& word2, DataFile& file) {
  // The code is taken apart from the right: 211 gives given 1, direction 1 and kind 2 + 1 = 3.
  const int given = code % 10;
  code /= 10;
  file.direction = code % 10;
  file.kind = code / 10 + 1;
  // Set before any question, so the early returns at end of input or on a bad name already carry
  // the right status.
  file.status = kNameRejected;
  file.path.clear();
  // Opening an ifstream that is still open fails, so a reused DataFile is closed first.
  if (file.input.is_open()) file.input.close();
  const std::string& kind_name = d.kind_names[file.kind - 1];

  bool named = given == 1;
  if (named) {
    file.name = pad_right(word2.substr(0, std::min(word2.size(), kFileNameWidth)), kFileNameWidth);
  } else if (file.kind == kCircuitFile && d.offers_current_name && !is_blank(d.current_name)) {
    screen_line(con, " ");
    screen_open(con, kind_record(kind_name) + " Filename \"" + trim_right(d.current_name) +
                         "\" presently exists, use it? [Y/n] ");
    std::string answer;
    if (!read_line(con, answer, 1)) return file.status;
    screen_line(con, " ");
    if (answer_is_yes(answer[0], true)) {
      file.name = pad_right(d.current_name, kFileNameWidth);
      named = true;
    }
  }
  // Also reached when the current name was offered and declined.
  if (!named) {
    screen_line(con, " ");
    if (file.direction == kWriting) screen_open(con, " Filename for Writing " + kind_name + " to disk: ");
    else screen_open(con, " Filename for Reading " + kind_name + " from disk: ");
    if (!read_line(con, word2, 48)) return file.status;
    // Only the first 8 columns count: "LONGNAME1" becomes "LONGNAME", with no message.
    file.name = pad_right(word2.substr(0, kFileNameWidth), kFileNameWidth);
  }
  if (build_file_path(con, d, file.kind, file.name, file.path) != 0) return file.status;

  int status = file.direction == kWriting ? check_new_file(file) : open_for_reading(file);
  // Each pass handles one nonzero status; only a yes to Over-Write computes a new one and goes
  // round again, the other branches leave the loop.
  while (status != 0) {
    if (status == EEXIST && file.direction == kWriting) {
      write_name_question(con, d, file, " already exists; Over-Write? [y/N] ");
      std::string answer;
      if (!read_line(con, answer, 1)) return file.status = kNameRejected;
      if (!answer_is_yes(answer[0], false)) {
        cancel_disk_operation(con);
        // The status stays EEXIST, so a declined Over-Write returns nonzero and the caller does
        // not take the path as confirmed.
        break;
      }
      status = check_replacement(file);
    } else if (status == ENOENT || status == ENOTDIR) {
      write_name_question(con, d, file, " or directory does not exist");
      cancel_disk_operation(con);
      break;
    } else {
      report_disk_error(con, status);
      break;
    }
  }
  file.status = status;
  return status;
}

void report_disk_error(Console& con, int status) {
  screen_line(con, " ");
  screen_open(con, " Disk operations ERROR...code =" + format_i(status, 5));
  cancel_disk_operation(con);
}

void cancel_disk_operation(Console& con) {
  screen_line(con, " ");
  screen_text(con, "  Disk Operation cancelled");
}

}  // namespace zt
