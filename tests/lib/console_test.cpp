// The console model: carriage control, open lines, reading, printer file, yes/no answers.
#include "lib/console.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "lib/signals.h"
#include "lib/time_stamp.h"
#include "lib/clock.h"
#include "tests/transcript_support.h"

namespace {

// The console reads and writes string streams, so a test can set the input and compare the exact
// screen text. The line state lives in con and carries over from one call to the next within a
// test.
struct ConsoleFixture : ::testing::Test {
  std::ostringstream screen;
  std::istringstream input;
  zt::Console con;
  void SetUp() override {
    con.screen = &screen;
    con.input = &input;
  }
};

TEST_F(ConsoleFixture, CarriageControlOnFreshAndDoneLines) {
  // The first character of a record is its carriage control and is not shown. A done line gets its
  // line end only when the next record arrives, which is what lets "+" return to the start of the
  // same line; finish_output supplies the last one.
  zt::write_line(con, zt::kScreen, " first");    // fresh: text
  zt::write_line(con, zt::kScreen, " second");   // done: "\n" then text
  zt::write_line(con, zt::kScreen, "0third");    // done: two line ends
  zt::write_line(con, zt::kScreen, "+over");     // carriage return
  zt::write_line(con, zt::kScreen, "1page");     // screen: a new line
  zt::finish_output(con);
  EXPECT_EQ(screen.str(), "first\nsecond\n\nthird\rover\npage\n");
}

TEST_F(ConsoleFixture, FreshZeroAndPageControls) {
  // On a fresh screen there is no done line to close, so "0" gives one line end here instead of
  // two.
  zt::write_line(con, zt::kScreen, "0a");
  EXPECT_EQ(screen.str(), "\na");
  // A second console is needed because the first one now has a done line; "1" on a fresh screen
  // adds nothing.
  zt::Console other;
  std::ostringstream out;
  other.screen = &out;
  zt::write_line(other, zt::kScreen, "1top");
  EXPECT_EQ(out.str(), "top");
}

TEST_F(ConsoleFixture, OpenLineShowsEveryCharacter) {
  zt::write_open(con, zt::kScreen, " Value: ");
  zt::write_open(con, zt::kScreen, "0");  // not a control while the line is open
  // The leading blank is shown as text too, since the line is still open; it makes the space
  // before Ohm.
  zt::write_line(con, zt::kScreen, " Ohm");
  EXPECT_EQ(screen.str(), "Value: 0 Ohm");
}

TEST_F(ConsoleFixture, EmptyRecordIsALine) {
  zt::write_line(con, zt::kScreen, " ");  // fresh: nothing shown, but the line is done
  zt::write_line(con, zt::kScreen, " x");
  EXPECT_EQ(screen.str(), "\nx");
}

TEST_F(ConsoleFixture, PipedLinesAreEchoedAndCut) {
  input.str("hello world\r\nsecond\n");
  std::string line;
  zt::write_open(con, zt::kScreen, " > ");
  // The answer is cut to five columns and the rest of the line is dropped, not kept for the next
  // read. The echo still shows all of "hello world", without the CR.
  ASSERT_TRUE(zt::read_line(con, line, 5));
  EXPECT_EQ(line, "hello");
  // A shorter answer is filled with blanks to the width asked for, and at the end of input the
  // result is blanks alone.
  ASSERT_TRUE(zt::read_line(con, line, 10));
  EXPECT_EQ(line, "second    ");
  EXPECT_FALSE(zt::read_line(con, line, 4));
  EXPECT_EQ(line, "    ");
  EXPECT_TRUE(con.input_ended);
  EXPECT_EQ(screen.str(), "> hello world\nsecond\n");
}

// Input without line ends (a device) cannot fill memory: a line is held to 4096
// characters, the rest of it passed over, and the next line read as usual.
TEST_F(ConsoleFixture, OverlongPipedLineIsHeldToItsFirstCharacters) {
  input.str(std::string(100000, 'x') + "\nnext\n");
  std::string line;
  ASSERT_TRUE(zt::read_line(con, line, 3));
  EXPECT_EQ(line, "xxx");
  ASSERT_TRUE(zt::read_line(con, line, 4));
  EXPECT_EQ(line, "next");
  EXPECT_EQ(screen.str(), std::string(4096, 'x') + "\nnext\n");
}

TEST_F(ConsoleFixture, EndOfInputClosesAnOpenLine) {
  std::string line;
  zt::write_open(con, zt::kScreen, " More? ");
  EXPECT_FALSE(zt::read_line(con, line, 1));
  EXPECT_EQ(screen.str(), "More? \n");
}

// The second argument is the default answer. With true, only n or N among these characters means
// no; with false, only y or Y means yes.
TEST_F(ConsoleFixture, YesNoRules) {
  EXPECT_TRUE(zt::answer_is_yes(' ', true));
  EXPECT_TRUE(zt::answer_is_yes('x', true));
  EXPECT_FALSE(zt::answer_is_yes('n', true));
  EXPECT_FALSE(zt::answer_is_yes('N', true));
  EXPECT_FALSE(zt::answer_is_yes(' ', false));
  EXPECT_FALSE(zt::answer_is_yes('n', false));
  EXPECT_TRUE(zt::answer_is_yes('y', false));
  EXPECT_TRUE(zt::answer_is_yes('Y', false));
  // The first character decides, so the whole phrase counts as n.
  input.str("no thanks\n");
  EXPECT_FALSE(zt::read_yes_no(con, true));
  EXPECT_FALSE(zt::read_yes_no(con, true));  // end of input answers no
}

TEST_F(ConsoleFixture, MarginAndTrimmedText) {
  con.left_margin = 0;
  zt::write_margin(con);
  EXPECT_EQ(screen.str(), "");
  con.left_margin = 5;
  // Opens the line first, so that the margin and the trimmed text join it. The margin gives five
  // blanks, the inner blanks of "a  b" stay, its trailing ones go, and the all-blank text adds
  // nothing.
  zt::write_open(con, zt::kScreen, " |");
  zt::write_margin(con);
  zt::write_trimmed(con, "a  b    ", zt::kScreen);
  zt::write_trimmed(con, "        ", zt::kScreen);
  zt::write_line(con, zt::kScreen, "|");
  EXPECT_EQ(screen.str(), "|     a  b|");
}

TEST_F(ConsoleFixture, PrinterFileGetsTablesAndFormFeeds) {
  char dir_template[] = "/tmp/console-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  con.printer_path = std::string(dir_template) + "/PRN";
  ASSERT_TRUE(zt::printer_on(con));
  zt::write_line(con, zt::kPrinter, " line one");
  // On the printer "1" becomes a form feed in place of the line end, which gives "line one\fpage
  // two".
  zt::write_line(con, zt::kPrinter, "1page two");
  zt::write_open(con, zt::kPrinter, " open");
  // Switching off also closes the open line, so "open" gets its line end in the file.
  zt::printer_off(con);
  zt::write_line(con, zt::kPrinter, " lost: the printer is off");
  ASSERT_TRUE(zt::printer_on(con));  // appends
  zt::write_line(con, zt::kPrinter, " again");
  zt::printer_off(con);
  std::ifstream f(con.printer_path, std::ios::binary);
  std::stringstream text;
  text << f.rdbuf();
  EXPECT_EQ(text.str(), "line one\fpage two\nopen\nagain\n");
  EXPECT_EQ(screen.str(), "");
  std::remove(con.printer_path.c_str());
  std::remove(dir_template);
}

// A printer that fails part-way (a disk that fills, here a file-size limit of 100 bytes):
// what was written stays, the failure is reported once with its cause, and the rest of
// the table comes to the screen, as after "off".
TEST_F(ConsoleFixture, PrinterThatFailsGoesBackToTheScreenOnce) {
  char dir_template[] = "/tmp/console-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  con.printer_path = std::string(dir_template) + "/PRN";
  transcript::NoFileSpace limit;
  limit.apply();
  rlimit hundred{};
  // The current limits are read first so that only the soft one is changed.
  getrlimit(RLIMIT_FSIZE, &hundred);
  hundred.rlim_cur = 100;
  setrlimit(RLIMIT_FSIZE, &hundred);
  zt::switch_printer(con, true);
  ASSERT_EQ(con.output_unit, zt::kPrinter);
  for (int i = 1; i <= 6; ++i) zt::out_line(con, " line " + std::to_string(i) + std::string(22, '.'));
  zt::switch_printer(con, false);
  limit.restore();
  EXPECT_EQ(con.output_unit, zt::kScreen);
  EXPECT_EQ(screen.str(),
            "\n Printer output not written to " + con.printer_path + " (File too large), printer off\n"
            "line 5......................\nline 6......................");
  EXPECT_EQ(std::filesystem::file_size(con.printer_path), 100u);
  // A device that takes nothing: the first line is the failure.
  screen.str("");
  // Clearing the stream does not reset the console, which would still put a line end before the
  // next record.
  con.screen_state = zt::LineState::fresh;
  // This Linux device can be opened, but writes to it fail for lack of space.
  con.printer_path = "/dev/full";
  zt::switch_printer(con, true);
  zt::out_line(con, " first");
  zt::out_line(con, " second");
  zt::finish_output(con);
  EXPECT_EQ(screen.str(), "\n Printer output not written to /dev/full (No space left on device), printer off\nsecond\n");
  std::filesystem::remove_all(dir_template);
}

// Where a printer that fills part-way stops, for every kind of place (nothing written, inside
// the first line, at a line's end, inside a held line): the file holds exactly the bytes up
// to the limit, the message comes once, the line the limit falls in is lost and every line
// after it comes to the screen, as when each line was written alone.
TEST_F(ConsoleFixture, PrinterThatFillsAnywhereLosesOnlyTheLineItFillsIn) {
  char dir_template[] = "/tmp/console-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string path = std::string(dir_template) + "/PRN";
  std::vector<std::string> lines;
  std::string all;  // the whole table as the file would hold it
  for (int i = 1; i <= 6; ++i) {
    lines.push_back("line " + std::to_string(i) + std::string(22, '.'));
    all += (i > 1 ? "\n" : "") + lines.back();
  }
  all += "\n";
  // Each line begins with the line end before it: line 1 is [0, 28), line k [29k - 30, 29k - 1).
  for (rlim_t limit : {rlim_t{0}, rlim_t{10}, rlim_t{28}, rlim_t{29}, rlim_t{100}, rlim_t{172}, rlim_t{173}}) {
    SCOPED_TRACE(limit);
    std::filesystem::remove(path);
    zt::Console printer_con;
    std::ostringstream shown;
    printer_con.screen = &shown;
    printer_con.printer_path = path;
    transcript::NoFileSpace no_space;
    no_space.apply();
    rlimit cap{};
    getrlimit(RLIMIT_FSIZE, &cap);
    cap.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &cap);
    zt::switch_printer(printer_con, true);
    for (const std::string& line : lines) zt::out_line(printer_con, " " + line);
    zt::switch_printer(printer_con, false);
    no_space.restore();
    std::ifstream f(path, std::ios::binary);
    std::stringstream file;
    file << f.rdbuf();
    EXPECT_EQ(file.str(), all.substr(0, limit));
    std::string expected;
    if (limit < all.size()) {
      const std::size_t lost = limit < 28 ? 1 : (limit + 30) / 29;  // the line that holds byte `limit`
      expected = "\n Printer output not written to " + path + " (File too large), printer off";
      for (std::size_t k = lost + 1; k <= lines.size(); ++k) expected += "\n" + lines[k - 1];
    }
    EXPECT_EQ(shown.str(), expected);
  }
  std::filesystem::remove_all(dir_template);
}

