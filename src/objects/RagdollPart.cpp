#include "objects/RagdollPart.h"

#include "engine/scene/Scene.h"

namespace bw {

BW_REFLECT(RagdollPart, Component, field("parent", &RagdollPart::parent))

void RagdollPart::onDestroy() {
  // The root's Ragdoll then destroys the other parts, detached ones too.
  // Queued in the same end of frame; a root already going is not queued twice.
  if (GameObject* root = parent.get()) root->scene().destroy(root);
}

}  // namespace bw
