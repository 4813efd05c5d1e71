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
  if (afterLoad_) {
    // One fixed step of scaled time at most, whatever the scale.
    realDt = std::min(realDt, kFixedStep / std::max(timeScale_, 1.0f));
    afterLoad_ = false;
  }
  float capped = std::min(realDt, kMaxFrameTime);
  unscaledDeltaTime_ = capped;
  deltaTime_ = capped * timeScale_;
  unscaledTime_ += capped;
  time_ += deltaTime_;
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

}  // namespace bw