// Held printer lines reach the file before anything is shown, before a line is read, at
// Ctrl-C and at exit; the first line after a read goes at once.
TEST_F(ConsoleFixture, HeldPrinterLinesReachTheFileBeforeTheScreenAReadAndCtrlC) {
  char dir_template[] = "/tmp/console-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  con.printer_path = std::string(dir_template) + "/PRN";
  auto file = [&] {
    std::ifstream f(con.printer_path, std::ios::binary);
    std::stringstream text;
    text << f.rdbuf();
    return text.str();
  };
  input.str("answer\n");
  zt::switch_printer(con, true);
  zt::out_line(con, " a");
  zt::out_line(con, "0b");
  zt::out_line(con, " c");
  EXPECT_EQ(file(), "a");
  zt::screen_line(con, " shown");
  EXPECT_EQ(file(), "a\n\nb\nc");
  zt::out_line(con, " d");
  zt::out_open(con, " e");
  std::string line;
  ASSERT_TRUE(zt::read_line(con, line, 6));
  EXPECT_EQ(file(), "a\n\nb\nc\nd\ne");
  zt::out_open(con, "+");  // continues the open line
  zt::out_line(con, " f");
  zt::out_line(con, " g");
  EXPECT_EQ(file(), "a\n\nb\nc\nd\ne+ f");
  zt::install_signal_handlers(true);
  std::raise(SIGINT);
  zt::out_line(con, " h");  // Ctrl-C during the listing: h is not begun
  std::signal(SIGINT, SIG_DFL);
  EXPECT_EQ(file(), "a\n\nb\nc\nd\ne+ f\ng");
  zt::end_interrupt(con);
  zt::out_line(con, " i");
  zt::finish_output(con);
  EXPECT_EQ(file(), "a\n\nb\nc\nd\ne+ f\ng\ni\n");
  EXPECT_EQ(screen.str(), "shown\nanswer\n");
  std::filesystem::remove_all(dir_template);
}

