// Block reads of standard input: every mode reads the same lines, and a hand-over leaves
// exactly the bytes not yet delivered on the descriptor, as one-byte reads would.
#include "lib/fd_input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <istream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Mode = zt::FdInputBuffer::Mode;

std::string read_rest(int fd) {
  std::string rest;
  char chunk[4096];
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) rest.append(chunk, static_cast<std::size_t>(n));
  return rest;
}

// The session is split at the end of line `lines_used`; returns the lines read and what a
// started program then finds on the descriptor.
struct Split {
  std::vector<std::string> lines;
  std::string rest;
  Mode mode;
};

Split read_and_hand_over(int fd, std::size_t lines_used, bool byte_reads) {
  Split s;
  zt::FdInputBuffer buffer(fd);
  if (byte_reads) buffer.use_byte_reads();
  std::istream in(&buffer);
  for (std::string line; s.lines.size() < lines_used && std::getline(in, line);) s.lines.push_back(line);
  buffer.hand_over();
  s.mode = buffer.mode();
  s.rest = read_rest(fd);
  return s;
}

struct Case {
  const char* name;
  std::string session;
  std::size_t lines_used;
  std::vector<std::string> lines;
  std::string rest;
};

std::vector<Case> cases() {
  std::string long_line(70000, 'x');  // longer than a block and than a pipe holds
  return {
      {"middle", "new\nR1,1,0,1K\ndos\nrest one\nrest two\n", 3, {"new", "R1,1,0,1K", "dos"}, "rest one\nrest two\n"},
      {"nothing left", "a\nb\n", 2, {"a", "b"}, ""},
      {"no final line end", "a\nb", 1, {"a"}, "b"},
      {"line ends kept as typed", "a\r\n\nc\r\n", 2, {"a\r", ""}, "c\r\n"},
      {"past the end", "only\n", 5, {"only"}, ""},
      {"long line", "x\n" + long_line + "\nafter\n", 2, {"x", long_line}, "after\n"},
      {"long rest", "first\n" + long_line + "\n", 1, {"first"}, long_line + "\n"},
  };
}

TEST(FdInput, RegularFileIsReadInBlocksAndSeekedBack) {
  fs::path path = fs::temp_directory_path() / ("fd-input-" + std::to_string(getpid()));
  for (const Case& c : cases()) {
    for (bool byte_reads : {false, true}) {
      std::ofstream(path, std::ios::binary) << c.session;
      int fd = ::open(path.c_str(), O_RDONLY);
      ASSERT_GE(fd, 0);
      Split s = read_and_hand_over(fd, c.lines_used, byte_reads);
      ::close(fd);
      EXPECT_EQ(s.mode, byte_reads ? Mode::bytes : Mode::file) << c.name;
      EXPECT_EQ(s.lines, c.lines) << c.name;
      EXPECT_EQ(s.rest, c.rest) << c.name << (byte_reads ? " (byte reads)" : "");
    }
  }
  fs::remove(path);
}

TEST(FdInput, PipeIsLookedAtWithTeeAndOnlyTheUsedBytesTaken) {
  for (const Case& c : cases()) {
    for (bool byte_reads : {false, true}) {
      int ends[2];
      ASSERT_EQ(::pipe(ends), 0);
      // The writer sends the session in small pieces with pauses, so that lines arrive split.
      std::thread writer([&] {
        std::size_t at = 0;
        for (std::size_t piece = 1; at < c.session.size(); piece = piece * 3 + 1) {
          std::size_t n = std::min(piece, c.session.size() - at);
          EXPECT_EQ(::write(ends[1], c.session.data() + at, n), static_cast<ssize_t>(n));
          at += n;
          if (at < 100) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ::close(ends[1]);
      });
      // The rest is read while the writer may still be writing, as a started program would.
      Split s = read_and_hand_over(ends[0], c.lines_used, byte_reads);
      writer.join();
      ::close(ends[0]);
      EXPECT_EQ(s.mode, byte_reads ? Mode::bytes : Mode::pipe) << c.name;
      EXPECT_EQ(s.lines, c.lines) << c.name;
      EXPECT_EQ(s.rest, c.rest) << c.name << (byte_reads ? " (byte reads)" : "");
    }
  }
}

TEST(FdInput, ReadingGoesOnAfterAnotherReaderTookSome) {
  // A started program reads one line of its own; the session then goes on after it.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::string session = "dos\nchild line\nnext\nexi\n";
  ASSERT_EQ(::write(ends[1], session.data(), session.size()), static_cast<ssize_t>(session.size()));
  ::close(ends[1]);
  zt::FdInputBuffer buffer(ends[0]);
  std::istream in(&buffer);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "dos");
  buffer.hand_over();
  char child[11];
  ASSERT_EQ(::read(ends[0], child, sizeof child), 11);
  EXPECT_EQ(std::string(child, 11), "child line\n");
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "next");
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "exi");
  EXPECT_FALSE(std::getline(in, line));
  ::close(ends[0]);
}

TEST(FdInput, DeviceIsReadByteByByte) {
  int fd = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  Split s = read_and_hand_over(fd, 1, false);
  ::close(fd);
  EXPECT_EQ(s.mode, Mode::bytes);
  EXPECT_TRUE(s.lines.empty());
}

}  // namespace
