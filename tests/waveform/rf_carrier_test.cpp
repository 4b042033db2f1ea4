// The rfc command on the pulse of period 1m (1 kHz line spacing): refused carriers, the AM
// layout made from the video spectrum, a new carrier, and the conversion back to video.
#include "waveform/rf_carrier.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "lib/fixed_format.h"
#include "tests/waveform/session.h"

namespace {

using sigshape::Program;
using sigshape::WaveformRecord;

const std::string kPulse = "pul\n1m\n100u,300u,100u\n";

// The video coefficients of the pulse, before any carrier.
struct Coefficients {
  std::array<double, 201> a{}, b{};
};

Coefficients video_pulse() {
  Program& p = sigshape_test::fresh_program();
  sigshape_test::run_session(p, kPulse + "exi\n");
  Coefficients c;
  c.a = p.wave.cosine;
  c.b = p.wave.sine;
  return c;
}

bool contains(const std::string& screen, const std::string& text) { return screen.find(text) != std::string::npos; }

TEST(RfCarrier, RefusalsChangeNothing) {
  struct Case {
    std::string typed;    // after the pulse, when `described`
    bool described;
    std::string message;
  };
  const Case cases[] = {
      {"rfc\n-1\n", true, " Negative frequency rejected, please re-enter."},
      {"rfc\n1M\n", false, " No Waveform entered..."},
      {"rfc\n99.9K\n", true, " Carrier frequency rejected...too low.  One or more lower sidebands will be\n"
                             "at negative frequencies..."},
      // A video waveform has no sideband to convert back.
      {"rfc\n0\n", true, " No RF Waveform entered..."},
      {"rfc 1M\n0\n", true, " No RF Waveform entered..."},  // word 2 is ignored: 0 is the answer
  };
  const Coefficients video = video_pulse();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Program& p = sigshape_test::fresh_program();
    const std::string screen = sigshape_test::run_session(p, (c.described ? kPulse : "") + c.typed + "exi\n");
    EXPECT_TRUE(contains(screen, "\n\n" + c.message + "\n")) << screen;
    EXPECT_FALSE(contains(screen, "conversion"));
    EXPECT_EQ(p.wave.carrier, 0.0);
    EXPECT_EQ(p.wave.coefficient_count, 200);
    if (c.described) {
      EXPECT_EQ(p.wave.cosine, video.a);
      EXPECT_EQ(p.wave.sine, video.b);
      EXPECT_DOUBLE_EQ(p.wave.high_frequency, 199e3);
    }
  }
}

// Entry H - n holds the conjugate of video harmonic n, entry H + n the harmonic itself,
// entry H twice the mean; checked over the whole table, so a copy that reads entries
// already overwritten shows.
void expect_am_layout(const WaveformRecord& w, const Coefficients& video) {
  EXPECT_EQ(w.cosine[100], 2.0 * video.a[1]);
  EXPECT_EQ(w.sine[100], 0.0);
  for (int n = 1; n <= 99; ++n) {
    EXPECT_EQ(w.cosine[100 + n], video.a[n + 1]) << n;
    EXPECT_EQ(w.sine[100 + n], video.b[n + 1]) << n;
    EXPECT_EQ(w.cosine[100 - n], video.a[n + 1]) << n;
    EXPECT_EQ(w.sine[100 - n], -video.b[n + 1]) << n;
  }
  EXPECT_EQ(w.cosine[200], 0.0);
  EXPECT_EQ(w.sine[200], 0.0);
  EXPECT_EQ(w.magnitude[200], 0.0);
  EXPECT_DOUBLE_EQ(w.magnitude[101], std::hypot(video.a[2], video.b[2]));
}

TEST(RfCarrier, FirstCarrierGivesTheAmLayout) {
  const Coefficients video = video_pulse();
  ASSERT_NEAR(video.a[1], 0.4, 1e-12);
  struct Case {
    std::string carrier;
    double fc;
  };
  for (const Case& c : {Case{"100K", 100e3}, Case{"1M", 1e6}}) {
    SCOPED_TRACE(c.carrier);
    Program& p = sigshape_test::fresh_program();
    sigshape_test::run_session(p, kPulse + "tim 0,1m,10u\nprt\nrfc\n" + c.carrier + "\nexi\n");
    const WaveformRecord& w = p.wave;
    EXPECT_EQ(w.carrier, c.fc);
    EXPECT_FALSE(w.samples_valid);
    EXPECT_DOUBLE_EQ(w.low_frequency, c.fc - 99e3);
    EXPECT_DOUBLE_EQ(w.high_frequency, c.fc + 99e3);
    EXPECT_NEAR(w.cosine[100], 0.8, 1e-12);
    expect_am_layout(w, video);
  }
}

