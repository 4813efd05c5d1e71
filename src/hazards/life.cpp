#include "hazards/life.h"

#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "player/PlayerControllerRigidbody.h"

namespace bw {

BW_REFLECT(life, Component)

void life::update() {
  const Time* clock = scene().clock();
  float dt = clock ? clock->deltaTime() : 0.0f;
  transform().setRotation(transform().rotation() * Quat::angleAxis(kTurnDegreesPerSecond * dt, Vec3::up()));
}

void life::onTriggerEnter(Collider& other) {
  // Two of the player's colliders entering in one step give one life: the
  // pickup is gone at the end of the frame however many touched it.
  if (taken_ || !other.gameObject().compareTag("Player")) return;
  auto* controller = other.gameObject().getComponent<PlayerControllerRigidbody>();
  if (!controller) return;
  taken_ = true;
  controller->TakeLife();
  scene().destroy(&gameObject());
}

}  // namespace bw
