// The dense circuit of the process benchmarks: a source at node 1, one branch from every
// node to another node or ground, the rest between random pairs; resistors, capacitors and
// inductors, which ZENTA and ngspice take alike. Fixed seed.
#pragma once
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

struct Branch {
  char kind;  // R, C or L
  int plus, minus;
  double value;
};

inline std::vector<Branch> dense_circuit() {
  constexpr int kNodes = 40;
  std::mt19937 gen(12345);
  std::uniform_int_distribution<int> node(0, kNodes);
  std::uniform_int_distribution<int> kind(0, 2);
  std::uniform_real_distribution<double> decade(0.0, 3.0);
  std::vector<Branch> b;
  auto random_branch = [&](int plus) {
    int minus = node(gen);
    while (minus == plus) minus = node(gen);
    const double scale = std::pow(10.0, decade(gen));
    // Three significant digits: both programs read the very same values.
    auto round3 = [](double v) {
      const double e = std::pow(10.0, std::floor(std::log10(v)) - 2);
      return std::round(v / e) * e;
    };
    switch (kind(gen)) {
      case 0: b.push_back({'R', plus, minus, round3(10.0 * scale)}); break;
      case 1: b.push_back({'C', plus, minus, round3(1.0E-12 * scale)}); break;
      default: b.push_back({'L', plus, minus, round3(1.0E-6 * scale)}); break;
    }
  };
  for (int n = 1; n <= kNodes; ++n) random_branch(n);
  std::uniform_int_distribution<int> plus_node(1, kNodes);
  while (b.size() < 199) random_branch(plus_node(gen));
  return b;
}

inline std::string number(double v) {
  std::ostringstream s;
  s.precision(3);
  s << v;
  return s.str();
}

// The circuit typed into ZENTA (the source is branch 1, the others are named by their type
// and number), then `rest`: the commands that follow its entry.
inline std::string zenta_circuit_session(const std::vector<Branch>& circuit, const std::string& rest) {
  std::ostringstream s;
  s << "new\nSIG,1,0,1m\n";
  int n = 1;
  for (const Branch& b : circuit) s << b.kind << ++n << "," << b.plus << "," << b.minus << "," << number(b.value) << "\n";
  s << "END\n" << rest;
  return s.str();
}

}  // namespace bench