TEST(RfCarrier, DescriptionWhileACarrierIsSetEndsAsAm) {
  const Coefficients video = video_pulse();
  Program& p = sigshape_test::fresh_program();
  sigshape_test::run_session(p, kPulse + "rfc\n1M\n" + kPulse + "exi\n");
  EXPECT_EQ(p.wave.carrier, 1e6);
  expect_am_layout(p.wave, video);
}

// Every session starts with the clear step, so each one below describes the pulse anew.
WaveformRecord after(const std::string& typed, std::string* screen = nullptr) {
  Program& p = sigshape_test::fresh_program();
  std::string shown = sigshape_test::run_session(p, typed + "exi\n");
  if (screen != nullptr) *screen = shown;
  return p.wave;
}

TEST(RfCarrier, NewCarrierOnlyMovesTheFrequencies) {
  const WaveformRecord before = after(kPulse + "rfc\n1M\n");
  const WaveformRecord w = after(kPulse + "rfc\n1M\ntim 0,1m,10u\nprt\nrfc\n2M\n");
  EXPECT_EQ(w.carrier, 2e6);
  EXPECT_DOUBLE_EQ(w.low_frequency, before.low_frequency + 1e6);
  EXPECT_DOUBLE_EQ(w.high_frequency, before.high_frequency + 1e6);
  EXPECT_EQ(w.cosine, before.cosine);
  EXPECT_EQ(w.sine, before.sine);
  EXPECT_EQ(w.magnitude, before.magnitude);
  EXPECT_FALSE(w.samples_valid);
}

TEST(RfCarrier, BackToVideo) {
  const Coefficients video = video_pulse();
  const std::string am_typed = kPulse + "rfc\n1M\nrfc\n2M\n";
  const WaveformRecord am = after(am_typed);

  // Declined: nothing changes.
  std::string screen;
  WaveformRecord w = after(am_typed + "rfc\n0\nn\n", &screen);
  EXPECT_TRUE(contains(screen, "sideband.  Do you wish to proceed with conversion? [y/N] n\n"));
  EXPECT_FALSE(contains(screen, "conversion complete"));
  EXPECT_EQ(w.cosine, am.cosine);
  EXPECT_EQ(w.carrier, 2e6);

  w = after(am_typed + "rfc\n0\ny\n", &screen);
  EXPECT_TRUE(contains(screen, "\n\nRF to Video conversion complete; number of coefficients = 100\n"));
  EXPECT_EQ(w.coefficient_count, 100);
  EXPECT_EQ(half_count(w), 50);
  EXPECT_EQ(half_less_one(w), 49);
  EXPECT_EQ(w.carrier, 0.0);
  EXPECT_EQ(w.low_frequency, 0.0);
  EXPECT_DOUBLE_EQ(w.high_frequency, 99e3);
  EXPECT_NEAR(w.cosine[1], 0.4, 1e-12);
  EXPECT_NEAR(w.magnitude[1], 0.4, 1e-12);
  EXPECT_EQ(w.sine[1], 0.0);
  for (int k = 2; k <= 100; ++k) {
    EXPECT_EQ(w.cosine[k], video.a[k]) << k;
    EXPECT_EQ(w.sine[k], video.b[k]) << k;
    // The polar tables are moved with the entries, not recomputed.
    EXPECT_EQ(w.magnitude[k], am.magnitude[99 + k]) << k;
    EXPECT_EQ(w.phase[k], am.phase[99 + k]) << k;
  }
  for (int k = 101; k <= 199; ++k) EXPECT_EQ(w.cosine[k], 0.0) << k;

  // The reduced count stays for the next description; cle restores 200.
  w = after(am_typed + "rfc\n0\ny\n" + kPulse);
  EXPECT_EQ(w.coefficient_count, 100);
  EXPECT_DOUBLE_EQ(w.high_frequency, 99e3);
  EXPECT_NEAR(w.cosine[1], 0.4, 1e-12);
  w = after(am_typed + "rfc\n0\ny\ncle\n");
  EXPECT_EQ(w.coefficient_count, 200);
}

