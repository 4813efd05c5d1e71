#include "engine/time/Time.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/log/Log.h"

namespace bw {

void Time::setTimeScale(float scale) {
  if (!std::isfinite(scale) || scale < 0.0f) {
    Log::warning("time scale " + std::to_string(scale) + " refused; kept " + std::to_string(timeScale_));
    return;
  }
  timeScale_ = scale;
}

int Time::beginFrame(float realDt) {
  if (!std::isfinite(realDt) || realDt < 0.0f) realDt = 0.0f;
  if (settling_ && settledFor_ >= kSettleTime) settling_ = false;
  // One fixed step of scaled time at most, whatever the scale.
  if (settling_) realDt = std::min(realDt, kFixedStep / std::max(timeScale_, 1.0f));
  float capped = std::min(realDt, kMaxFrameTime);
  unscaledDeltaTime_ = capped;
  deltaTime_ = capped * timeScale_;
  unscaledTime_ += capped;
  time_ += deltaTime_;
  if (settling_) settledFor_ += capped;  // unscaled: a paused game settles too
  ++frameCount_;
  if (timeScale_ <= 0.0f) return 0;
  fixedAccumulator_ += deltaTime_;
  int steps = 0;
  // A small tolerance keeps a 0.02 s frame from drifting into a missing step.
  while (fixedAccumulator_ + 1e-7 >= kFixedStep) {
    fixedAccumulator_ -= kFixedStep;
    ++steps;
  }
  if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;
  return steps;
}

void Time::skipLoadTime() {
  settling_ = true;
  settledFor_ = 0;
}

void Time::fixedStepsTook(int steps, double realSeconds) {
  if (!settling_ || steps <= 0 || !(timeScale_ > 0.0f)) return;
  // Real seconds the steps stand for at this time scale.
  if (realSeconds <= steps * kFixedStep / timeScale_) settling_ = false;
}

}  // namespace bw
