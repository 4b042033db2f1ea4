// Waveform input and the responses to a waveform: reading waveform files (and refusing
// damaged ones), the spectrum, the time response and the envelope, checked against sums
// done here from closed-form transfer values; the reuse rules; solution files of kinds 3
// to 5; and SIGSHAPE and ZENTA run as processes, one handing its file to the other.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "circuit/program.h"
#include "circuit/time_response.h"
#include "config/config_file.h"
#include "lib/clock.h"
#include "lib/fixed_format.h"
#include "lib/waveform_file.h"

#include "tests/transcript_support.h"

namespace fs = std::filesystem;
using zenta::Program;
using cplx = std::complex<double>;

namespace {

constexpr double kPi = 3.14159265358979323846;

zt::ClockReading fixed_clock() { return {14, 30, 12, 6, 1993}; }

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::size_t count_of(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// The coefficients as the file holds them (eight significant digits), so that the sums
// done here start from exactly what the program read.
zt::WaveformFile as_stored(const zt::WaveformFile& w) {
  std::stringstream text;
  for (const std::string& l : zt::format_waveform_file(w)) text << l << "\n";
  zt::WaveformFile stored;
  EXPECT_EQ(zt::parse_waveform_file(text, stored), 0);
  return stored;
}

// A video waveform of `n` coefficients on line spacing f0 from phasors c[0..n-1].
zt::WaveformFile video(double f0, const std::vector<cplx>& c) {
  zt::WaveformFile w;
  w.coefficient_count = static_cast<int>(c.size());
  w.line_spacing = f0;
  w.high_frequency = f0 * static_cast<double>(c.size() - 1);
  for (std::size_t k = 0; k < c.size(); ++k) {
    w.cosine[k + 1] = c[k].real();
    w.sine[k + 1] = c[k].imag();
  }
  return as_stored(w);
}

// Pulse of height 1 from 0 to `width` in each period 1/f0: mean, then the phasor of
// harmonic h is (2/T) times the integral of exp(-j h w0 t) over the pulse.
zt::WaveformFile pulse(int n, double f0, double width) {
  std::vector<cplx> c(static_cast<std::size_t>(n));
  c[0] = width * f0;
  for (int h = 1; h < n; ++h) {
    const double w0h = 2.0 * kPi * f0 * h;
    c[static_cast<std::size_t>(h)] = 2.0 * f0 * (1.0 - std::exp(cplx(0.0, -w0h * width))) / cplx(0.0, w0h);
  }
  return video(f0, c);
}

// Square wave between -0.75 and 0.25 (mean -0.25): odd harmonics 2/(pi h), sine phase.
zt::WaveformFile square(int n, double f0) {
  std::vector<cplx> c(static_cast<std::size_t>(n));
  c[0] = -0.25;
  for (int h = 1; h < n; h += 2) c[static_cast<std::size_t>(h)] = cplx(0.0, -2.0 / (kPi * h));
  return video(f0, c);
}

// An AM waveform of 200 coefficients: carrier Ac at coefficient 100, Am on either side.
zt::WaveformFile am_pair(double carrier, double f0, double ac, double am) {
  zt::WaveformFile w;
  w.coefficient_count = 200;
  w.carrier = carrier;
  w.line_spacing = f0;
  w.low_frequency = carrier - 99 * f0;
  w.high_frequency = carrier + 100 * f0;
  w.cosine[100] = ac;
  w.cosine[99] = am;
  w.cosine[101] = am;
  return as_stored(w);
}

// Circuits, typed as branch entry lines.
const std::string kDivider = "new\nSIG1,1,0,1m\nR1,1,0,1K\nR2,1,2,1K\nR3,2,0,1K\nend\n";  // node 2 = I * 1K/3
const std::string kFrame = "+---------+---------+---------+---------+---------+---------+";
const std::string kUnitGain = "new\nSIG1,1,0,1m\nR1,1,0,1K\nend\n";                       // node 1 = I * 1K
const std::string kLowPass = "new\nSIG1,1,0,1m\nR1,1,0,1K\nC1,1,0,100n\nend\n";           // 1K || 100n

struct WaveformTest : ::testing::Test {
  fs::path old_cwd, scratch;
  static Program& program() {
    static Program p;  // large; one session at a time
    return p;
  }
  Program& p = program();

  void SetUp() override {
    old_cwd = fs::current_path();
    scratch = fs::temp_directory_path() / ("zenta-waveform-" + std::to_string(getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    fs::current_path(scratch);
    zt::set_clock(fixed_clock);
    std::ofstream cfg(zcfg::configuration_file_name(false), std::ios::binary);
    for (const std::string& line : zcfg::format_configuration(zcfg::standard_configuration(false)))
      cfg << line << "\r\n";
  }
  void TearDown() override {
    zt::set_clock(nullptr);
    fs::current_path(old_cwd);
    fs::remove_all(scratch);
  }

  static void write_file(const std::string& name, const zt::WaveformFile& w) {
    std::ofstream out(name, std::ios::binary);
    for (const std::string& l : zt::format_waveform_file(w)) out << l << "\r\n";
  }
  // A whole session on fresh records; the records stay as it left them.
  std::string session(const std::string& typed) {
    std::istringstream input(typed + "exi\n");
    std::ostringstream screen;
    p = Program{};
    p.con.input = &input;
    p.con.screen = &screen;
    p.con.echo_input = true;
    EXPECT_EQ(zenta::run(p), 0);
    p.con.input = nullptr;
    p.con.screen = nullptr;
    return screen.str();
  }
  // The screen from the line typed at the prompt as `command` to the next prompt.
  static std::string after(const std::string& screen, const std::string& command) {
    std::size_t at = screen.find("MAIN*> " + command + "\n");
    if (at == std::string::npos) return "<no " + command + ">";
    at += 8 + command.size();
    return screen.substr(at, screen.find("MAIN*> ", at) - at);
  }
  static std::string nth_after(const std::string& screen, const std::string& command, int n) {
    std::size_t at = 0;
    for (int i = 0; i < n; ++i) {
      at = screen.find("MAIN*> " + command + "\n", at);
      if (at == std::string::npos) return "<no " + command + ">";
      ++at;
    }
    return after(screen.substr(at - 1), command);
  }
  // Amplitude i of the stored time response must be `expected`.
  void expect_amplitudes(const std::vector<double>& expected, double tolerance) {
    ASSERT_EQ(p.time_limits.point_count, static_cast<int>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(i + 1);
      EXPECT_NEAR(p.time_response.amplitude[i + 1], expected[i], tolerance);
    }
  }
};

// ---------------------------------------------------------------------------------------
// Reading waveform files

TEST_F(WaveformTest, ReadingTakesOverTheFileAndCautionsBelow200) {
  zt::WaveformFile full = pulse(200, 1000.0, 200e-6);
  full.remark = zt::pad_right("remark not kept", 48);
  full.stamp = {9, 15, 3, 4, 1993};
  write_file("FULL.ZWF", full);
  write_file("HALF.ZWF", pulse(100, 500.0, 200e-6));
  struct Case {
    std::string typed, command;
    int count;
    double spacing;
    std::string screen;  // between the prompt's line and the next prompt
  };
  const Case cases[] = {
      {"wav full\n", "wav full", 200, 1000.0, "\n\n"},
      {"get\nfull\n", "get", 200, 1000.0, "\n\nFilename for Reading Waveform from disk: full\n\n"},
      {"ge FULL\n", "ge FULL", 200, 1000.0, "\n\n"},
      {"wav half\n", "wav half", 100, 500.0, "\n\n Caution: Waveform coefficient maximum is only 100\n\n"},
      {"g\nhalf\n", "g", 100, 500.0,
       "\n\nFilename for Reading Waveform from disk: half\n\n Caution: Waveform coefficient maximum is only 100\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string screen = session(kDivider + "prf\n" + c.typed);
    EXPECT_EQ(after(screen, c.command), c.screen);
    EXPECT_EQ(p.waveform.coefficient_count, c.count);
    EXPECT_EQ(p.waveform.carrier_index, c.count / 2);
    EXPECT_EQ(p.waveform.carrier_freq, 0.0);
    EXPECT_EQ(p.limits.line_spacing, c.spacing);
    EXPECT_EQ(p.limits.band_low, 0.0);
    EXPECT_EQ(p.limits.band_high, c.spacing * (c.count - 1));
    EXPECT_EQ(p.state.waveform_changed, zenta::kChanged);
    EXPECT_EQ(p.state.circuit_changed, zenta::kUpToDate);  // prf solved; the read changes only this
  }
  const zt::WaveformFile stored = as_stored(full);
  for (int k = 1; k <= 200; ++k) {
    ASSERT_EQ(p.waveform.coef_a[k], pulse(100, 500.0, 200e-6).cosine[k]) << k;
  }
  session("wav full\n");
  for (int k = 1; k <= 200; ++k) {
    ASSERT_EQ(p.waveform.coef_a[k], stored.cosine[k]) << k;
    ASSERT_EQ(p.waveform.coef_b[k], stored.sine[k]) << k;
  }
}

TEST_F(WaveformTest, AnAmFileKeepsItsCarrierAndPlan) {
  write_file("AM.ZWF", am_pair(1e6, 1000.0, 1.0, 0.5));
  session("wav am\n");
  EXPECT_EQ(p.waveform.carrier_freq, 1e6);
  EXPECT_EQ(p.waveform.carrier_index, 100);
  EXPECT_EQ(p.limits.band_low, 901000.0);
  EXPECT_EQ(p.limits.band_high, 1100000.0);
  EXPECT_EQ(p.waveform.coef_a[100], 1.0);
}

// A damaged file is refused with one message naming it and its line; the waveform read
// before stays whole, and so does everything the results depend on.
TEST_F(WaveformTest, InvalidFilesAreRefusedAndTheOldWaveformStays) {
  const std::vector<std::string> good = zt::format_waveform_file(pulse(3, 1000.0, 200e-6));
  auto with = [&](std::size_t i, std::string line) {
    std::vector<std::string> l = good;
    l[i] = std::move(line);
    return l;
  };
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int bad_line;
  };
  const Case cases[] = {
      {"NONE", with(0, "   0    0    0    0    0    0"), 1},
      {"TOOMANY", with(0, " 201    0    0    0    0    0"), 1},
      {"NEGATIVE", with(0, "  -3    0    0    0    0    0"), 1},
      {"WORDS", with(0, "   x    0    0    0    0    0"), 1},
      {"EMPTY", {}, 1},
      {"NOPLAN", std::vector<std::string>(good.begin(), good.begin() + 2), 3},
      {"EARLYEND", std::vector<std::string>(good.begin(), good.begin() + 5), 6},
      {"SPACING", with(1, "  0.0000000E+00  1.000x000E+03"), 2},
      {"COEF", with(4, "  1.0000000E-01      abc      "), 5},
  };
  std::string typed = kDivider + "wav keep\nprs\n";
  write_file("KEEP.ZWF", pulse(200, 2000.0, 100e-6));
  for (const Case& c : cases) {
    std::ofstream out(std::string(c.name) + ".ZWF", std::ios::binary);
    for (const std::string& l : c.lines) out << l << "\r\n";
    typed += std::string("wav ") + c.name + "\n";
  }
  std::string screen = session(typed + "prs\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(after(screen, std::string("wav ") + c.name),
              std::string("\n\n ") + c.name + ".ZWF is not a valid waveform file (line " +
                  std::to_string(c.bad_line) + "); waveform kept\n\n");
  }
  const zt::WaveformFile kept = pulse(200, 2000.0, 100e-6);
  EXPECT_EQ(p.waveform.coefficient_count, 200);
  EXPECT_EQ(p.limits.line_spacing, 2000.0);
  EXPECT_EQ(p.limits.band_high, 2000.0 * 199);
  for (int k = 1; k <= 200; ++k) ASSERT_EQ(p.waveform.coef_a[k], kept.cosine[k]) << k;
  // Nothing was read, so the spectrum is still valid: the second prs does not solve.
  EXPECT_EQ(count_of(nth_after(screen, "prs", 2), " Working!"), 0u);
}

// ---------------------------------------------------------------------------------------
// Spectrum response

TEST_F(WaveformTest, SpectrumTableDrivesEverySignalSourceAndDcOnlyAtZero) {
  // Two signal sources of 1m and 2m and a DC source of 3m into 1K: at 0 Hz the output is
  // 1K * (3m * A1 + 3m); above it 1K * 3m * (A + jB).
  write_file("THREE.ZWF", video(1000.0, {0.5, cplx(0.0, -0.5), cplx(-0.25, 0.0)}));
  std::string screen = session("new\nSIG1,1,0,1m\nSIG2,1,0,2m\nIDC1,1,0,3m\nR1,1,0,1K\nend\nwav three\nprs\n");
  EXPECT_EQ(after(screen, "prs"),
            "\n Working!\r/\r-\r\\\r          \n"
            "    Circuit filename: ,  Created at 14:30 on 12 Jun 1993\n"
            "    Remarks:                                                 \n"
            "    Node of Solution =  1,  Current Time is 14:30 on 12 Jun 1993\n"
            "    No Branches Open\n"
            "\n"
            "       Frequency      Output         db      Phase Angle\n"
            "      -----------  -----------  -----------  -----------  \n"
            "        0.000  Hz   4.5000  V     13.06 db      0.00 Deg  \n"
            "      1.00000 KHz   1.5000  V      3.52 db    -90.00 Deg  \n"
            "      2.00000 KHz   750.00 mV     -2.49 db    180.00 Deg  \n"
            "\n\n");
  EXPECT_NEAR(p.results.result_mag[1], 4.5, 1e-12);
  EXPECT_NEAR(p.results.result_phase[2], -kPi / 2, 1e-12);
}

// A line of coefficient 0 gives 0 V (the square wave's even harmonics, SpectrumCommandForms
// below); a node that no source reaches still ends the run, zero line or not.
TEST_F(WaveformTest, AnUnreachableNodeFailsEvenOnAZeroLine) {
  write_file("ZERO1.ZWF", video(1000.0, {0.0, 0.5}));
  const std::string screen = session("new\nSIG1,1,0,1m\nR1,1,0,1K\nR2,2,0,1K\nend\nnod 2\nwav zero1\nprs\n");
  EXPECT_EQ(after(screen, "prs"),
            "\n Working!\r/\r          \n"
            "Error in Analysis...may be due to non-contiguous Nodes resulting from Open\n"
            " Branches interrupting contiguity...please check circuit\n\n");
}

// Every spelling of a spectrum request gives the same output; "spe" alone is the plot
// without its lower frame line. Among kinds 3 to 5 nothing is solved again.
TEST_F(WaveformTest, SpectrumCommandFormsAndNoNewRunAmongWaveformKinds) {
  write_file("SQ.ZWF", square(8, 1000.0));
  const std::string typed = kDivider + "wav sq\ntim 0,1m,250u\nprt\n" +
                            "prs\npri spe\nspe pri\npls\n\n\nplo spe\n\n\nspe plo\n\n\nspe\n\n\npre\n";
  std::string screen = session(typed);
  EXPECT_EQ(count_of(after(screen, "prt"), " Working!"), 2u);  // the run, then the sum
  const std::string table = after(screen, "prs");
  EXPECT_EQ(count_of(table, " Working!"), 0u);
  // Harmonic 6 is 0: a silent line, not an unreachable node; harmonic 7 is 2/(7 pi) / 3.
  EXPECT_NE(table.find("      6.00000 KHz     0.00  V      0.00 db      0.00 Deg  \n"), std::string::npos) << table;
  EXPECT_NE(table.find("      7.00000 KHz   30.315 mV    -30.36 db    -90.00 Deg  \n"), std::string::npos) << table;
  EXPECT_EQ(after(screen, "pri spe"), table);
  EXPECT_EQ(after(screen, "spe pri"), table);
  const std::string plot = after(screen, "pls");
  EXPECT_NE(plot.find("       Voltage extremes are"), std::string::npos);
  EXPECT_EQ(count_of(plot, kFrame), 2u);  // upper and lower frame
  EXPECT_EQ(after(screen, "plo spe"), plot);
  EXPECT_EQ(after(screen, "spe plo"), plot);
  const std::string bare = after(screen, "spe");
  EXPECT_EQ(count_of(bare, kFrame), 1u);
  EXPECT_EQ(count_of(bare, " Working!"), 0u);
  // A new kind among 3 to 5 rebuilds the time response only.
  EXPECT_EQ(count_of(after(screen, "pre"), " Working!"), 1u);
}

// ---------------------------------------------------------------------------------------
// Reconstruction, against sums done here

TEST_F(WaveformTest, SquareWaveThroughADividerAtTimeZero) {
  const zt::WaveformFile w = square(200, 1000.0);
  write_file("SQ.ZWF", w);
  session(kDivider + "wav sq\ntim 0,0,1m\nprt\n");
  // Gain 1K/3 per ampere of a 1m source: 1/3. The 0 Hz response is signed.
  const double gain = 1.0 / 3.0;
  double expected = gain * w.cosine[1];
  for (int k = 2; k <= 200; ++k) {
    const cplx c(w.cosine[k], w.sine[k]);
    expected += gain * std::abs(c) * std::cos(std::arg(c));
  }
  EXPECT_LT(p.results.result_mag[1], 0.0);
  expect_amplitudes({expected}, 1e-12);
}

TEST_F(WaveformTest, PulseThroughAnRcLowPassMatchesTheClosedForm) {
  const double f0 = 1000.0, r = 1000.0, c = 100e-9;
  const zt::WaveformFile w = pulse(200, f0, 200e-6);
  write_file("PULSE.ZWF", w);
  const std::string screen = session(kLowPass + "wav pulse\ntim 0,1m,50u\nprt\n");
  std::vector<double> expected;
  for (int i = 0; i <= 20; ++i) {
    const double t = 50e-6 * i;
    double v = 0.0;
    for (int k = 1; k <= 200; ++k) {
      const double f = f0 * (k - 1);
      const cplx h = 1e-3 * r / cplx(1.0, 2.0 * kPi * f * r * c);
      const cplx x = h * cplx(w.cosine[k], w.sine[k]);
      v += k == 1 ? x.real() : (x * std::exp(cplx(0.0, 2.0 * kPi * f * t))).real();
    }
    expected.push_back(v);
  }
  expect_amplitudes(expected, 1e-9);
  // The charging curve rises through the pulse and decays after it.
  EXPECT_GT(expected[4], expected[1]);
  EXPECT_LT(expected[20], expected[5]);
  // The table shows the same values in its rows.
  const std::string table = after(screen, "prt");
  for (int i : {0, 4, 12}) {
    const std::string row = "    " + zt::format_eng_value(50e-6 * i, 6, zt::kStandardPrefixes) + "Sec" +
                            zt::format_eng_value(expected[static_cast<std::size_t>(i)], 5, zt::kStandardPrefixes) +
                            "V  \n";
    EXPECT_NE(table.find(row), std::string::npos) << row << table;
  }
}

TEST_F(WaveformTest, AmPairEnvelopeAndRfTimeResponse) {
  const double fc = 1e6, f0 = 1000.0, ac = 1.0, am = 0.7;
  write_file("AM.ZWF", am_pair(fc, f0, ac, am));
  session(kUnitGain + "wav am\ntim 0,1m,50u\npre\n");
  std::vector<double> envelope;
  for (int i = 0; i <= 20; ++i) envelope.push_back(2.0 * std::fabs(ac / 2 + am * std::cos(2 * kPi * f0 * 50e-6 * i)));
  expect_amplitudes(envelope, 1e-12);
  // At 500u the bracket is 0.5 - 0.7: the magnitude is what counts.
  EXPECT_NEAR(p.time_response.amplitude[11], 0.4, 1e-12);

  session(kUnitGain + "wav am\ntim 0,10u,250n\nprt\n");
  std::vector<double> rf;
  for (int i = 0; i <= 40; ++i) {
    const double t = 250e-9 * i;
    rf.push_back(ac * std::cos(2 * kPi * fc * t) + am * std::cos(2 * kPi * (fc - f0) * t) +
                 am * std::cos(2 * kPi * (fc + f0) * t));
  }
  expect_amplitudes(rf, 1e-9);
}

// An AM file of odd count (25, as three RF-to-video round trips leave it): the carrier
// at 25 div 2 = 12, each sideband pair mirrored about it. Entry 24 lies above the upper
// sideband and pairs with nothing.
TEST_F(WaveformTest, OddCountEnvelopePairsAboutTheCarrier) {
  const double fc = 1e6, f0 = 1000.0, ac = 1.0;
  const cplx h1 = std::polar(0.3, 0.4), h2 = std::polar(0.2, -1.0);
  zt::WaveformFile w;
  w.coefficient_count = 25;
  w.carrier = fc;
  w.line_spacing = f0;
  w.low_frequency = fc - 11 * f0;
  w.high_frequency = fc + 11 * f0;
  w.cosine[12] = ac;
  w.cosine[13] = h1.real(), w.sine[13] = h1.imag();
  w.cosine[11] = h1.real(), w.sine[11] = -h1.imag();
  w.cosine[14] = h2.real(), w.sine[14] = h2.imag();
  w.cosine[10] = h2.real(), w.sine[10] = -h2.imag();
  w.cosine[24] = 0.5;
  write_file("AMODD.ZWF", w);
  const zt::WaveformFile stored = as_stored(w);
  const cplx s1(stored.cosine[13], stored.sine[13]), s2(stored.cosine[14], stored.sine[14]);
  session(kUnitGain + "wav amodd\ntim 0,1m,50u\npre\n");
  // Through unit gain the envelope is twice the video waveform's magnitude.
  std::vector<double> envelope;
  for (int i = 0; i <= 20; ++i) {
    const double x = 2 * kPi * f0 * 50e-6 * i;
    envelope.push_back(2.0 * std::fabs(stored.cosine[12] / 2 + std::abs(s1) * std::cos(x + std::arg(s1)) +
                                       std::abs(s2) * std::cos(2 * x + std::arg(s2))));
  }
  expect_amplitudes(envelope, 1e-12);
}

TEST_F(WaveformTest, EnvelopeOfABasebandWaveformIsItsTimeResponse) {
  write_file("PULSE.ZWF", pulse(200, 1000.0, 300e-6));
  session(kLowPass + "wav pulse\ntim 0,2m,20u\nprt\n");
  const zenta::TimeResponse time = p.time_response;
  const std::string screen = session(kLowPass + "wav pulse\ntim 0,2m,20u\npre\n");
  for (int i = 1; i <= p.time_limits.point_count; ++i) ASSERT_EQ(p.time_response.amplitude[i], time.amplitude[i]) << i;
  EXPECT_EQ(p.time_limits.point_count, 101);
}

// ---------------------------------------------------------------------------------------
// Lifecycle, tables and plots

TEST_F(WaveformTest, OnePointIntervalAndASecondPrtWithoutWorking) {
  write_file("SQ.ZWF", square(200, 1000.0));
  const std::string screen = session(kDivider + "wav sq\ntim 250u,250u,1m\nprt\nprt\n");
  const std::string second = nth_after(screen, "prt", 2);
  EXPECT_EQ(second,
            "\r          \n"
            "    Circuit filename: ,  Created at 14:30 on 12 Jun 1993\n"
            "    Remarks:                                                 \n"
            "    Node of Solution =  2,  Current Time is 14:30 on 12 Jun 1993\n"
            "    No Branches Open\n"
            "\n"
            "         Time        Amplitude\n"
            "     -------------   ---------\n"
            "      250.000 uSec  82.803 mV  \n"
            "\n\n");
  const std::string first = after(screen, "prt");
  EXPECT_EQ(count_of(first, " Working!"), 2u);
  EXPECT_EQ(first.substr(first.find("    Circuit filename")), second.substr(second.find("    Circuit filename")));
  EXPECT_EQ(p.time_response.largest, p.time_response.smallest);
  EXPECT_EQ(p.time_response.time_of_largest, 250e-6);
}

// What makes the time response be rebuilt, and what does not.
TEST_F(WaveformTest, TimeResponseReuseRules) {
  write_file("SQ.ZWF", square(20, 1000.0));
  const std::string screen =
      session(kDivider + "wav sq\nprt\ntim 0,1m,100u\nprt\nplt\n\nprt\ntim 0,1m,200u\nprt\nprs\nprt\n"
                         "wav sq\nprt\npre\nmod R3\n2K\nprt\n");
  struct Step {
    const char* command;
    int occurrence;
    std::size_t workings;
  };
  const Step steps[] = {
      {"prt", 1, 1},  // solved; no time interval yet
      {"prt", 2, 1},  // the sum only
      {"plt", 1, 0},  // same kind, nothing changed
      {"prt", 3, 0},
      {"prt", 4, 1},  // a new interval
      {"prs", 1, 0},
      {"prt", 5, 1},  // the kind changed in between
      {"prt", 6, 2},  // a waveform read: solve and sum
      {"pre", 1, 1},
      {"prt", 7, 2},  // a circuit change
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.command) + " #" + std::to_string(s.occurrence));
    EXPECT_EQ(count_of(nth_after(screen, s.command, s.occurrence), " Working!"), s.workings);
  }
  EXPECT_NE(after(screen, "prt").find("\n NO Waveform data and/or Time Limits entered...\n"), std::string::npos);
}

TEST_F(WaveformTest, TimePlotShowsTheTimesOfTheExtremesAndPlacesEachPoint) {
  write_file("AM.ZWF", am_pair(1e6, 1000.0, 1.0, 0.25));
  const std::string screen = session(kUnitGain + "wav am\ntim 0,1m,125u\nple\n\nplt\n\n");
  const std::string plot = after(screen, "ple");
  // Envelope 2|0.5 + 0.25 cos(2 pi 1K t)|: largest 1.5 at 0 and 1m (the last wins),
  // smallest 0.5 at 500u.
  EXPECT_NE(plot.find("\n         At time increments of  500.0 uSec and  1.000 mSec \n\n"), std::string::npos) << plot;
  EXPECT_NE(plot.find("\n          Voltage extremes are  500.0 mV   and  1.500  V   \n"), std::string::npos) << plot;
  EXPECT_NE(plot.find("\n                500.0 mV                   Volts [*]                1.500  V  \n" + std::string(18, ' ') +
                      kFrame + "\n"),
            std::string::npos)
      << plot;
  std::vector<std::string> rows;
  for (const std::string& l : lines_of(plot))
    if (l.size() > 20 && l.substr(15, 3) == "Sec") rows.push_back(l);
  ASSERT_EQ(rows.size(), 9u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i]);
    const double v = 2.0 * (0.5 + 0.25 * std::cos(2 * kPi * 1000.0 * 125e-6 * static_cast<double>(i)));
    const int column = static_cast<int>(std::floor((v - 0.5) / 1.0 * 60.0 + 0.5)) + 1;
    EXPECT_EQ(rows[i].substr(18).find('*') + 1, static_cast<std::size_t>(column));
  }
  EXPECT_EQ(count_of(plot, kFrame), 2u);
  // The RF time response of the same file is another kind: rebuilt, not reused.
  EXPECT_EQ(count_of(after(screen, "plt"), " Working!"), 1u);
}