// Each RF-to-video round trip halves the count: 200, 100, 50, 25, 12, 6, 3. The AM layout
// of every count, odd ones included, pairs entry H - n with H + n around the carrier at H,
// and the envelope gives back the video harmonics below H.
TEST(RfCarrier, EveryCountGetsTheAmLayoutAndItsEnvelope) {
  const Coefficients video = video_pulse();
  const std::string round_trip = "rfc\n1M\nrfc\n0\ny\n";
  std::string trips;
  for (int count : {100, 50, 25, 12, 6, 3}) {
    SCOPED_TRACE(count);
    trips += round_trip;
    std::string screen;
    WaveformRecord w = after(kPulse + trips + "rfc\n1M\n", &screen);
    EXPECT_TRUE(contains(screen, "number of coefficients =" + zt::format_i(count, 4) + "\n"));
    ASSERT_EQ(w.coefficient_count, count);
    const int h = count / 2;
    const int m = h - 1;
    EXPECT_EQ(half_count(w), h);
    EXPECT_DOUBLE_EQ(w.low_frequency, 1e6 - m * 1e3);
    EXPECT_DOUBLE_EQ(w.high_frequency, 1e6 + m * 1e3);
    EXPECT_NEAR(w.cosine[h], 0.8, 1e-12);
    EXPECT_EQ(w.sine[h], 0.0);
    for (int n = 1; n <= m; ++n) {
      EXPECT_EQ(w.cosine[h + n], video.a[n + 1]) << n;
      EXPECT_EQ(w.sine[h + n], video.b[n + 1]) << n;
      EXPECT_EQ(w.cosine[h - n], video.a[n + 1]) << n;
      EXPECT_EQ(w.sine[h - n], -video.b[n + 1]) << n;
    }
    for (int k = h + m + 1; k <= count; ++k) {
      EXPECT_EQ(w.cosine[k], 0.0) << k;
      EXPECT_EQ(w.sine[k], 0.0) << k;
    }

    sigshape::prepare_envelope(w);
    EXPECT_NEAR(w.envelope_magnitude[1], 0.4, 1e-12);
    for (int n = 1; n <= m; ++n) {
      EXPECT_NEAR(w.envelope_magnitude[n + 1], std::hypot(video.a[n + 1], video.b[n + 1]), 1e-12) << n;
    }
    // The envelope is the video pulse up to harmonic H - 1, summed here from its
    // coefficients (the program rounds each line to single precision and drops those
    // below 1E-6).
    for (double t : {0.0, 50e-6, 250e-6, 430e-6, 700e-6}) {
      double v = video.a[1];
      for (int k = 2; k <= h; ++k) {
        const double x = sigshape::kTwoPi * (k - 1) * 1e3 * t;
        v += video.a[k] * std::cos(x) - video.b[k] * std::sin(x);
      }
      w.time_cursor = t;
      EXPECT_NEAR(sigshape::sample_envelope(w), v, 1e-5) << t;
    }
  }
}

// A conversion that would leave fewer than two coefficients is refused before the
// question: at 3 coefficients H is 1, and the mean would be lost.
TEST(RfCarrier, ConversionLeavingFewerThanTwoCoefficientsIsRefused) {
  std::string trips;
  for (int i = 0; i < 6; ++i) trips += "rfc\n1M\nrfc\n0\ny\n";
  const std::string am_typed = kPulse + trips + "rfc\n1M\n";
  const WaveformRecord am = after(am_typed);
  ASSERT_EQ(am.coefficient_count, 3);
  std::string screen;
  const WaveformRecord w = after(am_typed + "rfc\n0\ny\n", &screen);
  EXPECT_TRUE(contains(screen, "\n\n RF to Video conversion rejected...fewer than 2 coefficients would remain\n"))
      << screen;
  // The six conversions made asked; the refused one did not.
  std::size_t questions = 0;
  for (std::size_t at = screen.find("Do you wish to proceed"); at != std::string::npos;
       at = screen.find("Do you wish to proceed", at + 1))
    ++questions;
  EXPECT_EQ(questions, 6u);
  EXPECT_EQ(w.coefficient_count, 3);
  EXPECT_EQ(w.carrier, 1e6);
  EXPECT_EQ(w.cosine, am.cosine);
  EXPECT_EQ(w.sine, am.sine);
  EXPECT_EQ(w.magnitude, am.magnitude);
  EXPECT_EQ(w.low_frequency, am.low_frequency);
  EXPECT_EQ(w.high_frequency, am.high_frequency);
}

}  // namespace
