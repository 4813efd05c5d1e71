#pragma once
// The game clock: frame time, time scale, the fixed step and frame counters.
#include <cstdint>

namespace bw {

class Time {
 public:
  static constexpr float kFixedStep = 0.02f;          // seconds
  static constexpr float kMaxFrameTime = 1.0f / 3.0f;  // seconds, before scaling

  // Scaled frame time; inside a fixed step, the step length.
  float deltaTime() const { return inFixedStep_ ? kFixedStep : deltaTime_; }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  float fixedDeltaTime() const { return kFixedStep; }
  float timeScale() const { return timeScale_; }
  // Negative or non-finite scales are refused (logged).
  void setTimeScale(float scale);
  // Scaled seconds since the engine started.
  double time() const { return time_; }
  double unscaledTime() const { return unscaledTime_; }
  uint64_t frameCount() const { return frameCount_; }
  uint64_t renderedFrameCount() const { return renderedFrameCount_; }
  // How far the frame has run past the last fixed step, 0..1 of a step:
  // what rendering interpolates rigid bodies by.
  float fixedStepFraction() const { return static_cast<float>(fixedAccumulator_ / kFixedStep); }

  // Engine side. Starts a frame of `realDt` seconds; returns how many fixed
  // steps it runs (none while the time scale is 0).
  int beginFrame(float realDt);
  // Engine side: a scene was loaded since the last frame began. The time the
  // frame loop measures across a load (building the scene, reading a save,
  // its first drawing) passed with no game running, so the next frame counts
  // at most one fixed step of it. A freshly built world then settles: every
  // body awake, every contact new. While its steps take longer in real time
  // than the time they simulate, catching up would only make each frame
  // longer than the last, so every frame counts one step at most until the
  // physics keeps pace, for kSettleTime of counted frame time at the longest.
  void skipLoadTime();
  // Engine side: the frame's `steps` fixed steps took `realSeconds`.
  void fixedStepsTook(int steps, double realSeconds);
  // Between a load and the physics keeping pace: frames count one step at most.
  bool settlingAfterLoad() const { return settling_; }
  static constexpr float kSettleTime = 1.0f;  // seconds, unscaled
  void setInFixedStep(bool inStep) { inFixedStep_ = inStep; }
  void countRenderedFrame() { ++renderedFrameCount_; }

 private:
  float deltaTime_ = 0;
  float unscaledDeltaTime_ = 0;
  float timeScale_ = 1;
  double time_ = 0;
  double unscaledTime_ = 0;
  double fixedAccumulator_ = 0;
  uint64_t frameCount_ = 0;
  uint64_t renderedFrameCount_ = 0;
  bool inFixedStep_ = false;
  bool settling_ = false;
  double settledFor_ = 0;  // unscaled seconds counted since the load, while settling
};

}  // namespace bw
