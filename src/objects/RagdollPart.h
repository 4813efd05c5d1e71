#pragma once
// A body part of a ragdoll (tagged "RagdollPart", with its own rigid body).
// It never goes alone: its ragdoll goes with it.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class RagdollPart : public Component {
  BW_COMPONENT(RagdollPart)

 public:
  Ref<GameObject> parent;  // the ragdoll root that owns this part, set in the template

  // A part that goes (below the map's fall depth, say) takes its ragdoll
  // with it: a ragdoll is always removed whole.
  void onDestroy() override;
};

}  // namespace bw
