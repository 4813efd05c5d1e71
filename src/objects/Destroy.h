#pragma once
// Removes its own scene object `timer` seconds of game time after its first
// frame (a stopped clock delays it).
#include "engine/scene/Component.h"

namespace bw {

class Destroy : public Component {
  BW_COMPONENT(Destroy)

 public:
  float timer = 0;  // seconds, set in the scene

  void start() override;
};

}  // namespace bw