// No typed interval or file overflows a sum, so the stored spectrum is made to.
TEST_F(WaveformTest, ANonFiniteSumEndsInTheAnalysisError) {
  session("");
  std::ostringstream screen;
  p.con.screen = &screen;
  p.waveform.coefficient_count = 2;
  p.limits.line_spacing = 1000.0;
  p.limits.result_kind = 4;
  p.limits.output_form = 1;
  p.results.result_mag[1] = 1e308;
  p.results.result_mag[2] = 1e308;
  p.time_limits = {0.0, 0.0, 1e-3, 1};
  p.state.last_kind = 4;
  p.state.time_stale = zenta::kChanged;
  zenta::write_time_output(p);
  EXPECT_EQ(screen.str(),
            " Working!\r/\r          \n"
            "Error in Analysis...may be due to non-contiguous Nodes resulting from Open\n"
            " Branches interrupting contiguity...please check circuit");
  EXPECT_EQ(p.state.time_stale, zenta::kChanged);  // the part built is not reused
  p.con.screen = nullptr;
}

// ---------------------------------------------------------------------------------------
// Solution files of the waveform kinds

TEST_F(WaveformTest, SolutionFileCarriesTheWaveformPlan) {
  write_file("AM.ZWF", am_pair(1e6, 1000.0, 1.0, 0.5));
  const std::string first = session(kUnitGain + "wav am\ntim 0,1m,100u\npre\nsav env1\n");
  const zenta::TimeResponse saved_time = p.time_response;
  std::ifstream in("ENV1.ZSN", std::ios::binary);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 203u);
  EXPECT_EQ(lines[0].substr(0, 32), "   1   0 200   0   0   0   1   5");
  EXPECT_EQ(lines[2], "  9.010000000E+05  1.100000000E+06  1.000000000E+03\r");
  EXPECT_EQ(lines[3].substr(0, 17), "  9.010000000E+05");
  EXPECT_EQ(lines[102].substr(0, 34), "  1.000000000E+06  1.000000000E+00");

  // A new session without the waveform file: the spectrum shows without a run, and the
  // envelope is rebuilt from it with its carrier.
  fs::remove("AM.ZWF");
  const std::string second = session(kUnitGain + "prf\nbri env1\nprs\ntim 0,1m,100u\npre\n");
  EXPECT_EQ(p.waveform.coefficient_count, 200);
  EXPECT_EQ(p.waveform.carrier_index, 100);
  EXPECT_NE(p.waveform.carrier_freq, 0.0);
  EXPECT_EQ(count_of(after(second, "prs"), " Working!"), 0u);
  EXPECT_NE(after(second, "prs").find("      1.00000 MHz   1.0000  V      0.00 db      0.00 Deg  \n"),
            std::string::npos)
      << after(second, "prs");
  EXPECT_EQ(count_of(after(second, "pre"), " Working!"), 1u);
  for (int i = 1; i <= 11; ++i) ASSERT_NEAR(p.time_response.amplitude[i], saved_time.amplitude[i], 1e-8) << i;
}

