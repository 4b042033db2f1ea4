// The built programs run as processes: start-up in an empty directory, a damaged
// configuration file, and a piped session that uses the DOS escape for real.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "tests/transcript_support.h"

namespace fs = std::filesystem;

namespace {

using Result = transcript::ProcessResult;
using transcript::run_in;

// Gives each test a directory of its own, so a configuration file written by one test can't let a
// program start in another.
class ProcessTest : public ::testing::Test {
 protected:
  fs::path dir_;
  // BIN_DIR is a macro that must expand to a string literal; it is joined into shell commands
  // unquoted, so a path with spaces would split.
  const std::string bin_ = BIN_DIR;
  void SetUp() override {
    dir_ = transcript::fresh_directory("zenta-process");
  }
  void TearDown() override { fs::remove_all(dir_); }
};

TEST_F(ProcessTest, EmptyDirectoryGivesTheTwoStopLines) {
  for (const char* program : {"zenta", "mzenta"}) {
    // The pipeline's status is that of its last command, so r.status belongs to the program and
    // not to printf.
    Result r = run_in(dir_, "printf 'exi\\n' | " + bin_ + "/" + program);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "*** Error...unable to read Configuration File...ZENTA terminated\nStop - Program terminated.\n");
  }
}

TEST_F(ProcessTest, EachBuildReadsItsOwnFile) {
  ASSERT_EQ(run_in(dir_, bin_ + "/mzentacfg").status, 0);
  // Only mzentacfg has run, so zenta must still stop here while mzenta starts below.
  EXPECT_NE(run_in(dir_, "printf 'exi\\n' | " + bin_ + "/zenta").out.find("unable to read Configuration"),
            std::string::npos);
  Result r = run_in(dir_, "printf 'exi\\n' | " + bin_ + "/mzenta");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Version 7M, 1 July 1993"), std::string::npos);
  EXPECT_NE(r.out.find("MAIN*> exi\n\n                          Thank you for using ZENTA  :)\n"), std::string::npos);
}

TEST_F(ProcessTest, DamagedConfigurationStopsWithTheLine) {
  ASSERT_EQ(run_in(dir_, bin_ + "/zentacfg").status, 0);
  // Keep the first 50 lines only.
  ASSERT_EQ(run_in(dir_, "head -n 50 ZENTA.CFG > short && mv short ZENTA.CFG").status, 0);
  Result r = run_in(dir_, "printf 'exi\\n' | " + bin_ + "/zenta");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "*** Error...unable to read Configuration File...ZENTA terminated\n"
            "*** ZENTA.CFG is damaged at line 51: the file ends before it\n"
            "Stop - Program terminated.\n");
  // Cut inside its last line: the constants and labels would read as zeros and blanks.
  ASSERT_EQ(run_in(dir_, bin_ + "/zentacfg && head -c -40 ZENTA.CFG > short && mv short ZENTA.CFG").status, 0);
  r = run_in(dir_, "printf 'exi\\n' | " + bin_ + "/zenta");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "*** Error...unable to read Configuration File...ZENTA terminated\n"
            "*** ZENTA.CFG is damaged at line 51: the file ends inside it\n"
            "Stop - Program terminated.\n");
}

TEST_F(ProcessTest, DosEscapeRunsSuiteProgramsInAnyCaseAndReturns) {
  // Writes ZENTA.CFG alone, so the MZENTA.CFG checked below can only come from the command typed
  // after the first dos.
  ASSERT_EQ(run_in(dir_, bin_ + "/zentacfg").status, 0);
  // The nested shell must leave the lines after EXIT to ZENTA.
  Result r = run_in(dir_, "printf 'dos\\nMZentaCfg\\ndos\\nCOMMAND\\necho nested\\nEXIT\\ndat\\nexi\\n' | env -u BASH_ENV " +
                              bin_ + "/zenta");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(fs::exists(dir_ / "MZENTA.CFG"));
  // The newlines on both sides tell the output of echo from the typed line "echo nested".
  EXPECT_NE(r.out.find("\nnested\n"), std::string::npos) << r.out;
  // Fails if the nested shell read ahead and swallowed dat.
  EXPECT_NE(r.out.find("MAIN*> dat\n\nTime is"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Thank you for using ZENTA"), std::string::npos);
}

}  // namespace
