// Whole sessions in-process: each tests/transcripts/waveform/<case>.in is typed into
// SIGSHAPE with a fixed clock in a scratch directory, and the screen must equal
// <case>.out exactly. Lines "#! ..." at the top of a script set the scene: help (the
// real help file), short-help, coprocessor, "file NAME" (copies files/NAME from the
// fixtures), directory-help-file (SIGSHAPE.HLP is a directory), no-file-space (every file
// write fails), printer-full (PRN is /dev/full) and "interrupt-at-line N" (Ctrl-C while
// screen line N is written). A line "^C" in a script is Ctrl-C pressed at that answer. A
// <case>.prn is compared with the PRN file, a <case>.commands with the lines handed to
// the command interpreter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "lib/clock.h"
#include "lib/shell_escape.h"
#include "lib/signals.h"
#include "tests/transcript_support.h"
#include "tests/waveform/session.h"

namespace fs = std::filesystem;

namespace {

const fs::path kCases = fs::path(SOURCE_DIR) / "tests" / "transcripts" / "waveform";

class TranscriptTest : public ::testing::TestWithParam<std::string> {
 protected:
  transcript::Scene scene_;

  void SetUp() override { scene_.enter("sigshape-transcript-" + GetParam()); }
  void TearDown() override { scene_.leave(); }
};

TEST_P(TranscriptTest, ScreenMatches) {
  const std::string name = GetParam();
  const std::string script = transcript::read_file(kCases / (name + ".in"));
  std::string typed;
  sigshape::Program& program = sigshape_test::fresh_program();
  std::stringstream lines(script);
  int interrupt_line = 0;
  for (std::string l; std::getline(lines, l);) {
    if (l.rfind("#! interrupt-at-line ", 0) == 0) interrupt_line = std::stoi(l.substr(21));
    if (l.rfind("#!", 0) != 0) {
      typed += l + "\n";
    } else if (l == "#! coprocessor") {
      program.coprocessor = true;
    } else if (l == "#! help") {
      fs::copy_file(fs::path(SOURCE_DIR) / "data" / "SIGSHAPE.HLP", "SIGSHAPE.HLP");
    } else if (l == "#! short-help") {
      std::ofstream("SIGSHAPE.HLP") << " Short help, line 1\n Line 2\n";
    } else if (l == "#! directory-help-file") {
      fs::create_directories("SIGSHAPE.HLP/pages");
    } else if (l == "#! printer-full") {
      fs::create_symlink("/dev/full", "PRN");
    } else if (l.rfind("#! file ", 0) == 0) {
      fs::copy_file(kCases / "files" / l.substr(8), l.substr(8));
    }
  }
  int status = -1;
  transcript::NoFileSpace limit;
  bool no_space = script.find("#! no-file-space") != std::string::npos;
  if (no_space) limit.apply();
  // Ctrl-C as at a terminal: "^C" lines of the script, or once at a screen line.
  if (interrupt_line > 0 || typed.find("^C\n") != std::string::npos) zt::install_signal_handlers(true);
  transcript::InterruptingInput typed_input(typed);
  std::istream input(&typed_input);
  transcript::InterruptingScreen screen_output(interrupt_line);
  std::ostream screen_stream(&screen_output);
  sigshape_test::run_session(program, input, screen_stream, &status);
  const std::string& screen = screen_output.text();
  if (no_space) limit.restore();
  EXPECT_EQ(status, 0);
  // ZENTA_NEW_TRANSCRIPTS=1 writes the screens (and empty printer files) of new cases, to be
  // read and checked by hand.
  if (std::getenv("ZENTA_NEW_TRANSCRIPTS") && !fs::exists(kCases / (name + ".out"))) {
    std::ofstream(kCases / (name + ".out"), std::ios::binary) << screen;
  }
  const std::string expected = transcript::read_file(kCases / (name + ".out"));
  EXPECT_TRUE(screen == expected) << transcript::describe_difference(expected, screen);
  if (fs::exists(kCases / (name + ".prn"))) {
    std::string printed = fs::exists("PRN") ? transcript::read_file("PRN") : "";
    // An empty <case>.prn stands for one still to be written, like a missing <case>.out.
    if (std::getenv("ZENTA_NEW_TRANSCRIPTS") && fs::file_size(kCases / (name + ".prn")) == 0) {
      std::ofstream(kCases / (name + ".prn"), std::ios::binary) << printed;
    }
    std::string wanted = transcript::read_file(kCases / (name + ".prn"));
    EXPECT_TRUE(printed == wanted) << "printer file\n" << transcript::describe_difference(wanted, printed);
  }
  if (fs::exists(kCases / (name + ".commands"))) {
    std::string handed;
    for (const std::string& c : transcript::commands_run()) handed += c + "\n";
    EXPECT_EQ(handed, transcript::read_file(kCases / (name + ".commands")));
  }
}

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kCases))
    if (entry.path().extension() == ".in") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

INSTANTIATE_TEST_SUITE_P(Waveform, TranscriptTest, ::testing::ValuesIn(case_names()),
                         [](const ::testing::TestParamInfo<std::string>& param_info) { return param_info.param; });

}  // namespace
