// Monte Carlo samples of a circuit within its tolerances, their statistics, masks and the
// yield, and the CSV tables of the worst case and the samples.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <thread>

#include "analysis/random.h"
#include "analysis/tolerance.h"
#include "lib/fixed_format.h"

namespace za {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Odd, so multiples of it modulo 2^64 do not repeat early, and nearby sample indices start from
// different states.
constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15u;
constexpr double kTruncation = 3.0;  // sigma = tol / 3, cut at +-tol

}  // namespace

// A sample depends on its arguments alone: a new generator is seeded for each index, its state 4 *
// index steps of kGolden past the seed in wrapping 64-bit arithmetic. Sample 7 is therefore the
// same whichever thread draws it and however many samples are asked for.
std::vector<double> sample_deviations(std::uint64_t seed, std::uint64_t index, std::size_t count, Distribution dist) {
  std::uint64_t state = seed + 4 * index * kGolden;
  Xoshiro256 g = seeded_generator(state);
  std::vector<double> u(count);
  for (double& x : u) {
    if (dist == Distribution::uniform) {
      x = 2.0 * uniform(g) - 1.0;
      continue;
    }
    double z;
    // A draw beyond 3 is thrown away and drawn again, not clamped, so no values pile up at the
    // tolerance limits. The negated test also redraws a NaN. The number of draws varies, which
    // shifts only the later values of this same sample.
    do z = normal(g);
    while (!(std::fabs(z) <= kTruncation));
    // Scales to the -1 to 1 that evaluate_samples multiplies by the tolerance: z = 1.5 gives 0.5,
    // half the tolerance.
    x = z / kTruncation;
  }
  return u;
}

// Workers claim blocks of kBatch consecutive samples from a shared counter, each with a scratch of
// its own. Blocks do not overlap, so the writes into out need no lock, and out keeps the order of
// the sample indices whatever jobs is. One refused block makes the whole result refused.
EvalStatus monte_carlo(const Circuit& c, std::uint64_t seed, std::size_t samples, Distribution dist, int jobs,
                       std::vector<Quantities>& out) {
  out.assign(samples, Quantities{});
  std::atomic<std::size_t> next{0};
  std::atomic<bool> refused{false};
  auto work = [&]() {
    ScratchPointer s = make_scratch(c);
    if (!s) return;
    std::vector<std::vector<double>> u;
    // The claim comes before the test, so the counter may end past samples; a block starting there
    // is dropped. With blocks of four, 10 samples are claimed as 0-3, 4-7 and 8-9. A refusal stops
    // further blocks, while those already running finish.
    for (std::size_t first; (first = next.fetch_add(kBatch)) < samples && !refused;) {
      u.clear();
      for (std::size_t i = first; i < std::min(samples, first + kBatch); ++i)
        u.push_back(sample_deviations(seed, i, c.toleranced.size(), dist));
      if (evaluate_samples(c, *s, u, 0, c.freq.size(), std::span<Quantities>(out.data() + first, u.size())) !=
          EvalStatus::ok)
        refused = true;
    }
  };
  std::vector<std::thread> threads;
  // Counting starts at 1 because the calling thread works too: jobs of 1 or less starts no thread.
  for (int t = 1; t < std::max(1, jobs); ++t) threads.emplace_back(work);
  work();
  // The workers hold references to the locals and to out, so all must have ended before refused is
  // read and the function returns.
  for (std::thread& t : threads) t.join();
  return refused ? EvalStatus::refused : EvalStatus::ok;
}

