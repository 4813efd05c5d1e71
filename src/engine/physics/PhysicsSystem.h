#pragma once
// The engine hook of physics: once per fixed step, after every component's
// fixedUpdate, steps the active scene's physics world by the step length and
// then delivers the trigger enter/stay/exit calls gathered during the step.
//
//   bw::PhysicsSystem physics;
//   engine.addSystem(&physics);
#include "engine/core/EngineSystem.h"

namespace bw {

class PhysicsSystem : public EngineSystem {
 public:
  void fixedStep(Scene& scene, float dt) override;

  // Wall-clock milliseconds that the last physics step took (the frame-rate
  // readout shows it); 0 before the first step.
  double lastStepMilliseconds() const { return lastStepMs_; }

 private:
  double lastStepMs_ = 0;
};

}  // namespace bw
