// Replace-by-rename writing: mkostemp in the target's directory, write, fsync, rename;
// then the leftovers of earlier writes of the file that were killed before their rename.
#include "lib/safe_write.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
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

// Leftovers of writes stopped before their rename (SIGKILL, a power cut) are removed by
// the next write of the same file. A writer of these small files is done within
// seconds; one in another process-id namespace or host sharing the directory would look
// gone, so even then a file must have stood unchanged a while. A process id in use is
// taken for the writer, unless the file is older than any write (the id was reused).
constexpr time_t kGoneWriterAge = 10;            // seconds
constexpr time_t kLiveWriterAge = 24 * 60 * 60;  // seconds

// The temporary name of a write of `base` by process `pid`: ".BASE.PID.XXXXXX".
std::string temporary_prefix(const std::string& base, long pid) { return "." + base + "." + std::to_string(pid) + "."; }

bool is_name_character(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Whether `name` is exactly a temporary name of `base`; `pid` gets its writer.
bool is_temporary_name(std::string_view name, const std::string& base, long& pid) {
  if (name.size() < base.size() + 2 || name[0] != '.' || name.substr(1, base.size()) != base ||
      name[base.size() + 1] != '.')
    return false;
  std::string_view rest = name.substr(base.size() + 2);  // PID.XXXXXX
  const std::size_t dot = rest.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot > 9 || rest[0] == '0' || rest.size() != dot + 7) return false;
  pid = 0;
  for (char c : rest.substr(0, dot)) {
    if (c < '0' || c > '9') return false;
    pid = 10 * pid + (c - '0');
  }
  for (char c : rest.substr(dot + 1))
    if (!is_name_character(c)) return false;
  return true;
}

bool writer_is_gone(long pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

void remove_leftovers(const std::string& parent, const std::string& base) {
  DIR* dir = ::opendir(parent.c_str());
  if (dir == nullptr) return;
  const time_t now = ::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    long pid = 0;
    if (!is_temporary_name(entry->d_name, base, pid)) continue;
    // Only a plain file of this user, under this one name: never a link or a directory.
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid() || st.st_nlink != 1)
      continue;
    // This process's own id counts as live: only an old file under it is another's.
    const time_t age = now - st.st_mtime;
    if ((writer_is_gone(pid) && age >= kGoneWriterAge) || age >= kLiveWriterAge)
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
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
  std::string temp = (parent == "/" ? "/" : parent + "/") + temporary_prefix(base, ::getpid()) + "XXXXXX";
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
  remove_leftovers(parent, base);
  return 0;
}

std::string error_cause(int status) { return std::strerror(status); }

}  // namespace zt