// Takes its own copy, since it removes the NaN values and sorts the rest. With no number left,
// every field is NaN.
Statistics statistics(std::vector<double> values) {
  // This must come before the sort: NaN breaks the ordering std::sort requires.
  values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return std::isnan(v); }), values.end());
  Statistics s;
  if (values.empty()) return {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
  const double n = static_cast<double>(values.size());
  double sum = 0.0;
  for (double v : values) sum += v;
  s.mean = sum / n;
  double squares = 0.0;
  for (double v : values) squares += (v - s.mean) * (v - s.mean);
  // The divisor is n - 1: the values 1 and 3 have mean 2, squares 2 and deviation sqrt(2). A
  // single value gives 0 instead of 0 / 0.
  s.std = values.size() > 1 ? std::sqrt(squares / (n - 1.0)) : 0.0;
  std::sort(values.begin(), values.end());
  // Interpolates linearly between neighbouring ranks, so the values must already be sorted. For
  // 10, 20, 30, 40, 50 and p = 0.99, at is 3.96 and the result 40 + 0.96 * 10 = 49.6. Where no
  // higher neighbour exists, as with a single value, the last value is taken.
  auto percentile = [&](double p) {
    const double at = p * (n - 1.0);
    const std::size_t below = static_cast<std::size_t>(at);
    const double part = at - static_cast<double>(below);
    if (below + 1 >= values.size()) return values.back();
    return values[below] + part * (values[below + 1] - values[below]);
  };
  s.min = values.front();
  s.p01 = percentile(0.01);
  s.p50 = percentile(0.5);
  s.p99 = percentile(0.99);
  s.max = values.back();
  return s;
}

// NaN values are left out of the range, the bin number and the counts alike, so the counts add up
// to n.
Histogram histogram(const std::vector<double>& values) {
  Histogram h;
  std::size_t n = 0;
  for (double v : values) {
    if (std::isnan(v)) continue;
    if (n == 0 || v < h.low) h.low = v;
    if (n == 0 || v > h.high) h.high = v;
    ++n;
  }
  if (n == 0) return h;
  // The smallest number whose square reaches n, capped at kMostBins: 10 values give 4 bins.
  std::size_t bins = 1;
  while (bins * bins < n && bins < kMostBins) ++bins;
  // Equal values have no range to divide: one bin of width 0 takes them all, and the index below
  // avoids dividing by that width.
  if (!(h.high > h.low)) bins = 1;
  h.width = (h.high - h.low) / static_cast<double>(bins);
  h.count.assign(bins, 0);
  for (double v : values) {
    if (std::isnan(v)) continue;
    // The quotient of the greatest may round to `bins`, and one just below an edge above
    // it: both belong where the edges low + j width put them.
    std::size_t j = h.width > 0.0 ? static_cast<std::size_t>((v - h.low) / h.width) : 0;
    // Bins include their lower edge, and the last also its upper one. For 0, 1, 2, 3 there are two
    // bins of width 1.5; the value 3 gives quotient 2 and is brought back to bin 1, for counts of
    // 2 and 2.
    if (j >= bins) j = bins - 1;
    while (j > 0 && v < bin_edge(h, j)) --j;
    while (j + 1 < bins && v >= bin_edge(h, j + 1)) ++j;
    ++h.count[j];
  }
  return h;
}

// ---------------------------------------------------------------------------------------
// Masks

namespace {

// A cell: "" for no bound (NaN), else a number; false when it is neither.
bool read_cell(std::string_view cell, double& value) {
  while (!cell.empty() && (cell.front() == ' ' || cell.front() == '\t')) cell.remove_prefix(1);
  while (!cell.empty() && (cell.back() == ' ' || cell.back() == '\t' || cell.back() == '\r')) cell.remove_suffix(1);
  if (cell.empty()) {
    value = kNaN;
    return true;
  }
  // std::from_chars does not accept a leading plus.
  if (cell.front() == '+') cell.remove_prefix(1);
  const auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
  // The whole cell must be used up, so "3dB" fails, and "inf" or "nan" is refused although
  // from_chars reads it. A NaN bound thus comes only from an empty cell.
  return ec == std::errc{} && end == cell.data() + cell.size() && std::isfinite(value);
}

}  // namespace

