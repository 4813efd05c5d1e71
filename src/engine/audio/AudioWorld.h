#pragma once
// Per-scene lists of the enabled audio sources and listeners.
#include <vector>

#include "engine/scene/Scene.h"

namespace bw {

class AudioSource;
class AudioListener;

class AudioWorld : public SceneExtension {
 public:
  explicit AudioWorld(Scene&) {}
  std::vector<Ref<AudioSource>> sources;
  std::vector<Ref<AudioListener>> listeners;
};

}  // namespace bw
