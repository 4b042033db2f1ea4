// The bounded line reader: line ends, the bound, and streams that never end.
#include "lib/line_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <streambuf>
#include <string>

#include <unistd.h>

#include "lib/console.h"
#include "lib/fixed_read.h"
#include "lib/help_pages.h"

namespace {

using zt::LineRead;

TEST(LineReader, LineEndsAndTheBound) {
  struct Case {
    std::string bytes;
    LineRead got;
    std::string line;
  };
  const Case cases[] = {
      {"", LineRead::end, ""},
      {"abc\n", LineRead::whole, "abc"},
      {"abc\r\n", LineRead::whole, "abc"},
      {"\n", LineRead::whole, ""},
      {"\r\n", LineRead::whole, ""},
      {"a\rb\n", LineRead::whole, "a\rb"},       // only the CR before the line end goes
      {"abc", LineRead::cut, "abc"},
      {"abc\r", LineRead::cut, "abc"},
      {"abcde\n", LineRead::whole, "abcde"},    // exactly at the bound
      {"abcde\r\n", LineRead::too_long, "abcde"},  // the CR is a sixth character
      {"abcdef\n", LineRead::too_long, "abcde"},
      {"abcdef", LineRead::too_long, "abcde"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::istringstream in(c.bytes);
    std::string line = "old";
    EXPECT_EQ(zt::read_bounded_line(in, line, 5), c.got);
    EXPECT_EQ(line, c.line);
  }
}

TEST(LineReader, ReadsOnAfterALineAndStopsOneCharacterPastTheBound) {
  std::istringstream in("first\r\nsecond\nthird");
  std::string line;
  EXPECT_EQ(zt::read_bounded_line(in, line, 80), LineRead::whole);
  EXPECT_EQ(line, "first");
  EXPECT_EQ(zt::read_bounded_line(in, line, 3), LineRead::too_long);
  EXPECT_EQ(in.get(), 'n');  // "sec" kept, "o" taken to see that the line goes on
  std::getline(in, line);
  EXPECT_EQ(zt::read_bounded_line(in, line, 80), LineRead::cut);
  EXPECT_EQ(line, "third");
  EXPECT_EQ(zt::read_bounded_line(in, line, 80), LineRead::end);
}

// A stream with no end: one character over and over, counting what was taken.
struct EndlessBuffer : std::streambuf {
  char c;
  std::size_t taken = 0;
  explicit EndlessBuffer(char repeated) : c(repeated) {}
  int underflow() override { return static_cast<unsigned char>(c); }
  int uflow() override {
    ++taken;
    return static_cast<unsigned char>(c);
  }
};

TEST(LineReader, EndlessStreamsAreRefusedAfterABoundedRead) {
  {
    EndlessBuffer zeros('\0');
    std::istream in(&zeros);
    zt::LineFields fields;
    ASSERT_TRUE(zt::next_line(in, fields, 56));
    EXPECT_FALSE(fields.ok);
    EXPECT_EQ(zeros.taken, zt::line_bound(56) + 1);
  }
  {
    // Endless empty lines after the counted ones: refused once the allowance is used up.
    EndlessBuffer line_ends('\n');
    std::istream in(&line_ends);
    EXPECT_EQ(zt::first_extra_line(in, 4, 56), 4 + zt::kMaxEndLines + 1);
    EXPECT_EQ(line_ends.taken, static_cast<std::size_t>(zt::kMaxEndLines + 1));
  }
  {
    EndlessBuffer blanks(' ');
    std::istream in(&blanks);
    EXPECT_EQ(zt::first_extra_line(in, 4, 56), 5);
  }
}

// Columns past the layout: blanks are allowed up to the bound, anything else is damage.
TEST(LineReader, OnlyBlanksMayFollowTheLastField) {
  const std::string fields = "  12 3.5";  // I4,F4.1: 8 columns
  struct Case {
    std::string tail;
    bool ok;
  };
  const Case cases[] = {
      {"", true},
      {"\r", true},
      {"   ", true},
      {std::string(zt::kLineMargin, ' '), true},
      {std::string(zt::kLineMargin + 1, ' '), false},
      {"x", false},
      {"   0", false},
      {"\t", false},
      {std::string(1, '\0'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail.size());
    std::istringstream in(fields + c.tail + "\n");
    zt::LineFields line;
    ASSERT_TRUE(zt::next_line(in, line, 8));
    EXPECT_EQ(line.integer(4), 12);
    EXPECT_DOUBLE_EQ(line.real(4), 3.5);
    EXPECT_EQ(line.ok, c.ok);
  }
}

// The help command pointed at a device: refused as unreadable, at once.
TEST(LineReader, HelpFileLinkedToDevZeroIsRefusedQuickly) {
  char dir[] = "/tmp/help-zero-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::filesystem::path link = std::filesystem::path(dir) / "ZERO.HLP";
  std::filesystem::create_symlink("/dev/zero", link);
  std::ostringstream screen;
  std::istringstream input;
  zt::Console con;
  con.screen = &screen;
  con.input = &input;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(zt::show_help_pages(con, link.c_str(), 132, 22, " no help"));
  zt::finish_output(con);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(screen.str(), " no help\n");
  std::filesystem::remove_all(dir);
}

}  // namespace