// Returns an empty string on success, else a message. After an error out may still hold the rows
// read before it. Blank lines are skipped but counted, so the reported numbers match the text.
std::string parse_mask(std::string_view text, std::vector<MaskRow>& out) {
  out.clear();
  int line_number = 0;
  bool header = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    const std::string where = "line " + std::to_string(line_number) + ": ";
    if (!header) {
      std::string squeezed;
      for (char ch : line)
        if (ch != ' ' && ch != '\t') squeezed += ch;
      if (squeezed != "frequency_Hz,db_min,db_max") return where + "the header must be frequency_Hz,db_min,db_max";
      header = true;
      continue;
    }
    std::array<std::string_view, 3> cells;
    std::size_t count = 0, from = 0;
    // The count is tested before storing, so a fourth cell is refused before it could overrun the
    // array. "100,,3" yields three cells, the middle one empty.
    for (;;) {
      const std::size_t comma = line.find(',', from);
      if (count == 3) return where + "three cells a row: frequency_Hz,db_min,db_max";
      cells[count++] = line.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from);
      if (comma == std::string_view::npos) break;
      from = comma + 1;
    }
    if (count != 3) return where + "three cells a row: frequency_Hz,db_min,db_max";
    MaskRow row;
    // An empty frequency cell reads as NaN, which the negated comparison refuses.
    if (!read_cell(cells[0], row.freq) || !(row.freq > 0.0)) return where + "the frequency must be a number above 0 Hz";
    if (!read_cell(cells[1], row.low) || !read_cell(cells[2], row.high))
      return where + "a bound must be a number in dB, or empty for none";
    if (!std::isnan(row.low) && !std::isnan(row.high) && row.low > row.high)
      return where + "db_min is above db_max";
    // mask_bounds relies on strictly rising frequencies: its scan needs the order, and equal
    // neighbours would make its divisor log(1) = 0.
    if (!out.empty() && !(row.freq > out.back().freq)) return where + "the frequencies must rise from row to row";
    out.push_back(row);
  }
  if (!header) return "the mask is empty: give a header frequency_Hz,db_min,db_max and rows";
  if (out.empty()) return "the mask has no rows";
  return "";
}

void mask_bounds(const std::vector<MaskRow>& mask, double f, double& low, double& high) {
  low = high = kNaN;
  // The negated comparisons also turn away a NaN frequency. Past this line the scan stops inside
  // the mask, and unless f equals a row's frequency, b is at least 1, so row b - 1 exists.
  if (mask.empty() || !(f >= mask.front().freq) || !(f <= mask.back().freq)) return;
  std::size_t b = 0;
  while (b < mask.size() && mask[b].freq < f) ++b;
  if (mask[b].freq == f) {
    low = mask[b].low;
    high = mask[b].high;
    return;
  }
  const MaskRow& r0 = mask[b - 1];
  const MaskRow& r1 = mask[b];
  // In log frequency; the ratio of logs needs no library logarithm's last bits to agree
  // between machines only as far as the bound's own digits.
  const double t = natural_log(f / r0.freq) / natural_log(r1.freq / r0.freq);
  // Rows of -3 dB at 100 Hz and -9 dB at 10000 Hz give t = 0.5 and -6 dB at 1000 Hz. A bound empty
  // in either row is NaN, which carries through: no bound between them.
  low = r0.low + t * (r1.low - r0.low);
  high = r0.high + t * (r1.high - r0.high);
}

// Points without a bound are skipped, even if their level is NaN; where a bound applies, a NaN
// level fails. A level equal to its bound passes.
bool meets_mask(const std::vector<MaskRow>& mask, const std::vector<double>& freq, const std::vector<double>& level) {
  for (std::size_t i = 0; i < freq.size(); ++i) {
    double low, high;
    mask_bounds(mask, freq[i], low, high);
    if (std::isnan(low) && std::isnan(high)) continue;
    if (std::isnan(level[i])) return false;
    if (!std::isnan(low) && level[i] < low) return false;
    if (!std::isnan(high) && level[i] > high) return false;
  }
  return true;
}

// Unlike p plus or minus a multiple of its deviation, the interval keeps a width at p = 0 or 1: k
// = n = 10 gives about 0.72 to 1. With no samples it is the whole range 0 to 1.
void wilson_interval(std::size_t k, std::size_t n, double& low, double& high) {
  constexpr double z = 1.959963984540054;
  if (n == 0) {
    low = 0.0;
    high = 1.0;
    return;
  }
  const double nn = static_cast<double>(n), p = static_cast<double>(k) / nn;
  const double centre = (p + z * z / (2.0 * nn)) / (1.0 + z * z / nn);
  const double half = z / (1.0 + z * z / nn) * std::sqrt(p * (1.0 - p) / nn + z * z / (4.0 * nn * nn));
  low = std::max(0.0, centre - half);
  high = std::min(1.0, centre + half);
}

