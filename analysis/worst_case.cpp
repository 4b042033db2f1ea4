// The worst case over a tolerance box: a search from the vertex of the derivatives' signs,
// and every vertex where there are few.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>

#include "analysis/tolerance.h"

namespace za {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDerivativeStep = 1e-3;  // of u, for the signs of the derivatives
constexpr int kGridPlaces = 8;            // places a coordinate is tried at, -1 to +1
constexpr int kNarrowings = 14;           // rounds that cut an interior best's bracket by 2.5
constexpr int kMostSweeps = 4;            // over all coordinates

// Better for a search of the lowest (sign -1) or the highest (+1): a number beats NaN.
bool better(double candidate, double current, double sign) {
  if (std::isnan(candidate)) return false;
  if (std::isnan(current)) return true;
  return sign * (candidate - current) > 0.0;
}

// A worker's tables for the values of one point.
struct PointEval {
  const Circuit* circuit = nullptr;
  Scratch* scratch = nullptr;
  std::size_t point = 0;
  std::vector<Quantities> out;

  // Quantity k of each sample at the point.
  EvalStatus run(const std::vector<std::vector<double>>& u, int k, std::vector<double>& values) {
    if (out.size() < u.size()) out.resize(u.size());
    set_delays(*scratch, k == 2 || k < 0);
    const EvalStatus status =
        evaluate_samples(*circuit, *scratch, u, point, point + 1, std::span<Quantities>(out.data(), u.size()));
    values.resize(u.size());
    for (std::size_t i = 0; i < u.size(); ++i) values[i] = quantity(out[i], k < 0 ? 0 : k)[point];
    return status;
  }
};

// The search of quantity k's extreme (sign) at one point from `start`.
EvalStatus search(PointEval& e, int k, double sign, std::vector<double>& best, double& best_value) {
  const std::size_t n = best.size();
  std::vector<std::vector<double>> trial;
  std::vector<double> values;
  {
    trial.assign(1, best);
    if (e.run(trial, k, values) != EvalStatus::ok) return EvalStatus::refused;
    best_value = values[0];
  }
  for (int sweep = 0; sweep < kMostSweeps; ++sweep) {
    bool moved = false;
    for (std::size_t j = 0; j < n; ++j) {
      trial.assign(kGridPlaces, best);
      for (int g = 0; g < kGridPlaces; ++g) trial[g][j] = -1.0 + 2.0 * g / (kGridPlaces - 1);
      if (e.run(trial, k, values) != EvalStatus::ok) return EvalStatus::refused;
      int at = -1;
      double v = best_value;
      for (int g = 0; g < kGridPlaces; ++g)
        if (better(values[g], v, sign)) at = g, v = values[g];
      if (at < 0) continue;
      double place = trial[at][j];
      if (at > 0 && at < kGridPlaces - 1) {
        // Inside the range: the bracket around the best place, narrowed by 4 places a round.
        double lo = place - 2.0 / (kGridPlaces - 1), hi = place + 2.0 / (kGridPlaces - 1);
        for (int round = 0; round < kNarrowings; ++round) {
          trial.assign(4, best);
          for (int q = 0; q < 4; ++q) trial[q][j] = lo + (hi - lo) * (q + 1) / 5.0;
          if (e.run(trial, k, values) != EvalStatus::ok) return EvalStatus::refused;
          int inner = -1;
          for (int q = 0; q < 4; ++q)
            if (better(values[q], v, sign)) inner = q, v = values[q];
          if (inner >= 0) place = trial[inner][j];
          const double width = (hi - lo) / 5.0;
          lo = std::max(-1.0, place - width);
          hi = std::min(1.0, place + width);
        }
      }
      const double gain = std::fabs(v - best_value);
      best[j] = place;
      if (!(gain <= 1e-13 * std::fabs(v)) || std::isnan(best_value)) moved = true;
      best_value = v;
    }
    if (!moved) break;
  }
  return EvalStatus::ok;
}

EvalStatus worst_point(PointEval& e, WorstPoint& w) {
  const std::size_t n = e.circuit->toleranced.size();
  std::vector<std::vector<double>> trial(1 + 2 * n, std::vector<double>(n, 0.0));
  for (std::size_t j = 0; j < n; ++j) trial[1 + 2 * j][j] = kDerivativeStep, trial[2 + 2 * j][j] = -kDerivativeStep;
  std::vector<double> unused;
  if (e.run(trial, -1, unused) != EvalStatus::ok) return EvalStatus::refused;
  const std::vector<Quantities> around(e.out.begin(), e.out.begin() + static_cast<long>(trial.size()));
  for (int k = 0; k < kQuantityCount; ++k) {
    w.nominal[k] = quantity(around[0], k)[e.point];
    Extreme& x = w.extreme[k];
    for (const double sign : {-1.0, 1.0}) {
      std::vector<double> start(n);
      for (std::size_t j = 0; j < n; ++j) {
        const double slope = quantity(around[1 + 2 * j], k)[e.point] - quantity(around[2 + 2 * j], k)[e.point];
        start[j] = sign * slope < 0.0 ? -1.0 : 1.0;
      }
      double value = kNaN;
      if (search(e, k, sign, start, value) != EvalStatus::ok) return EvalStatus::refused;
      (sign < 0 ? x.low : x.high) = value;
      (sign < 0 ? x.low_at : x.high_at) = start;
    }
  }
  return EvalStatus::ok;
}

// The extremes over every vertex, for the points of all samples: vertex v has u_j = +1
// where bit j of v is set.
struct VertexBest {
  std::vector<std::array<double, 2 * kQuantityCount>> value;    // per point: low, high of each quantity
  std::vector<std::array<std::uint32_t, 2 * kQuantityCount>> at;  // the vertex of each
};

void take_vertex(VertexBest& b, const Quantities& q, std::uint32_t v) {
  for (std::size_t i = 0; i < b.value.size(); ++i)
    for (int k = 0; k < kQuantityCount; ++k)
      for (int d = 0; d < 2; ++d) {
        const double x = quantity(q, k)[i];
        double& best = b.value[i][2 * k + d];
        std::uint32_t& best_at = b.at[i][2 * k + d];
        if (better(x, best, d == 0 ? -1.0 : 1.0) || (x == best && v < best_at)) best = x, best_at = v;
      }
}

std::vector<double> vertex_u(std::uint32_t v, std::size_t n) {
  std::vector<double> u(n);
  for (std::size_t j = 0; j < n; ++j) u[j] = ((v >> j) & 1) != 0 ? 1.0 : -1.0;
  return u;
}

}  // namespace

