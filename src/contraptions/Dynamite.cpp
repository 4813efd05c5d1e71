#include "contraptions/Dynamite.h"

#include <algorithm>
#include <vector>

#include "contraptions/Balloon.h"
#include "services/ScriptHelper.h"
#include "engine/log/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Text.h"
#include "input/ButtonEvent.h"

namespace bw {

BW_REFLECT_RECORD(DynamiteSettings, field("button", &DynamiteSettings::button),
                  field("time", &DynamiteSettings::time), field("time_text", &DynamiteSettings::time_text))

// `destroy` is run-time state: dumps show it, data files and clones never set it.
BW_REFLECT(Dynamite, Component,
           field("butNum", &Dynamite::butNum),
           field("time", &Dynamite::time),
           field("force", &Dynamite::force),
           field("radius", &Dynamite::radius),
           field("explosion_particle", &Dynamite::explosion_particle),
           readonly("destroy", &Dynamite::exploded),
           op("ExplodeEvent", &Dynamite::ExplodeEvent))

void Dynamite::start() {
  ScriptHelper* services = ScriptHelper::Instance();
  ::ButtonEvent* hub = services ? services->button_event.get() : nullptr;
  if (!hub) {
    Log::warning("Dynamite on \"" + gameObject().path() + "\": the scene has no numbered-button hub; no button drives it");
    return;
  }
  hub->PressButton.addListener(this, &Dynamite::ExplodeEvent);
  hub_.reset(hub);
}

void Dynamite::onDisable() {
  if (::ButtonEvent* hub = hub_.get()) hub->PressButton.removeListener(this, &Dynamite::ExplodeEvent);
  hub_.reset();
}

void Dynamite::ExplodeEvent(int button) {
  if (button != butNum || destroy) return;
  startRoutine(Explode());
}

Routine Dynamite::Explode() {
  // Scaled game time: a paused game holds the countdown. Even no delay ends
  // in a later frame, never in the frame of the press.
  if (time > 0)
    co_await WaitForSeconds{time};
  else
    co_await WaitFrame{};
  // Two countdowns may end in the same frame; the charge goes off once.
  if (destroy) co_return;
  blast();
}

void Dynamite::blast() {
  const Vec3 centre = transform().position();
  Scene& s = scene();
  if (GameObject* effect = explosion_particle.get()) {
    GameObject* clone = s.instantiate(*effect, centre, Quat::identity());
    if (clone) clone->setName(effect->name());
  } else {
    Log::warning("Dynamite on \"" + gameObject().path() + "\" has no explosion effect to show");
  }
  Physics::syncTransforms(s);
  // One impulse a body, however many of its colliders lie in reach: a chair
  // of two boxes is thrown as far as a block. Only a body on the collider's
  // own object counts, so a weld group is thrown through its root's
  // colliders, not through its members'.
  std::vector<Rigidbody*> thrown;
  for (Collider* collider : Physics::overlapSphere(s, centre, radius, Layers::kAll)) {
    if (Balloon* balloon = collider->gameObject().getComponentInParent<Balloon>()) {
      balloon->pop();  // a blast pops every balloon in reach
      continue;
    }
    Rigidbody* body = collider->gameObject().getComponent<Rigidbody>();
    if (!body || std::find(thrown.begin(), thrown.end(), body) != thrown.end()) continue;
    thrown.push_back(body);
    body->addExplosionForce(force, centre, radius, 0.0f, ForceMode::Impulse);
  }
  destroy = true;
  s.destroy(&gameObject());
}

}  // namespace bw
