// What the session and file fuzzers share: a scratch working directory, emptied before
// every input, a fixed clock, no command interpreter, and the input cut into lines.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

#include "lib/clock.h"
#include "lib/shell_escape.h"

namespace fuzzing {

// The screen of a fuzzed session: everything written is dropped.
struct NullBuffer : std::streambuf {
  int overflow(int c) override { return c; }
};

inline zt::ClockReading fixed_clock() { return {14, 30, 12, 6, 1993}; }
inline int no_command(const std::string&) { return 0; }

// The scratch directory of the process, removed with everything in it when the process
// exits (CI runs the targets on every change: nothing may pile up in /tmp).
struct ScratchDirectory {
  std::filesystem::path path;
  ~ScratchDirectory() {
    if (path.empty()) return;
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(path, ignored);
  }
};

// Enters a fresh scratch directory once; later calls only empty it, keeping `keep`.
inline const std::filesystem::path& enter_scratch(std::string_view keep) {
  static ScratchDirectory guard;
  const std::filesystem::path& scratch = guard.path;
  if (scratch.empty()) {
    char name[] = "/tmp/zenta-fuzz-XXXXXX";
    if (mkdtemp(name) == nullptr) std::abort();
    guard.path = name;
    std::filesystem::current_path(scratch);
    zt::set_clock(fixed_clock);
    zt::set_command_runner(no_command);  // typed commands must never reach a shell
  }
  for (const auto& entry : std::filesystem::directory_iterator(scratch))
    if (entry.path().filename() != keep) std::filesystem::remove_all(entry.path());
  return scratch;
}

// The typed session: at most `max_lines` lines, without the directory commands, so that
// every file the session writes stays inside the scratch directory.
inline std::string session_lines(const std::uint8_t* data, std::size_t size, int max_lines) {
  std::string out;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  int lines = 0;
  while (!text.empty() && lines < max_lines) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    std::size_t first = line.find_first_not_of(' ');
    std::string_view word = first == std::string_view::npos ? std::string_view() : line.substr(first, 2);
    auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
    bool directory = !word.empty() && (word[0] == '&' || (word.size() == 2 && lower(word[0]) == 'd' &&
                                                         (lower(word[1]) == 'r' || lower(word[1]) == 'i')));
    if (directory) continue;
    out.append(line);
    out.push_back('\n');
    ++lines;
  }
  return out;
}

}  // namespace fuzzing
