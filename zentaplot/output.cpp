// zentaplot's writing: refusals by what the names are on disk, and the suite's safe writes.
#include "zentaplot/output.h"

#include <cerrno>
#include <ostream>

#include <sys/stat.h>

#include "lib/safe_write.h"

namespace zp {

namespace {

const char* kind_of_file(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

}  // namespace

std::string refuse_outputs(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs) {
  for (const std::string& path : outputs) {
    // Through links: what a reader of the name would get is what must not be lost.
    struct stat out {};
    if (::stat(path.c_str(), &out) != 0) continue;  // a new name; a fault to report when written
    if (!S_ISREG(out.st_mode))
      return path + " is " + kind_of_file(out.st_mode) + ", not a regular file: it is not replaced; nothing written";
    for (const std::string& input : inputs) {
      struct stat in {};
      if (::stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
        return path + " is the input file " + input + ": it is not replaced; nothing written";
    }
  }
  return "";
}

std::string write_all(const std::vector<OutputFile>& files) {
  std::vector<zt::FileText> set;
  set.reserve(files.size());
  for (const OutputFile& f : files) set.push_back({f.path, f.content});
  std::size_t failed = 0;
  const int status = zt::write_files_safely(set, failed);
  if (status == 0) return "";
  return "cannot write " + files[failed].path + ": " + zt::error_cause(status);
}

std::string write_standard_output(std::ostream& out, const std::string& text) {
  errno = 0;
  out << text;
  out.flush();
  if (out) return "";
  const int cause = errno;
  return "cannot write standard output" + (cause != 0 ? ": " + zt::error_cause(cause) : std::string());
}

}  // namespace zp
