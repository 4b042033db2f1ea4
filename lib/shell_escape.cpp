// The DOS escape on this platform: /bin/sh -c, or an interactive /bin/sh for COMMAND.
#include "lib/shell_escape.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <sys/wait.h>
#include <unistd.h>

#include "lib/data_dir.h"
#include "lib/fd_input.h"

namespace zt {

namespace {

constexpr std::array<std::string_view, 6> kSuitePrograms{"zenta", "mzenta", "sigshape", "msigshap", "zentacfg",
                                                          "mzentacfg"};

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

int shell_runner(const std::string& line) {
  bool interactive = false;
  std::string command = shell_command_line(line, interactive);
  // The nested shell ends on EXIT as well as on exit: a start-up file read through ENV.
  char env_file[] = "/tmp/zenta-shell-XXXXXX";
  bool have_env = false;
  if (interactive) {
    int fd = mkstemp(env_file);
    if (fd >= 0) {
      static constexpr std::string_view kProfile = "EXIT() { exit \"$@\"; }\n";
      have_env = write(fd, kProfile.data(), kProfile.size()) == static_cast<ssize_t>(kProfile.size());
      close(fd);
    }
  }
  std::fflush(nullptr);
  hand_over_input();  // the started program reads exactly the rest of the session
  pid_t pid = fork();
  if (pid == 0) {
    // An ignored signal stays ignored across exec: the command gets the usual file-size limit.
    std::signal(SIGXFSZ, SIG_DFL);
    std::string bin = running_program_directory();
    const char* old_path = std::getenv("PATH");
    std::string path = old_path ? old_path : "/usr/bin:/bin";
    if (!bin.empty()) path = bin + ":" + path;
    setenv("PATH", path.c_str(), 1);
    if (interactive) {
      // bash reads a pipe one byte at a time, so lines typed after EXIT stay for us.
      bool bash = access("/bin/bash", X_OK) == 0;
      bool terminal = isatty(0) != 0;
      if (have_env) setenv(bash ? "BASH_ENV" : "ENV", env_file, 1);
      if (bash && terminal) execl("/bin/bash", "bash", "--rcfile", env_file, "-i", static_cast<char*>(nullptr));
      if (bash) execl("/bin/bash", "bash", "-s", static_cast<char*>(nullptr));
      execl("/bin/sh", "sh", "-i", static_cast<char*>(nullptr));
    } else {
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  int status = 0;
  int result = -1;
  if (pid > 0) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  if (interactive) unlink(env_file);
  return result;
}

CommandRunner g_runner = shell_runner;

}  // namespace

std::string shell_command_line(const std::string& line, bool& interactive) {
  std::size_t start = line.find_first_not_of(" \t");
  interactive = false;
  if (start == std::string::npos) return line;
  std::size_t end = line.find_first_of(" \t", start);
  if (end == std::string::npos) end = line.size();
  std::string word = lower(std::string_view(line).substr(start, end - start));
  if (word == "command") {
    interactive = true;
    return line;
  }
  for (std::string_view name : kSuitePrograms)
    if (word == name) return line.substr(0, start) + word + line.substr(end);
  return line;
}

int run_system_command(const std::string& line) { return g_runner(line); }

void set_command_runner(CommandRunner runner) { g_runner = runner ? runner : shell_runner; }

}  // namespace zt
