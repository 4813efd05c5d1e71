#pragma once
// Per-scene list of the enabled particle systems.
#include <vector>

#include "engine/scene/Scene.h"

namespace bw {

class ParticleSystem;

class FxWorld : public SceneExtension {
 public:
  explicit FxWorld(Scene&) {}
  std::vector<Ref<ParticleSystem>> systems;
};

}  // namespace bw
