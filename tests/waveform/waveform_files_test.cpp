// Waveform files: the exact layout, reading back, the fewer-than-200 caution, damaged
// files that leave the waveform whole, and the clear step after an AM file.
#include "waveform/waveform_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <unistd.h>

#include "lib/fixed_format.h"
#include "tests/waveform/session.h"

namespace fs = std::filesystem;

namespace {

using sigshape::Program;

std::vector<std::string> file_lines(const fs::path& path) {
  // Binary mode keeps a carriage return in the line, where the length checks would count it. A
  // file that cannot be opened gives an empty list, so the size assertions report it.
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// An empty AM waveform on 1 MHz with a 1 kHz line spacing.
sigshape::WaveformFile am_file() {
  sigshape::WaveformFile am;
  am.coefficient_count = 200;
  am.carrier = 1e6;
  am.line_spacing = 1000.0;
  return am;
}

// Sessions read and write files by bare name in the working directory, so each test moves into an
// empty scratch directory of its own. The process id in its name keeps test processes running side
// by side apart.
struct WaveformFileTest : ::testing::Test {
  fs::path old_cwd, scratch;
  void SetUp() override {
    old_cwd = fs::current_path();
    scratch = fs::temp_directory_path() / ("sigshape-files-" + std::to_string(getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    fs::current_path(scratch);
  }
  void TearDown() override {
    // The directory is left before it is removed; otherwise the next SetUp would ask for a working
    // directory that no longer exists.
    fs::current_path(old_cwd);
    fs::remove_all(scratch);
  }
};

TEST_F(WaveformFileTest, PulseFileLayoutAndReadBack) {
  Program& p = sigshape_test::fresh_program();
  sigshape_test::run_session(p, "pul\n1m\n0,500u,0\nrem two words\nwri PULSE1\nexi\n");
  EXPECT_EQ(p.state.waveform_name, "PULSE1  ");
  std::vector<std::string> lines = file_lines("PULSE1.ZWF");
  // One header, two frequency lines and 200 coefficient lines make 203. Coefficient k, counted
  // from 1, is therefore at lines[k + 2].
  ASSERT_EQ(lines.size(), 203u);
  EXPECT_EQ(lines[0], " 200    0    0    0    0    0" + zt::format_a("two", 48).replace(0, 48, "two" + std::string(45, ' ')));
  // The count takes 4 columns, the five stamp fields 5 each and the remark 48: 4 + 25 + 48 = 77.
  EXPECT_EQ(lines[0].size(), 77u);
  EXPECT_EQ(lines[1], "  0.0000000E+00  1.0000000E+03");
  // Lowest and highest frequency: the first of the 200 lines is at 0 Hz, so the last is at 199
  // times 1 kHz.
  EXPECT_EQ(lines[2], "  0.0000000E+00  1.9900000E+05");
  EXPECT_EQ(lines[3], "  5.0000000E-01  0.0000000E+00");
  // A square wave that is high for half its period has -2/pi as its first sine coefficient; the
  // digits end in 75 because the nearest single-precision value is printed. Its cosine is 0 in
  // theory, so that column, which may hold rounding noise, is skipped.
  EXPECT_EQ(lines[4].substr(15), " -6.3661975E-01");
  for (const std::string& line : lines) {
    if (&line != &lines[0]) {
      ASSERT_EQ(line.size(), 30u) << line;
    }
  }

  // This has to be a copy taken here: p and q refer to the same static program, and the next call
  // resets it.
  sigshape::WaveformRecord written = p.wave;
  Program& q = sigshape_test::fresh_program();
  // Another pulse is described first, so the values checked below can come only from the file. The
  // lower-case name still has to find PULSE1.ZWF.
  std::string screen = sigshape_test::run_session(q, "pul\n1m\n100u,300u,100u\nget pulse1\nexi\n");
  EXPECT_NE(screen.find(" New Waveform read in, displaces old one..."), std::string::npos);
  EXPECT_EQ(q.state.waveform_name, "PULSE1  ");
  EXPECT_EQ(q.state.remark.substr(0, 4), "two ");
  EXPECT_EQ(q.wave.coefficient_count, 200);
  EXPECT_EQ(half_count(q.wave), 100);
  EXPECT_EQ(q.wave.line_spacing, 1000.0);
  EXPECT_EQ(q.wave.high_frequency, 199000.0);
  for (int k = 1; k <= 200; ++k) {
    SCOPED_TRACE(k);
    // The file holds eight significant digits, so the values are compared as they print rather
    // than bit for bit. Magnitudes have no column in the file and are formed again from cosine and
    // sine, hence the small tolerance.
    EXPECT_EQ(zt::format_e(q.wave.cosine[k], 15, 7), zt::format_e(written.cosine[k], 15, 7));
    EXPECT_EQ(zt::format_e(q.wave.sine[k], 15, 7), zt::format_e(written.sine[k], 15, 7));
    EXPECT_NEAR(q.wave.magnitude[k], written.magnitude[k], 1e-7 * written.magnitude[k] + 1e-15);
  }
}

TEST_F(WaveformFileTest, FewerThan200CoefficientsAsksFirst) {
  Program& p = sigshape_test::fresh_program();
  // Answers for three calls: an empty line takes the default no, "n" declines, and "y" goes on to
  // the filename question, which "half" answers. A declined write still returns true.
  std::istringstream input("\nn\ny\nhalf\n");
  std::ostringstream screen;
  p.con.input = &input;
  p.con.screen = &screen;
  p.wave.coefficient_count = 100;
  p.wave.cosine[1] = 0.25;
  p.wave.cosine[100] = 0.125;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(sigshape::write_command(p, false));
  zt::finish_output(p.con);
  const std::string caution =
      "\n Caution: Number of coefficients is less than 200, which may cause problems\n"
      "with ZENTA.  Do you want to proceed anyway? [y/N] ";
  EXPECT_EQ(screen.str(), caution + "\n" + caution + "n\n" + caution + "y\n\nFilename for Writing Waveform to disk: half\n");
  std::vector<std::string> lines = file_lines("HALF.ZWF");
  ASSERT_EQ(lines.size(), 103u);
  EXPECT_EQ(lines[0].substr(0, 4), " 100");
  // Coefficient 100 is the last line of the file, at index 100 + 2.
  EXPECT_EQ(lines[102], "  1.2500000E-01  0.0000000E+00");
}

TEST_F(WaveformFileTest, DamagedFilesLeaveTheWaveformWhole) {
  sigshape::WaveformFile small;
  small.coefficient_count = 3;
  small.line_spacing = 1000.0;
  std::vector<std::string> good = sigshape::format_waveform_file(small);
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int bad_line;
  };
  auto with = [&](std::size_t i, std::string line) {
    std::vector<std::string> l = good;
    l[i] = std::move(line);
    return l;
  };
  // The header rows break the count's range of 1 to 200, the month or the number format. SHORT
  // keeps four of its six lines, and the fault is reported at the fifth, the first one absent.
  // HUGE has the form of a number, but its exponent is beyond a double.
  const Case cases[] = {
      {"ZERO", with(0, "   0    0    0    0    0    0"), 1},
      {"MANY", with(0, " 201    0    0    0    0    0"), 1},
      {"NEGATIVE", with(0, "  -5    0    0    0    0    0"), 1},
      {"MONTH", with(0, "   3    0    0    0   13 1993"), 1},
      {"TEXT", with(0, " abc    0    0    0    0    0"), 1},
      {"EMPTY", {}, 1},
      {"SHORT", std::vector<std::string>(good.begin(), good.begin() + 4), 5},
      {"FIELD", with(2, "  0.0000000E+00  2.00000x0E+03"), 3},
      {"HUGE", with(4, "  1.0000000E+99999  0.0000000E+00"), 5},
  };
  // All the files are read in one session after a pulse, a name and a remark are set, so a single
  // partial load would show in the checks at the end.
  Program& p = sigshape_test::fresh_program();
  std::string typed = "pul\n1m\n100u,300u,100u\nnam keep\nrem kept\n";
  for (const Case& c : cases) {
    std::ofstream out(std::string(c.name) + ".ZWF", std::ios::binary);
    for (const std::string& l : c.lines) out << l << "\n";
    typed += std::string("get ") + c.name + "\n";
  }
  std::string screen = sigshape_test::run_session(p, typed + "exi\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string message = std::string(" ") + c.name + ".ZWF is not a valid waveform file (line " +
                          std::to_string(c.bad_line) + "); waveform kept";
    EXPECT_NE(screen.find("\n" + message + "\n"), std::string::npos);
  }
  EXPECT_EQ(screen.find("New Waveform read in"), std::string::npos);
  EXPECT_EQ(p.state.waveform_name, "keep    ");
  EXPECT_EQ(p.state.remark.substr(0, 5), "kept ");
  EXPECT_EQ(p.wave.coefficient_count, 200);
  // The mean of the pulse kept: (50 + 300 + 50) of 1000 microseconds.
  EXPECT_DOUBLE_EQ(p.wave.cosine[1], 0.4);
}

TEST_F(WaveformFileTest, OverwriteAnsweredNoKeepsTheOldFile) {
  std::ofstream("OLD.ZWF") << "old content\n";
  Program& p = sigshape_test::fresh_program();
  sigshape_test::run_session(p, "pul\n1m\n0,500u,0\nwri old\nn\nexi\n");
  EXPECT_EQ(file_lines("OLD.ZWF"), std::vector<std::string>{"old content"});
  // The name is still blank, so a declined overwrite does not rename the waveform either.
  EXPECT_EQ(p.state.waveform_name, "        ");
  sigshape_test::run_session(p, "pul\n1m\n0,500u,0\nwri old\ny\nexi\n");
  EXPECT_EQ(file_lines("OLD.ZWF").size(), 203u);
  // Counts whatever lies beside OLD.ZWF, such as a temporary file from the replacement.
  std::size_t leftovers = 0;
  for (const auto& entry : fs::directory_iterator(scratch)) leftovers += entry.path().filename() != "OLD.ZWF";
  EXPECT_EQ(leftovers, 0u);
}

TEST_F(WaveformFileTest, ClearAfterAnAmFileGivesVideoWithKeptNameAndLimits) {
  sigshape::WaveformFile am = am_file();
  am.stamp = {9, 5, 3, 7, 1993};
  // Index 100 is the line on the carrier: the first of the 200 lines lies 99 spacings below it.
  am.cosine[100] = 0.8;
  {
    // The inner block closes the stream, so the whole file is on disk before the session opens it.
    std::ofstream out("AM.ZWF");
    for (const std::string& l : sigshape::format_waveform_file(am)) out << l << "\n";
  }
  Program& p = sigshape_test::fresh_program();
  // The order matters: the time limits are set before the file is read and cleared, so their 101
  // points have to survive both steps.
  std::string screen = sigshape_test::run_session(p, "pul\n1m\n0,500u,0\ntim 0,1m,10u\nget am\ncle\nexi\n");
  EXPECT_NE(screen.find(" Coefficient maximum restored to 200; old waveform deleted."), std::string::npos);
  EXPECT_EQ(p.wave.carrier, 0.0);
  EXPECT_EQ(p.wave.coefficient_count, 200);
  EXPECT_EQ(p.wave.cosine[100], 0.0);
  EXPECT_EQ(p.wave.magnitude[100], 0.0);
  EXPECT_EQ(p.wave.period, 1e-3);
  EXPECT_EQ(p.state.waveform_name, "AM      ");
  EXPECT_EQ(p.state.creation_stamp.month, 7);
  EXPECT_EQ(p.time_limits.point_count, 101);
}

TEST_F(WaveformFileTest, DescriptionAfterAnAmFileStaysOnItsCarrier) {
  sigshape::WaveformFile am = am_file();
  {
    std::ofstream out("AM.ZWF");
    for (const std::string& l : sigshape::format_waveform_file(am)) out << l << "\n";
  }
  Program& video = sigshape_test::fresh_program();
  sigshape_test::run_session(video, "pul\n1m\n100u,300u,100u\nexi\n");
  // Copied because the second fresh_program() call resets the same object.
  const sigshape::WaveformRecord v = video.wave;
  Program& p = sigshape_test::fresh_program();
  sigshape_test::run_session(p, "get am\npul\n1m\n100u,300u,100u\nexi\n");
  const sigshape::WaveformRecord& w = p.wave;
  EXPECT_EQ(w.carrier, 1e6);
  // The RF waveform is twice the envelope times the carrier. The mean therefore doubles to 0.8 on
  // the carrier, while each harmonic splits into two sidebands that keep its video size. The lower
  // one is the mirror image, with the sine's sign reversed.
  EXPECT_DOUBLE_EQ(w.cosine[100], 0.8);  // twice the mean 0.4
  EXPECT_EQ(w.sine[100], 0.0);
  EXPECT_EQ(w.cosine[101], v.cosine[2]);
  EXPECT_EQ(w.sine[101], v.sine[2]);
  EXPECT_EQ(w.cosine[99], v.cosine[2]);
  EXPECT_EQ(w.sine[99], -v.sine[2]);
  // The 99 harmonics fill indexes 101 to 199 above the carrier and 1 to 99 below it, so index 200
  // has nothing to hold and the highest frequency is 99 spacings up.
  EXPECT_EQ(w.cosine[200], 0.0);
  EXPECT_EQ(w.low_frequency, 1e6 - 99 * 1000.0);
  EXPECT_EQ(w.high_frequency, 1e6 + 99 * 1000.0);
}

}  // namespace