EvalStatus worst_case(const Circuit& c, const WorstOptions& options, std::vector<WorstPoint>& out) {
  const std::size_t points = c.freq.size(), n = c.toleranced.size();
  out.assign(points, WorstPoint{});
  const int jobs = std::max(1, options.jobs);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> refused{false};
  auto search_points = [&]() {
    ScratchPointer s = make_scratch(c);
    if (!s) return;
    PointEval e{&c, s.get(), 0, {}};
    for (std::size_t i; (i = next.fetch_add(1)) < points && !refused;) {
      e.point = i;
      if (worst_point(e, out[i]) != EvalStatus::ok) refused = true;
    }
  };
  // Every vertex: batches of four, each worker its own bests, merged in vertex order.
  const bool enumerate = options.enumerate && n <= kMostEnumerated && n > 0;
  const std::uint32_t vertices = enumerate ? (std::uint32_t{1} << n) : 0;
  std::vector<VertexBest> partial(static_cast<std::size_t>(jobs));
  std::atomic<std::uint32_t> next_vertex{0};
  auto enumerate_vertices = [&](VertexBest& b) {
    b.value.assign(points, {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN});
    b.at.assign(points, {});
    ScratchPointer s = make_scratch(c);
    if (!s) return;
    std::vector<std::vector<double>> u;
    std::vector<Quantities> q(kBatch);
    for (std::uint32_t v; (v = next_vertex.fetch_add(kBatch)) < vertices && !refused;) {
      u.clear();
      for (std::uint32_t w = v; w < std::min(vertices, v + kBatch); ++w) u.push_back(vertex_u(w, n));
      if (evaluate_samples(c, *s, u, 0, points, std::span<Quantities>(q.data(), u.size())) != EvalStatus::ok) {
        refused = true;
        return;
      }
      for (std::size_t w = 0; w < u.size(); ++w) take_vertex(b, q[w], v + static_cast<std::uint32_t>(w));
    }
  };
  {
    std::vector<std::thread> threads;
    for (int t = 1; t < jobs; ++t)
      threads.emplace_back([&, t]() {
        search_points();
        enumerate_vertices(partial[static_cast<std::size_t>(t)]);
      });
    search_points();
    enumerate_vertices(partial[0]);
    for (std::thread& t : threads) t.join();
  }
  if (refused) return EvalStatus::refused;
  if (!enumerate) return EvalStatus::ok;
  VertexBest all = partial[0];
  for (std::size_t t = 1; t < partial.size(); ++t)
    for (std::size_t i = 0; i < points; ++i)
      for (int m = 0; m < 2 * kQuantityCount; ++m) {
        const double x = partial[t].value[i][m], best = all.value[i][m];
        const std::uint32_t v = partial[t].at[i][m];
        if (better(x, best, m % 2 == 0 ? -1.0 : 1.0) || (x == best && v < all.at[i][m]))
          all.value[i][m] = x, all.at[i][m] = v;
      }
  // A vertex better than the search stands in for it.
  for (std::size_t i = 0; i < points; ++i)
    for (int k = 0; k < kQuantityCount; ++k) {
      Extreme& x = out[i].extreme[k];
      if (better(all.value[i][2 * k], x.low, -1.0)) x.low = all.value[i][2 * k], x.low_at = vertex_u(all.at[i][2 * k], n);
      if (better(all.value[i][2 * k + 1], x.high, 1.0))
        x.high = all.value[i][2 * k + 1], x.high_at = vertex_u(all.at[i][2 * k + 1], n);
    }
  return EvalStatus::ok;
}

std::string point_name(const Circuit& c, const std::vector<double>& u) {
  std::string name;
  for (std::size_t j = 0; j < u.size() && j < c.toleranced.size(); ++j) {
    if (!name.empty()) name += ' ';
    name += c.toleranced[j].label;
    if (u[j] == 1.0 || u[j] == -1.0) {
      name += u[j] > 0 ? '+' : '-';
      continue;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "@%+.3g%%", 100.0 * c.toleranced[j].tolerance * u[j]);
    name += buf;
  }
  return name;
}

}  // namespace za