// ---------------------------------------------------------------------------------------
// Tables

std::string worst_csv(const Circuit& c, const std::vector<WorstPoint>& worst) {
  // The level's points first (the columns of the first tables), then the phase's and the
  // delay's.
  std::string out = c.impedance ? "frequency_Hz,z_nominal_Ohm,z_low_Ohm,z_high_Ohm,phase_low_deg,phase_high_deg,low_vertex,"
                                  "high_vertex,phase_low_vertex,phase_high_vertex\n"
                                : "frequency_Hz,db_nominal,db_low,db_high,phase_low_deg,phase_high_deg,delay_low_s,delay_high_s,"
                                  "low_vertex,high_vertex,phase_low_vertex,phase_high_vertex,delay_low_vertex,"
                                  "delay_high_vertex\n";
  for (std::size_t i = 0; i < worst.size(); ++i) {
    const WorstPoint& w = worst[i];
    // The fields follow the header's order: extreme 0 is the level, 1 the phase, 2 the delay. An
    // impedance table has no delay, so both the values and the vertex names stop after the phase.
    out += zt::shortest_number(c.freq[i]) + "," + zt::shortest_number(w.nominal[0]) + "," + zt::shortest_number(w.extreme[0].low) + "," +
           zt::shortest_number(w.extreme[0].high) + "," + zt::shortest_number(w.extreme[1].low) + "," + zt::shortest_number(w.extreme[1].high);
    if (!c.impedance) out += "," + zt::shortest_number(w.extreme[2].low) + "," + zt::shortest_number(w.extreme[2].high);
    for (int k = 0; k < (c.impedance ? 2 : kQuantityCount); ++k)
      out += "," + point_name(c, w.extreme[k].low_at) + "," + point_name(c, w.extreme[k].high_at);
    out += "\n";
  }
  return out;
}

std::string mc_csv(const Circuit& c, const Quantities& nominal, const std::vector<Quantities>& samples,
                   bool every_sample) {
  const int quantities = c.impedance ? 2 : kQuantityCount;
  constexpr std::array<const char*, 3> kResponseNames{"db", "phase_deg", "delay_s"};
  constexpr std::array<const char*, 3> kImpedanceNames{"z_Ohm", "phase_deg", ""};
  constexpr std::array<const char*, 8> kColumns{"_nominal", "_mean", "_std", "_min", "_p01", "_p50", "_p99", "_max"};
  std::string out = "frequency_Hz";
  for (int k = 0; k < quantities; ++k)
    for (const char* column : kColumns) out += std::string(",") + (c.impedance ? kImpedanceNames : kResponseNames)[k] + column;
  if (every_sample)
    for (std::size_t s = 0; s < samples.size(); ++s)
      out += std::string(",") + (c.impedance ? "z_Ohm_" : "db_") + std::to_string(s + 1);
  out += "\n";
  // Reused for each quantity and frequency. statistics works on a copy, so its sorting does not
  // disturb this buffer.
  std::vector<double> values(samples.size());
  for (std::size_t i = 0; i < c.freq.size(); ++i) {
    out += zt::shortest_number(c.freq[i]);
    for (int k = 0; k < quantities; ++k) {
      for (std::size_t s = 0; s < samples.size(); ++s) values[s] = quantity(samples[s], k)[i];
      const Statistics st = statistics(values);
      // This order must match kColumns, which names the columns in the header.
      for (double v : {quantity(nominal, k)[i], st.mean, st.std, st.min, st.p01, st.p50, st.p99, st.max})
        out += "," + zt::shortest_number(v);
    }
    if (every_sample)
      for (const Quantities& q : samples) out += "," + zt::shortest_number(q.level[i]);
    out += "\n";
  }
  return out;
}

}  // namespace za
