#include "objects/Ragdoll.h"

#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"

namespace bw {

BW_REFLECT(Ragdoll, Component, field("body_parts", &Ragdoll::body_parts))

void Ragdoll::onDisable() {
  // Parts that the gravity gun detached from our hierarchy go too.
  for (const Ref<Rigidbody>& part : body_parts) {
    if (Rigidbody* body = part.get()) {
      GameObject& obj = body->gameObject();
      obj.scene().destroy(&obj);
    }
  }
}

}  // namespace bw
