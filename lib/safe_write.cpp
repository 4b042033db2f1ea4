// Replace-by-rename writing: mkostemp in the target's directory, write, fsync, rename.
#include "lib/safe_write.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zt {

namespace {

// errno of a failed call, never 0 (a status of 0 would read as success).
int last_error() { return errno != 0 ? errno : EIO; }

// The directory that holds `path` ("." for a bare name).
std::string parent_of(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int write_all(int fd, const std::string& text) {
  const char* at = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, at, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

int write_file_safely(const std::string& path, const std::vector<std::string>& lines) {
  std::string parent = parent_of(path);
  std::size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp = (parent == "/" ? "/" : parent + "/") + "." + base + ".XXXXXX";
  // O_EXCL under a random name: nothing planted beforehand can be opened through it.
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return last_error();
  // The new file gets the old one's permissions, or the ordinary ones of a new file.
  struct stat old {};
  mode_t mode;
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    mode = old.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  int status = 0;
  if (::fchmod(fd, mode) != 0) status = last_error();
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
  if (status == 0) status = write_all(fd, text);
  if (status == 0 && ::fsync(fd) != 0) status = last_error();
  if (::close(fd) != 0 && status == 0) status = last_error();
  if (status == 0 && ::rename(temp.c_str(), path.c_str()) != 0) status = last_error();
  if (status != 0) {
    ::unlink(temp.c_str());
    return status;
  }
  // The rename itself survives a crash only once the directory is synced; a directory
  // that cannot be synced (some file systems) still holds the complete new file.
  int dir = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return 0;
}

std::string error_cause(int status) { return std::strerror(status); }

}  // namespace zt
