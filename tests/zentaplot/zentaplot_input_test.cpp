// What zentaplot takes in: solution files whose results are not those of their settings,
// the suite's 8-bit remarks and names, its options read strictly, and the times it writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "zentaplot/cli.h"
#include "zentaplot_support.h"

namespace {

namespace fs = std::filesystem;
using zptest::Scratch;

const char* kRc = "new\nSIG1,1,0,1m\nR1,1,0,1K\nC1,1,0,159.15494n\nEND\nwri RC\n";

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Saved after the limits changed, after the circuit changed, and after a failed analysis:
// each is refused with its reason and nothing written; a current one is plotted.
TEST(ZentaplotInput, StaleAndFailedSolutionsAreRefused) {
  Scratch s("stale");
  s.zenta(std::string(kRc) + "fre 1K,10K,-3\nprf\nsav GOOD\nfre 10,100,-3\nsav LIMITS\nprf\nadd\nR2,1,0,1K\nEND\nsav CIRCUIT\nexi\n");
  s.zenta("new\nSIG1,1,0,1m\nR1,1,0,1K\nC1,2,3,1n\nEND\nfre 100,10K,-3\nprf\nsav FAILED\nexi\n");
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"LIMITS.ZSN", "LIMITS.ZSN: the results are not current: the frequency limits changed after the last solution"},
      {"CIRCUIT.ZSN", "CIRCUIT.ZSN: the results are not current: the circuit changed after the last solution"},
      {"FAILED.ZSN", "FAILED.ZSN: the solution file holds no results: ZENTA's analysis failed or did not run"},
  };
  const auto before = names_in(s.dir);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto r = s.zentaplot(std::string(c.file) + " --html");
    EXPECT_EQ(r.status, zp::kExitBadInput);
    EXPECT_NE(r.out.find("zentaplot: " + std::string(c.message)), std::string::npos) << r.out;
    EXPECT_EQ(names_in(s.dir), before);
  }
  auto r = s.zentaplot("GOOD.ZSN");
  EXPECT_EQ(r.status, 0) << r.out;
}

// A point of 0 V has no level: its dB cell is empty, never 0 (the table's "0.00 db").
TEST(ZentaplotInput, ZeroVoltsHasNoDecibels) {
  Scratch s("zero");
  s.zenta(std::string(kRc) + "fre 1K,10K,-3\nprf\nsav RCS\nexi\n");
  std::string zsn = zptest::slurp(s / "RCS.ZSN");
  std::size_t line4 = 0;
  for (int k = 0; k < 3; ++k) line4 = zsn.find('\n', line4) + 1;
  zsn.replace(line4 + 17, 17, "  0.000000000E+00");
  std::ofstream(s / "ZERO.ZSN", std::ios::binary) << zsn;
  auto r = s.zentaplot("ZERO.ZSN --html");
  ASSERT_EQ(r.status, 0) << r.out;
  const auto rows = zptest::csv_rows(zptest::slurp(s / "ZERO.csv"));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1][1], "0");
  EXPECT_EQ(rows[1][2], "");
  EXPECT_NE(rows[2][2], "");
  EXPECT_EQ(zptest::slurp(s / "ZERO.html").find("<td>0.00 db</td>"), std::string::npos);
}

// A remark and a branch name with a Latin-1 byte and a control character: every file
// zentaplot writes is valid UTF-8 with the letter, and without the control character.
TEST(ZentaplotInput, LatinOneTextsBecomeUtf8) {
  Scratch s("latin1");
  s.zenta("rem caf\xe9 \x01" "end\nnew\nSIG1,1,0,1m\nR\xe9" "1,1,0,1K\nC1,1,0,159.15494n\nEND\nwri RC\n"
          "fre 1K,10K,-3\nprf\nsav RCS\nexi\n");
  ASSERT_NE(zptest::slurp(s / "RC.ZCI").find("caf\xe9 \x01" "end"), std::string::npos);
  ASSERT_EQ(s.zentaplot("RCS.ZSN --html").status, 0);
  ASSERT_EQ(s.zentaplot("RC.ZCI --fre 1K,10K,-3 --html -o FROMZCI").status, 0);
  ASSERT_EQ(s.zentaplot("--spice RC.ZCI --fre 1K,10K,-3").status, 0);
  for (const char* file : {"RCS.svg", "RCS.html", "FROMZCI.svg", "FROMZCI.html", "RC.cir"}) {
    SCOPED_TRACE(file);
    const std::string text = zptest::slurp(s / file);
    EXPECT_NE(text.find("caf\xc3\xa9 end"), std::string::npos);
    EXPECT_EQ(text.find('\x01'), std::string::npos);
    // Every byte above 0x7f belongs to a two-byte sequence of U+0080 to U+07FF.
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c < 0x80) continue;
      ASSERT_TRUE(c >= 0xc2 && c <= 0xdf && i + 1 < text.size() &&
                  (static_cast<unsigned char>(text[i + 1]) & 0xc0) == 0x80)
          << "byte " << i;
      ++i;
    }
    std::vector<zptest::Element> els;
    if (fs::path(file).extension() != ".cir") {
      EXPECT_EQ(zptest::parse_xml(text, els), "");
    }
  }
  EXPECT_NE(zptest::slurp(s / "FROMZCI.html").find("<td>R\xc3\xa9" "1</td>"), std::string::npos);
}

