// What both programs' transcript tests share: reading a fixture, the fixed clock, the
// recorder that stands in for the command interpreter, and a readable first difference.
#pragma once
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <csignal>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lib/clock.h"
#include "lib/shell_escape.h"

namespace transcript {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline zt::ClockReading fixed_clock() { return {14, 30, 12, 6, 1993}; }

// The lines handed to the command interpreter during a session.
inline std::vector<std::string>& commands_run() {
  static std::vector<std::string> lines;
  return lines;
}
inline int record_command(const std::string& line) {
  commands_run().push_back(line);
  return 0;
}

// A session's surroundings: a fresh scratch directory as the working directory, the fixed
// clock and the command recorder; leave() puts everything back.
struct Scene {
  std::filesystem::path old_cwd;
  std::filesystem::path scratch;

  void enter(const std::string& name) {
    old_cwd = std::filesystem::current_path();
    scratch = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    std::filesystem::current_path(scratch);
    zt::set_clock(fixed_clock);
    zt::set_command_runner(record_command);
    commands_run().clear();
  }
  void leave() {
    zt::set_clock(nullptr);
    zt::set_command_runner(nullptr);
    std::filesystem::current_path(old_cwd);
    std::filesystem::remove_all(scratch);
  }
};

// A file-size limit of 0 bytes for the session ("ulimit -f 0"), as a full disk would fail
// every write; the limit and the signal's own handling come back afterwards.
struct NoFileSpace {
  rlimit old{};
  void (*old_handler)(int) = SIG_DFL;
  void apply() {
    old_handler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit none = old;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &none);
  }
  void restore() {
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
  }
};

// Typed input in which a line "^C" stands for Ctrl-C pressed while the program waits for
// the next line: that read is broken off (the signal, then no input), and the lines after
// the mark are typed next. Ctrl-C is caught only where a handler is installed
// (zt::install_signal_handlers(true)), as at a terminal.
class InterruptingInput : public std::streambuf {
 public:
  explicit InterruptingInput(const std::string& typed) {
    std::string part;
    std::stringstream lines(typed);
    for (std::string l; std::getline(lines, l);) {
      if (l == "^C") {
        parts_.push_back(part);
        part.clear();
      } else {
        part += l + "\n";
      }
    }
    parts_.push_back(part);
  }

 protected:
  int_type underflow() override {
    while (next_ < parts_.size()) {
      if (next_ > 0 && !raised_) {
        raised_ = true;
        std::raise(SIGINT);
        return traits_type::eof();
      }
      std::string& part = parts_[next_++];
      raised_ = false;
      if (part.empty()) continue;
      setg(part.data(), part.data(), part.data() + part.size());
      return traits_type::to_int_type(*gptr());
    }
    return traits_type::eof();
  }

 private:
  std::vector<std::string> parts_;
  std::size_t next_ = 0;
  bool raised_ = false;
};

// The screen, with Ctrl-C pressed once while the program writes line `line` (counted from
// 1): as the line end that ends line `line` - 1 is written.
class InterruptingScreen : public std::streambuf {
 public:
  explicit InterruptingScreen(int line) : line_(line) {}
  const std::string& text() const { return text_; }

 protected:
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    text_.push_back(traits_type::to_char_type(c));
    if (c == '\n' && ++ends_ == line_ - 1) std::raise(SIGINT);
    return c;
  }

 private:
  std::string text_;
  int line_;
  int ends_ = 0;
};

// The first differing line, with three lines of context on either side.
inline std::string describe_difference(const std::string& expected, const std::string& actual) {
  auto lines = [](const std::string& s) {
    std::vector<std::string> out;
    std::stringstream in(s);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  };
  auto e = lines(expected), a = lines(actual);
  std::size_t i = 0;
  while (i < e.size() && i < a.size() && e[i] == a[i]) ++i;
  std::ostringstream msg;
  msg << "first difference at line " << i + 1 << "\n";
  for (std::size_t j = (i >= 3 ? i - 3 : 0); j < std::max(e.size(), a.size()) && j < i + 4; ++j) {
    if (j < e.size()) msg << (j < i ? "  " : "- ") << '[' << e[j] << "]\n";
    if (j >= i && j < a.size()) msg << "+ " << '[' << a[j] << "]\n";
  }
  return msg.str();
}

// A shell command run in `dir`, its output (standard error included) and exit status.
struct ProcessResult {
  std::string out;
  int status = -1;
};

inline ProcessResult run_in(const std::filesystem::path& dir, const std::string& command) {
  std::string full = "cd '" + dir.string() + "' && " + command + " 2>&1";
  ProcessResult r;
  FILE* pipe = popen(full.c_str(), "r");
  if (pipe == nullptr) return r;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
  int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// An empty scratch directory of this test process under the system's temporary directory.
inline std::filesystem::path fresh_directory(const std::string& name) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace transcript
