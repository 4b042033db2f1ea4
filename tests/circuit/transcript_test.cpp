// Whole sessions in-process: each tests/transcripts/circuit/<case>.in is typed into ZENTA
// with a fixed clock in a scratch directory, and the screen must equal <case>.out exactly.
// Lines "#! ..." at the top of a script set the scene: no-config, help, short-help,
// coprocessor, directory-help-file (ZENTA.HLP is a directory), no-file-space (every file
// write fails), printer-full (PRN is /dev/full), "interrupt-at-line N" (Ctrl-C while screen
// line N is written). A line "^C" in a script is Ctrl-C pressed at that answer. A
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

#include "circuit/program.h"
#include "config/config_file.h"
#include "lib/clock.h"
#include "lib/shell_escape.h"
#include "lib/signals.h"
#include "tests/transcript_support.h"

namespace fs = std::filesystem;
using zenta::Program;

namespace {

const fs::path kCases = fs::path(SOURCE_DIR) / "tests" / "transcripts" / "circuit";

struct Session {
  std::string screen;
  std::string printer;
  int status = -1;
};

class TranscriptTest : public ::testing::TestWithParam<std::string> {
 protected:
  transcript::Scene scene_;

  void SetUp() override { scene_.enter("zenta-transcript-" + GetParam()); }
  void TearDown() override { scene_.leave(); }

  Session run_script(const std::string& script) {
    bool coprocessor = script.find("#! coprocessor") != std::string::npos;
    if (script.find("#! no-config") == std::string::npos) {
      const char* name = zcfg::configuration_file_name(coprocessor);
      std::ofstream cfg(name, std::ios::binary);
      for (const std::string& line : zcfg::format_configuration(zcfg::standard_configuration(coprocessor)))
        cfg << line << "\r\n";
    }
    if (script.find("#! help") != std::string::npos) fs::copy_file(fs::path(SOURCE_DIR) / "data" / "ZENTA.HLP", "ZENTA.HLP");
    if (script.find("#! printer-full") != std::string::npos) fs::create_symlink("/dev/full", "PRN");
    if (script.find("#! directory-help-file") != std::string::npos) fs::create_directories("ZENTA.HLP/pages");
    if (script.find("#! short-help") != std::string::npos) {
      std::ofstream help("ZENTA.HLP");
      help << " Short help, line 1\n Line 2\n";
    }
    std::string typed;
    std::stringstream lines(script);
    int interrupt_line = 0;
    for (std::string l; std::getline(lines, l);) {
      if (l.rfind("#! interrupt-at-line ", 0) == 0) interrupt_line = std::stoi(l.substr(21));
      if (l.rfind("#!", 0) != 0) typed += l + "\n";
    }
    // Ctrl-C as at a terminal: "^C" lines of the script, or once at a screen line.
    if (interrupt_line > 0 || typed.find("^C\n") != std::string::npos) zt::install_signal_handlers(true);
    transcript::InterruptingInput typed_input(typed);
    std::istream input(&typed_input);
    transcript::InterruptingScreen screen_output(interrupt_line);
    std::ostream screen(&screen_output);
    static Program program;  // large; one session at a time
    program = Program{};
    program.coprocessor = coprocessor;
    program.con.input = &input;
    program.con.screen = &screen;
    program.con.echo_input = true;
    Session s;
    transcript::NoFileSpace limit;
    bool no_space = script.find("#! no-file-space") != std::string::npos;
    if (no_space) limit.apply();
    s.status = zenta::run(program);
    if (no_space) limit.restore();
    s.screen = screen_output.text();
    if (fs::is_regular_file("PRN")) s.printer = transcript::read_file("PRN");
    return s;
  }
};

TEST_P(TranscriptTest, ScreenMatches) {
  const std::string name = GetParam();
  std::string script = transcript::read_file(kCases / (name + ".in"));
  Session s = run_script(script);
  // ZENTA_NEW_TRANSCRIPTS=1 writes the screens of new cases, to be read and checked by hand.
  if (std::getenv("ZENTA_NEW_TRANSCRIPTS") && !fs::exists(kCases / (name + ".out"))) {
    std::ofstream(kCases / (name + ".out"), std::ios::binary) << s.screen;
  }
  std::string expected = transcript::read_file(kCases / (name + ".out"));
  EXPECT_EQ(s.status, 0);
  EXPECT_TRUE(s.screen == expected) << transcript::describe_difference(expected, s.screen);
  if (fs::exists(kCases / (name + ".prn"))) {
    std::string printed = transcript::read_file(kCases / (name + ".prn"));
    EXPECT_TRUE(s.printer == printed) << "printer file\n" << transcript::describe_difference(printed, s.printer);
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

INSTANTIATE_TEST_SUITE_P(Circuit, TranscriptTest, ::testing::ValuesIn(case_names()),
                         [](const ::testing::TestParamInfo<std::string>& param_info) { return param_info.param; });

}  // namespace