// A fixed reading in the order hour, minute, day, month, year.
zt::ClockReading morning() { return {9, 5, 3, 7, 1993}; }

TEST_F(ConsoleFixture, TimeStamps) {
  zt::set_clock(morning);
  zt::TimeStamp stamp;
  // The stamp has not been taken yet, so the text for a missing time appears. The take call after
  // it fills the stamp and shows nothing.
  zt::write_time_stamp(con, zt::StampMode::created, stamp, zt::kScreen);
  zt::write_time_stamp(con, zt::StampMode::take, stamp, zt::kScreen);
  zt::write_time_stamp(con, zt::StampMode::created, stamp, zt::kScreen);
  zt::write_time_stamp(con, zt::StampMode::now, stamp, zt::kScreen);
  zt::write_open(con, zt::kScreen, " Current");
  // The line is open here, so the stamp's leading blank is shown and separates the two words.
  zt::write_time_stamp(con, zt::StampMode::now, stamp, zt::kScreen);
  // set_clock is given no console, so the fixed clock would outlast this test.
  zt::set_clock(nullptr);
  EXPECT_EQ(stamp.month, 7);
  EXPECT_EQ(screen.str(),
            "<No Time/Date>\nCreated at  9:05 on  3 Jul 1993\nTime is  9:05 on  3 Jul 1993\n"
            "Current Time is  9:05 on  3 Jul 1993");
}

}  // namespace