// ---------------------------------------------------------------------------------------
// Both programs as processes

using Result = transcript::ProcessResult;
using transcript::run_in;

// ZENTA pauses with wav, the typed line starts SIGSHAPE (named in mixed case) on its own
// script, SIGSHAPE writes PULSE1.ZWF and ends, and ZENTA reads the file and prints the
// time response, which must be the sum of the file's coefficients through the divider.
TEST(WaveformProcesses, SigshapeWritesZentaReadsAndPrintsTheTimeResponse) {
  const fs::path dir = fs::temp_directory_path() / ("zenta-wave-process-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string bin = BIN_DIR;
  ASSERT_EQ(run_in(dir, bin + "/zentacfg").status, 0);
  std::ofstream(dir / "sig.in") << "pul\n1m\n0,500u,0\nwri PULSE1\nexi\n";
  std::ofstream(dir / "zenta.in") << kDivider << "wav\nSigShape < sig.in\nwav pulse1\ntim 0,1m,250u\nprt\nexi\n";
  const Result r = run_in(dir, bin + "/zenta < zenta.in");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("   Please enter SIGSHAPE to begin description or <Enter> to return to ZENTA\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("...Returning to ZENTA"), std::string::npos) << r.out;
  ASSERT_TRUE(fs::exists(dir / "PULSE1.ZWF")) << r.out;

  zt::WaveformFile w;
  std::ifstream in(dir / "PULSE1.ZWF", std::ios::binary);
  ASSERT_EQ(zt::parse_waveform_file(in, w), 0);
  ASSERT_EQ(w.coefficient_count, 200);
  std::string rows;
  for (int i = 0; i <= 4; ++i) {
    const double t = 250e-6 * i;
    double v = w.cosine[1];
    for (int k = 2; k <= 200; ++k)
      v += (cplx(w.cosine[k], w.sine[k]) * std::exp(cplx(0.0, 2 * kPi * w.line_spacing * (k - 1) * t))).real();
    rows += "    " + zt::format_eng_value(t, 6, zt::kStandardPrefixes) + "Sec" +
            zt::format_eng_value(v / 3.0, 5, zt::kStandardPrefixes) + "V  \n";
  }
  EXPECT_NE(r.out.find("         Time        Amplitude\n     -------------   ---------\n" + rows), std::string::npos)
      << rows << r.out;
  EXPECT_NE(r.out.find("Thank you for using ZENTA"), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
