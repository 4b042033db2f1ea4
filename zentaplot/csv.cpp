// The CSV tables of a solved run, a waveform's coefficients and a time response.
#include "zentaplot/csv.h"
#include "lib/fixed_format.h"
#include "zentaplot/waveform.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace zp {

namespace {

// Writes the comma ahead of every value but the first, so a row never ends in a comma. NaN gets no
// test here; its field holds whatever shortest_number returns for it.
void row(std::string& out, std::initializer_list<double> values) {
  bool first = true;
  for (double v : values) {
    if (!first) out += ',';
    out += zt::shortest_number(v);
    first = false;
  }
  out += "\n";
}

// An index past the end yields NaN instead of a read outside the vector, so a column that is
// shorter or was never filled still gives its field and later columns stay in place.
double at(const std::vector<double>& v, std::size_t i) { return i < v.size() ? v[i] : std::nan(""); }

}  // namespace

namespace {

// The columns of one node's group, after the frequency.
std::vector<std::string> group_names(const Response& r) {
  // Names and values are paired by position alone: a change of order or number here needs the same
  // change in group_values, including the test on exact_delay.
  switch (r.kind) {
    case Kind::response: {
      std::vector<std::string> names{"output_V", "dB", "phase_deg", "group_delay_s"};
      if (!r.exact_delay.empty()) names.push_back("exact_group_delay_s");
      return names;
    }
    case Kind::impedance: return {"Z_magnitude_Ohm", "phase_deg", "Z_real_Ohm", "Z_imaginary_Ohm"};
    case Kind::spectrum: break;
  }
  return {"output_V", "dB", "phase_deg"};
}

std::vector<double> group_values(const Response& r, std::size_t i) {
  switch (r.kind) {
    case Kind::response: {
      std::vector<double> v{at(r.mag, i), at(r.db, i), at(r.phase_deg, i), at(r.delay, i)};
      if (!r.exact_delay.empty()) v.push_back(at(r.exact_delay, i));
      return v;
    }
    case Kind::impedance: return {at(r.mag, i), at(r.phase_deg, i), at(r.real, i), at(r.imag, i)};
    case Kind::spectrum: break;
  }
  return {at(r.mag, i), at(r.db, i), at(r.phase_deg, i)};
}

}  // namespace

std::string response_csv(const Response& r, const std::vector<Response>& other_nodes) {
  // One node: the plain names; several: a group a node, each name after "nodeN_".
  std::string out = "frequency_Hz";
  // Group 0 is r itself and group g is other_nodes[g - 1], hence the <= in the bound. Header and
  // rows must walk the groups alike.
  for (std::size_t g = 0; g <= other_nodes.size(); ++g) {
    const Response& n = g == 0 ? r : other_nodes[g - 1];
    // With r at node 1 and one other at node 4, the first group is prefixed too: node1_dB, then
    // node4_dB.
    const std::string prefix = other_nodes.empty() ? std::string() : "node" + std::to_string(n.node) + "_";
    for (const std::string& name : group_names(n)) out += "," + prefix + name;
  }
  out += "\n";
  // Only r.freq sets the rows and the frequency column; the other nodes' own freq is not read, so
  // their runs must share r's points.
  for (std::size_t i = 0; i < r.freq.size(); ++i) {
    out += zt::shortest_number(r.freq[i]);
    for (std::size_t g = 0; g <= other_nodes.size(); ++g)
      for (double v : group_values(g == 0 ? r : other_nodes[g - 1], i)) out += "," + zt::shortest_number(v);
    out += "\n";
  }
  return out;
}

std::string waveform_csv(const Waveform& w) {
  std::string out = "coefficient,frequency_Hz,A,B,magnitude,dB,phase_deg\n";
  // Coefficients count from 1 and the vectors from 0. a and b are indexed without a bounds check,
  // so both must hold at least count values; a count of 0 leaves the header alone.
  for (int k = 1; k <= w.count; ++k) {
    const WaveformLine line = waveform_line(w, k);
    row(out, {static_cast<double>(k), line.frequency, w.a[static_cast<std::size_t>(k - 1)],
              w.b[static_cast<std::size_t>(k - 1)], line.magnitude, line.db, line.phase_deg});
  }
  return out;
}

std::string time_csv(const TimeSeries& t) {
  std::string out = t.envelope ? "time_s,envelope_V\n" : "time_s,amplitude_V\n";
  for (std::size_t i = 0; i < t.time.size(); ++i) row(out, {t.time[i], t.amplitude[i]});
  return out;
}

std::string rebuilt_csv(const Rebuilt& r) {
  // A non-empty envelope adds the third column, and must then be as long as time, since it is read
  // unchecked.
  const bool am = !r.envelope.empty();
  std::string out = am ? "time_s,waveform_V,envelope_V\n" : "time_s,waveform_V\n";
  for (std::size_t i = 0; i < r.time.size(); ++i) {
    if (am) row(out, {r.time[i], r.value[i], r.envelope[i]});
    else row(out, {r.time[i], r.value[i]});
  }
  return out;
}

}  // namespace zp