// Options as a command-line tool reads them: each value whole, each option once, the same
// spelling in every mode. Status 2, the message, and nothing written.
TEST(ZentaplotInput, OptionsAreReadStrictly) {
  Scratch s("options");
  s.zenta(std::string(kRc) + "exi\n");
  std::ofstream(s / "W.ZWF") << "";
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"RC.ZCI --fre nan,1K,-3", "--fre nan,1K,-3: MIN \"nan\" is not a number"},
      {"RC.ZCI --fre 10,1meg,-3", "MAX \"1meg\" is not a number: meg is not a prefix here (M is mega, m is milli)"},
      {"RC.ZCI --fre 10,1k,-3", "k is not a prefix here (K is kilo)"},
      {"RC.ZCI --fre 10,1KHz,-3", "give the number without its unit"},
      {"RC.ZCI --fre 10,1K", "--fre 10,1K: give MIN,MAX,STEP (STEP is missing)"},
      {"RC.ZCI --fre 10,1K,-3,7", "more than three values"},
      {"RC.ZCI --fre 10,,-3", "MAX is empty"},
      {"RC.ZCI --fre 0.0000000001,1,-3", "has more digits than ZENTA reads"},
      {"RC.ZCI --fre 10,1K,-3 --fre 10,1K,-5", "--fre given twice"},
      {"RC.ZCI --fre 10,1K,-3 --imp --impedance", "--imp/--impedance given twice"},
      {"RC.ZCI --fre 10,1K,-3 -o A --output B", "--output/-o given twice"},
      {"RC.ZCI --fre 10,1K,-3 --html=yes", "--html takes no value"},
      {"RC.ZCI --fre 10,1K,-3 --ref 1x", "--ref 1x: \"1x\" is not a number"},
      {"RC.ZCI --fre 10,1K,-3 --wave W.ZWF --tim 0,1m", "--tim 0,1m: give MIN,MAX,STEP (STEP is missing)"},
      {"RC.ZCI --fre 10,1K,-3 --wave W.ZWF --tim 1m,0,1u", "--tim 1m,0,1u: MIN must not be above MAX"},
      {"W.ZWF --tim 0,1,0", "--tim 0,1,0: STEP must not be 0"},
      {"--spice RC.ZCI --wave W.ZWF", "--wave does not go with --spice"},
  };
  const auto before = names_in(s.dir);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    auto r = s.zentaplot(c.args);
    EXPECT_EQ(r.status, zp::kExitBadInput);
    EXPECT_EQ(r.out.rfind("zentaplot: ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("re-enter"), std::string::npos) << r.out;
    EXPECT_EQ(names_in(s.dir), before);
  }
  std::ostringstream out, err;
  EXPECT_EQ(zp::run({"--version"}, out, err), 0);
  EXPECT_EQ(out.str(), "zentaplot (ZENTA suite) 7\n");
  // "--" ends the options; -o DIR/ keeps the input's name; --impedance is --imp.
  fs::copy_file(s / "RC.ZCI", s / "-RC.ZCI");
  fs::create_directory(s / "out");
  auto r = s.zentaplot("--fre 1K,10K,-3 --impedance -o out/ -- -RC.ZCI");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("wrote out/-RC.csv, out/-RC.svg (3 points)"), std::string::npos) << r.out;
  EXPECT_EQ(zptest::csv_rows(zptest::slurp(s / "out" / "-RC.csv"))[0][1], "Z_magnitude_Ohm");
}

// Times are MIN + i x STEP worked out in decimal: 3e-04, not 0.00030000000000000003; a
// waveform alone with --tim writes its rebuilt waveform too.
TEST(ZentaplotInput, TimesAreExactAndAWaveformAloneWritesItsTimeTable) {
  Scratch s("times");
  s.zenta(std::string(kRc) + "wav\nSIGSHAPE\npul\n1m\n1n,500u,1n\nwri PULSE\nexi\nexi\n");
  auto r = s.zentaplot("PULSE.ZWF --tim 0,1m,100u");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("wrote PULSE.csv, PULSE-time.csv, PULSE.svg"), std::string::npos) << r.out;
  r = s.zentaplot("RC.ZCI --fre 1K,10K,-3 --wave PULSE.ZWF --tim 0,1m,100u");
  ASSERT_EQ(r.status, 0) << r.out;
  const char* kTimes[] = {"0", "1e-04", "2e-04", "3e-04", "4e-04", "5e-04", "6e-04", "7e-04", "8e-04", "9e-04", "0.001"};
  for (const char* file : {"PULSE-time.csv", "RC-time.csv"}) {
    SCOPED_TRACE(file);
    const auto rows = zptest::csv_rows(zptest::slurp(s / file));
    ASSERT_EQ(rows.size(), 12u);
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i][0], kTimes[i - 1]);
  }
  // The half-duty pulse rebuilt from 200 lines: 1 inside, 0 outside, away from its edges.
  const auto wave = zptest::csv_rows(zptest::slurp(s / "PULSE-time.csv"));
  EXPECT_EQ(wave[0][1], "waveform_V");
  EXPECT_NEAR(std::stod(wave[3][1]), 1.0, 0.02);
  EXPECT_NEAR(std::stod(wave[9][1]), 0.0, 0.02);
}

}  // namespace
