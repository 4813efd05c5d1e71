#pragma once
// What every benchmark program shares: milliseconds of a clock's span, the
// median and mean of a run's samples, the physics' fast paths set for a
// scope, and a main that keeps the engine's log off the report.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

// The physics' fast paths on or off for a scope, as they were after it.
struct FastPaths {
  bool before = bw::Physics::fastPaths();
  explicit FastPaths(bool on) { bw::Physics::setFastPaths(on); }
  ~FastPaths() { bw::Physics::setFastPaths(before); }
};

// Runs the registered benchmarks with the engine's log lines kept off stderr.
inline int runQuietly(int argc, char** argv) {
  bw::Log::setStderrEnabled(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
