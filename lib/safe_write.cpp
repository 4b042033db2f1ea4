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

// A file's new content, complete and synced under its temporary name, not yet renamed.
struct Prepared {
  std::string path;       // the file it replaces
  std::string parent;     // the directory of both
  std::string base;       // the file's own name
  std::string temporary;  // "" once renamed into place or removed
};

void split_path(const std::string& path, Prepared& p) {
  p.path = path;
  p.parent = parent_of(path);
  std::size_t slash = path.find_last_of('/');
  p.base = slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new empty file of a unique temporary name beside `p.path`; -1 on failure.
int make_temporary(const Prepared& p, std::string& name) {
  name = (p.parent == "/" ? "/" : p.parent + "/") + temporary_prefix(p.base, ::getpid()) + "XXXXXX";
  // O_EXCL under a random name: nothing planted beforehand can be opened through it.
  return ::mkostemp(name.data(), O_CLOEXEC);
}

// Writes `text` to a new temporary file beside `path` and syncs it. Returns 0, or the
// errno of the step that failed, with no temporary file left.
int prepare(const std::string& path, const std::string& text, Prepared& p) {
  split_path(path, p);
  std::string temp;
  int fd = make_temporary(p, temp);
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
  if (status == 0) status = write_all(fd, text);
  if (status == 0 && ::fsync(fd) != 0) status = last_error();
  if (::close(fd) != 0 && status == 0) status = last_error();
  if (status != 0) {
    ::unlink(temp.c_str());
    return status;
  }
  p.temporary = temp;
  return 0;
}

// The rename itself survives a crash only once the directory is synced; a directory
// that cannot be synced (some file systems) still holds the complete new file.
void sync_directory(const std::string& parent) {
  int dir = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

// One file of a set in its course: what it replaced is kept under `backup` until every
// file of the set is in place.
struct Replacement {
  Prepared file;
  std::string backup;    // the replaced file, under a temporary name ("" none)
  bool backup_linked;    // the backup is a second name of the file still at `path`
  bool placed;           // the new file is at `path`
};

// Keeps the file now at `r.file.path`, if any, under a new temporary name. A second link
// leaves the name in place throughout; where links cannot be made, the file is moved.
int keep_old(Replacement& r) {
  struct stat st {};
  if (::lstat(r.file.path.c_str(), &st) != 0) return errno == ENOENT ? 0 : last_error();
  if (S_ISDIR(st.st_mode)) return EISDIR;  // as the rename over it would fail; never moved
  std::string name;
  int fd = make_temporary(r.file, name);
  if (fd < 0) return last_error();
  ::close(fd);
  // The name was made exclusively; link() then refuses anything planted under it since.
  ::unlink(name.c_str());
  if (::link(r.file.path.c_str(), name.c_str()) == 0) {
    r.backup_linked = true;
  } else if (errno == EEXIST || ::rename(r.file.path.c_str(), name.c_str()) != 0) {
    return last_error();
  }
  r.backup = name;
  return 0;
}

// Undoes one file's course, whatever point it reached.
void put_back(Replacement& r) {
  if (!r.file.temporary.empty()) ::unlink(r.file.temporary.c_str());
  if (r.placed && r.backup.empty()) ::unlink(r.file.path.c_str());
  if (!r.backup.empty()) {
    if (r.placed || !r.backup_linked) ::rename(r.backup.c_str(), r.file.path.c_str());
    else ::unlink(r.backup.c_str());
  }
}

}  // namespace

int write_file_safely(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
  Prepared p;
  int status = prepare(path, text, p);
  if (status != 0) return status;
  if (::rename(p.temporary.c_str(), path.c_str()) != 0) {
    status = last_error();
    ::unlink(p.temporary.c_str());
    return status;
  }
  sync_directory(p.parent);
  remove_leftovers(p.parent, p.base);
  return 0;
}

int write_files_safely(const std::vector<FileText>& files, std::size_t& failed) {
  std::vector<Replacement> set(files.size(), Replacement{{}, {}, false, false});
  int status = 0;
  for (failed = 0; failed < files.size() && status == 0; ++failed)
    status = prepare(files[failed].path, files[failed].text, set[failed].file);
  if (status == 0) {
    for (failed = 0; failed < files.size() && status == 0; ++failed) {
      Replacement& r = set[failed];
      status = keep_old(r);
      if (status == 0 && ::rename(r.file.temporary.c_str(), r.file.path.c_str()) != 0) status = last_error();
      if (status == 0) {
        r.file.temporary.clear();
        r.placed = true;
      }
    }
  }
  if (status != 0) {
    --failed;
    for (Replacement& r : set) put_back(r);
    for (const Replacement& r : set) sync_directory(r.file.parent);
    return status;
  }
  // Every file is in place: only now may what they replaced go.
  for (const Replacement& r : set) sync_directory(r.file.parent);
  for (const Replacement& r : set)
    if (!r.backup.empty()) ::unlink(r.backup.c_str());
  for (const Replacement& r : set) remove_leftovers(r.file.parent, r.file.base);
  return 0;
}

std::string error_cause(int status) { return std::strerror(status); }

}  // namespace zt
