#pragma once
// What every benchmark program shares: milliseconds of a clock's span, the
// median and mean of a run's samples, both sides timed in turns, the physics' fast paths set for a
// scope, growth series, and a main that keeps the engine's log off the report.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "engine/physics/Physics.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

inline double mean(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return v.empty() ? 0 : s / v.size();
}

// Milliseconds of one run of each side, ours and the reference. The order
// swaps with `turn` so that neither side always runs on the cache the other
// left behind.
struct TurnTimes {
  double ours = 0, bare = 0;
};
template <class Ours, class Bare>
TurnTimes timeInTurns(int turn, Ours&& runOurs, Bare&& runBare) {
  TurnTimes t;
  auto timeOurs = [&] {
    auto t0 = Clock::now();
    runOurs();
    t.ours = millis(Clock::now() - t0);
  };
  auto timeBare = [&] {
    auto t0 = Clock::now();
    runBare();
    t.bare = millis(Clock::now() - t0);
  };
  if (turn % 2) {
    timeBare();
    timeOurs();
  } else {
    timeOurs();
    timeBare();
  }
  return t;
}

// The physics' fast paths on or off for a scope, as they were after it.
struct FastPaths {
  bool before = bw::Physics::fastPaths();
  explicit FastPaths(bool on) { bw::Physics::setFastPaths(on); }
  ~FastPaths() { bw::Physics::setFastPaths(before); }
};

// Milliseconds by case name and body count, gathered by a benchmark's runs
// and printed at its end as the growth from the smallest count to the largest.
inline std::map<std::string, std::map<int, double>>& series() {
  static std::map<std::string, std::map<int, double>> s;
  return s;
}
inline void printGrowth(const char* note = "") {
  for (const auto& [name, points] : series()) {
    if (points.size() < 2 || points.begin()->second <= 0) continue;
    const auto first = *points.begin(), last = *points.rbegin();
    const double slope = std::log(last.second / first.second) / std::log(double(last.first) / first.first);
    std::printf("%s: %.3f ms at %d, %.3f ms at %d, exponent %.2f%s\n", name.c_str(), first.second, first.first,
                last.second, last.first, slope, note);
  }
}

// Runs the registered benchmarks with the engine's log lines kept off stderr.
inline int runQuietly(int argc, char** argv) {
  bw::Log::setStderrEnabled(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
