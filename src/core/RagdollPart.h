#pragma once
// A body part of a ragdoll (tagged "RagdollPart", with its own rigid body).
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class RagdollPart : public Component {
  BW_COMPONENT(RagdollPart)

 public:
  Ref<GameObject> parent;  // the ragdoll root that owns this part, set in the template
};

}  // namespace bw
