// Waveform tables: levels, extremes, and the waveform and envelope rebuilt from the
// coefficients, against the pulse as it is defined.
#include "waveform/tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lib/fixed_format.h"
#include "tests/waveform/session.h"
#include "waveform/rf_carrier.h"

namespace {

using sigshape::Program;
using sigshape::WaveformRecord;

constexpr double kPi = 3.14159265358979323846;
const std::string kPulse = "pul\n1m\n100u,300u,100u\n";

// The pulse of period 1m: rise 100u, top 300u, fall 100u.
double pulse(double t) {
  t = std::fmod(t, 1e-3);
  if (t < 0.0) t += 1e-3;
  if (t < 100e-6) return t / 100e-6;
  if (t < 400e-6) return 1.0;
  if (t < 500e-6) return (500e-6 - t) / 100e-6;
  return 0.0;
}

// Largest error of a Fourier sum of this pulse cut after `harmonics` harmonics: its second
// derivative is four impulses of 1/100u, so |c(n)| <= (2/T)(4/100u)/(2 pi n/T)^2, and
// the tail sum of 1/n^2 from harmonics + 1 on is below 1/(harmonics + 0.5).
double truncation_bound(int harmonics) {
  const double period = 1e-3;
  const double w0 = 2.0 * kPi / period;
  return (2.0 / period) * (4.0 / 100e-6) / (w0 * w0) / (harmonics + 0.5);
}

WaveformRecord described(const std::string& more = "") {
  Program& p = sigshape_test::fresh_program();
  sigshape_test::run_session(p, kPulse + more + "exi\n");
  return p.wave;
}

const double kTimes[] = {0.0, 30e-6, 100e-6, 150e-6, 250e-6, 399e-6, 450e-6, 480e-6, 520e-6, 700e-6, 999e-6, 1.25e-3};

TEST(WaveformTables, LevelsAreTruncatedToHundredths) {
  struct Case {
    double level_db;  // of the magnitude given to spectrum_level
    const char* shown;
  };
  const Case cases[] = {
      {-7.9588, "    -7.95"}, {3.2199, "     3.21"}, {-0.004, "     0.00"}, {0.999, "     0.99"},
      {-120.0, "  -120.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level_db);
    EXPECT_EQ(zt::format_f(sigshape::spectrum_level(std::pow(10.0, c.level_db / 20.0)), 9, 2), c.shown);
  }
  EXPECT_EQ(sigshape::spectrum_level(0.0), 0.0);
  EXPECT_EQ(zt::format_f(sigshape::spectrum_level(0.4), 9, 2), "    -7.95");
}

TEST(WaveformTables, ExtremesKeepTheFirstMaximumAndTheLastMinimum) {
  sigshape::TimeLists lists;
  const double values[] = {1.0, 3.0, 0.0, 3.0, 0.0, 2.0};
  for (int i = 1; i <= 6; ++i) {
    lists.time[i] = 10.0 * i;
    lists.value[i] = values[i - 1];
  }
  sigshape::Extremes e = sigshape::find_extremes(lists, 6);
  EXPECT_EQ(e.highest, 3.0);
  EXPECT_EQ(e.time_of_highest, 20.0);
  EXPECT_EQ(e.lowest, 0.0);
  EXPECT_EQ(e.time_of_lowest, 50.0);
  // One point is both extremes.
  e = sigshape::find_extremes(lists, 1);
  EXPECT_EQ(e.lowest, 1.0);
  EXPECT_EQ(e.highest, 1.0);
  EXPECT_EQ(e.time_of_lowest, 10.0);
  EXPECT_EQ(e.time_of_highest, 10.0);
}

TEST(WaveformTables, TimeWaveformOfThePulse) {
  WaveformRecord w = described();
  // Magnitudes below 1.0E-5 are left out: at most 199 of them.
  const double tolerance = truncation_bound(199) + 199 * 1.0e-5;
  ASSERT_LT(tolerance, 0.013);
  for (double t : kTimes) {
    SCOPED_TRACE(t);
    w.time_cursor = t;
    EXPECT_NEAR(sigshape::sample_waveform(w, 0.0), pulse(t), tolerance);
  }
}

// The video waveform cut after harmonic 99, from the video coefficients themselves.
double video_sum(const WaveformRecord& video, double t) {
  double v = video.cosine[1];
  for (int k = 2; k <= 100; ++k) {
    const double x = 2.0 * kPi * (k - 1) * 1e3 * t;
    v += video.cosine[k] * std::cos(x) - video.sine[k] * std::sin(x);
  }
  return v;
}

TEST(WaveformTables, EnvelopeAndRfWaveformOfAnAmPulse) {
  const WaveformRecord video = described();
  WaveformRecord w = described("rfc\n1M\n");
  sigshape::prepare_envelope(w);
  EXPECT_NEAR(w.envelope_magnitude[1], 0.4, 1e-12);
  for (int n = 1; n <= 99; ++n)
    EXPECT_NEAR(w.envelope_magnitude[n + 1], std::hypot(video.cosine[n + 1], video.sine[n + 1]), 1e-12) << n;
  const double tolerance = truncation_bound(99) + 99 * 1.0e-6;
  for (double t : kTimes) {
    SCOPED_TRACE(t);
    w.time_cursor = t;
    const double envelope = sigshape::sample_envelope(w);
    // Single-precision lines and the lines below 1.0E-6 are all that part it from the sum.
    EXPECT_NEAR(envelope, video_sum(video, t), 1e-4);
    EXPECT_NEAR(envelope, pulse(t), tolerance);
    // The RF waveform is twice the envelope times the carrier.
    const double rf = sigshape::sample_waveform(w, w.low_frequency - w.line_spacing);
    EXPECT_NEAR(rf, 2.0 * video_sum(video, t) * std::cos(2.0 * kPi * 1e6 * t), 2e-4);
  }
}

// Every spelling of a spectrum request lists the spectrum once; plots ask for the limits.
TEST(WaveformTables, SpectrumCommandForms) {
  struct Case {
    const char* typed;
    bool plot;
  };
  const Case cases[] = {{"PRI SPE", false}, {"print spectrum", false}, {"spe pri", false}, {"prs", false},
                        {"s p", false},     {"pls", true},             {"plo spe", true},  {"spe =", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Program& p = sigshape_test::fresh_program();
    const std::string screen = sigshape_test::run_session(p, std::string(c.typed) + "\n\nexi\n");
    auto count = [&screen](const std::string& text) {
      int n = 0;
      for (std::size_t at = screen.find(text); at != std::string::npos; at = screen.find(text, at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count("Maximum Coefficients = 200,  Video Waveform"), 1);
    EXPECT_EQ(count("Desired Plot Limits"), c.plot ? 1 : 0);
    EXPECT_EQ(count("  Frequency          db      Phase Angle"), c.plot ? 0 : 5);  // five pages
    EXPECT_EQ(count(" Magnitude [*] "), c.plot ? 5 : 0);
  }
}

}  // namespace
