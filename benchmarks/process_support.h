// What the whole-process benchmarks share: a scratch directory removed at exit, finding
// ngspice, and timing one run of a program.
#pragma once
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench {

// A fresh directory under the temporary directory, named by `prefix` and this process,
// removed when the process exits.
inline std::filesystem::path scratch_directory(const std::string& prefix) {
  std::filesystem::path d = std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()));
  std::filesystem::create_directories(d);
  // Removed at exit by a copy of its name: the path itself is gone by then.
  static char name[4096];
  d.string().copy(name, sizeof name - 1);
  std::atexit([] {
    std::error_code unused;
    std::filesystem::remove_all(std::filesystem::path(name), unused);
  });
  return d;
}

inline std::string find_ngspice() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    std::string path = std::string(dir) + "/ngspice";
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

// Runs argv in `dir` with `input_file` as standard input and the output thrown away;
// returns the wall-clock seconds, or a negative value when it could not start, did not
// exit, or (with `must_succeed`) exited with a status other than 0.
inline double run_timed_in(const std::filesystem::path& dir, const std::vector<std::string>& argv,
                           const std::string& input_file, bool must_succeed) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input_file.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const std::filesystem::path old_dir = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  int status = 0;
  const bool started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
  if (started) waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::filesystem::current_path(old_dir);
  posix_spawn_file_actions_destroy(&actions);
  const bool ok = started && WIFEXITED(status) && (!must_succeed || WEXITSTATUS(status) == 0);
  return ok ? seconds : -1.0;
}

}  // namespace bench
