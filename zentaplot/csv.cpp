// The CSV tables of a solved run, a waveform's coefficients and a time response.
#include "zentaplot/csv.h"

#include <charconv>
#include <cmath>

namespace zp {

std::string number_text(double value) {
  if (std::isnan(value)) return "";
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  if (ec != std::errc{}) return "";
  return std::string(buf, end);
}

namespace {

void row(std::string& out, std::initializer_list<double> values) {
  bool first = true;
  for (double v : values) {
    if (!first) out += ',';
    out += number_text(v);
    first = false;
  }
  out += "\n";
}

double at(const std::vector<double>& v, std::size_t i) { return i < v.size() ? v[i] : std::nan(""); }

}  // namespace

std::string response_csv(const Response& r) {
  std::string out;
  const bool exact = !r.exact_delay.empty();
  switch (r.kind) {
    case Kind::response:
      out = "frequency_Hz,output_V,dB,phase_deg,group_delay_s";
      out += exact ? ",exact_group_delay_s\n" : "\n";
      for (std::size_t i = 0; i < r.freq.size(); ++i) {
        if (exact)
          row(out, {r.freq[i], r.mag[i], r.db[i], r.phase_deg[i], at(r.delay, i), at(r.exact_delay, i)});
        else
          row(out, {r.freq[i], r.mag[i], r.db[i], r.phase_deg[i], at(r.delay, i)});
      }
      break;
    case Kind::impedance:
      out = "frequency_Hz,Z_magnitude_Ohm,phase_deg,Z_real_Ohm,Z_imaginary_Ohm\n";
      for (std::size_t i = 0; i < r.freq.size(); ++i) row(out, {r.freq[i], r.mag[i], r.phase_deg[i], r.real[i], r.imag[i]});
      break;
    case Kind::spectrum:
      out = "frequency_Hz,output_V,dB,phase_deg\n";
      for (std::size_t i = 0; i < r.freq.size(); ++i) row(out, {r.freq[i], r.mag[i], r.db[i], r.phase_deg[i]});
      break;
  }
  return out;
}

std::string waveform_csv(const Waveform& w) {
  std::string out = "coefficient,frequency_Hz,A,B,magnitude,dB,phase_deg\n";
  for (int k = 1; k <= w.count; ++k) {
    const double a = w.a[static_cast<std::size_t>(k - 1)], b = w.b[static_cast<std::size_t>(k - 1)];
    const double f = w.low + (k - 1) * w.spacing;
    const double m = std::hypot(a, b);
    const double db = m != 0.0 ? 20.0 * std::log10(m) : std::nan("");
    const double phase = m != 0.0 ? std::atan2(b, a) * 57.29577951308232 : 0.0;
    row(out, {static_cast<double>(k), f, a, b, m, db, phase});
  }
  return out;
}

std::string time_csv(const TimeSeries& t) {
  std::string out = t.envelope ? "time_s,envelope_V\n" : "time_s,amplitude_V\n";
  for (std::size_t i = 0; i < t.time.size(); ++i) row(out, {t.time[i], t.amplitude[i]});
  return out;
}

std::string rebuilt_csv(const Rebuilt& r) {
  const bool am = !r.envelope.empty();
  std::string out = am ? "time_s,waveform_V,envelope_V\n" : "time_s,waveform_V\n";
  for (std::size_t i = 0; i < r.time.size(); ++i) {
    if (am) row(out, {r.time[i], r.value[i], r.envelope[i]});
    else row(out, {r.time[i], r.value[i]});
  }
  return out;
}

}  // namespace zp
