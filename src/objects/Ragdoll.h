#pragma once
// The root of a ragdoll (tagged "Ragdoll"). Its body parts may be detached
// from its hierarchy by the gravity gun; the ragdoll is still removed whole.
#include <vector>

#include "engine/scene/Component.h"

namespace bw {

class Rigidbody;

class Ragdoll : public Component {
  BW_COMPONENT(Ragdoll)

 public:
  // Every body part of this ragdoll, set in the template; stays complete
  // when parts leave the root's hierarchy.
  std::vector<Ref<Rigidbody>> body_parts;

  // Disabled when the root is destroyed: destroys every part still alive.
  void onDisable() override;
};

}  // namespace bw
