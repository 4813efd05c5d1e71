#include "contraptions/Balloon.h"

#include <algorithm>
#include <cmath>

#include "engine/app/Engine.h"
#include "engine/audio/AudioSource.h"
#include "engine/log/Log.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RopeJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TemplateStore.h"

namespace bw {

BW_REFLECT_RECORD(BalloonSettings, field("force", &BalloonSettings::force), field("length", &BalloonSettings::length))

BW_REFLECT(Balloon, Component, field("force", &Balloon::force), field("rope_length", &Balloon::rope_length),
           field("radius", &Balloon::radius), field("tied_to", &Balloon::tied_to), field("tied_at", &Balloon::tied_at))

GameObject* Balloon::tie(GameObject& target, const Vec3& worldPoint, float force, float length) {
  const Balloon* proto = nullptr;
  if (const GameObject* prefab = Engine::current().templates().find(kTemplate)) proto = prefab->getComponent<Balloon>();
  const float r = proto ? proto->radius : 0.5f;
  const float rope = std::isfinite(length) ? std::clamp(length, kMinLength, kMaxLength) : kMinLength;
  return tie(target, worldPoint, force, length, worldPoint + Vec3{0, rope + r, 0});
}

GameObject* Balloon::tie(GameObject& target, const Vec3& worldPoint, float force, float length,
                         const Vec3& balloonAt) {
  Rigidbody* body = target.getComponentInParent<Rigidbody>();
  const GameObject* prefab = Engine::current().templates().find(kTemplate);
  if (!body || !prefab) {
    Log::warning(std::string("Balloon on \"") + target.path() + "\": " + (body ? "no template \"Balloon\"" : "no body to tie to") +
                 "; no balloon");
    return nullptr;
  }
  force = std::isfinite(force) ? std::clamp(force, kMinForce, kMaxForce) : 0.0f;
  length = std::isfinite(length) ? std::clamp(length, kMinLength, kMaxLength) : kMinLength;
  GameObject* made = target.scene().instantiate(*prefab, balloonAt, Quat::identity());
  if (!made) return nullptr;
  made->setName(kTemplate);
  Balloon* balloon = made->getComponent<Balloon>();
  if (!balloon) balloon = made->addComponent<Balloon>();
  GameObject& tiedObject = body->gameObject();
  balloon->force = force;
  balloon->rope_length = length;
  balloon->tied_to.reset(&tiedObject);
  balloon->tied_at = tiedObject.transform().inverseTransformPoint(worldPoint);
  auto* rope = made->addComponent<RopeJoint>();
  rope->setAnchor({0, -balloon->radius, 0});
  rope->setConnectedAnchor(balloon->tied_at);
  rope->setMaxLength(length);
  rope->setConnectedBody(body);
  return made;
}

void Balloon::pop() {
  if (gameObject().isDestroying()) return;
  Scene& s = scene();
  if (GameObject* sound = s.createObject("BalloonPop")) {
    sound->transform().setPosition(transform().position());
    auto* source = sound->addComponent<AudioSource>();
    source->clip = "GravityDrop";
    source->spatialBlend = 1;
    source->Play();
    s.destroy(sound, 1.0f);
  }
  s.destroy(&gameObject());
}

void Balloon::fixedUpdate() {
  Rigidbody* own = gameObject().getComponent<Rigidbody>();
  if (!own) return;
  // For the solver, a body tied to one more than ten times heavier weighs
  // in heavier for the step, gravity pulling on that weight: the lift that
  // makes up for the balloon's own weight would fall short of it. So the
  // balloon weighs at least a tenth of what it is tied to (its weight is made
  // up for below, so only its inertia grows).
  GameObject* tied = tied_to.get();
  Rigidbody* body = tied ? tied->getComponentInParent<Rigidbody>() : nullptr;
  if (!(own_mass_ > 0)) own_mass_ = own->mass();
  const float mass = std::max(own_mass_, body ? body->mass() * kTiedMassShare : 0.0f);
  if (std::fabs(mass - own->mass()) > 1e-4f * mass) own->setMass(mass);
  const float weight = own->useGravity() ? own->mass() * Physics::gravity().length() : 0.0f;
  own->addForce(Vec3{0, force + weight, 0});
}

void Balloon::update() {
  GameObject* tied = tied_to.get();
  auto* rope = gameObject().getComponent<RopeJoint>();
  if (tied && !tied->isDestroying() && rope && !rope->connectedBody()) {
    // Its body went while the object stays (welded into another group, whose
    // body it is part of now): the rope is tied again to that body, at the
    // same point.
    if (Rigidbody* body = tied->getComponentInParent<Rigidbody>(); body && !body->gameObject().isDestroying()) {
      const Vec3 world = tied->transform().transformPoint(tied_at);
      tied_to.reset(&body->gameObject());
      tied_at = body->transform().inverseTransformPoint(world);
      rope->setConnectedAnchor(tied_at);
      rope->setConnectedBody(body);
      return;
    }
  }
  // What it was tied to went (or the rope broke): it would float off alone.
  if (!tied || tied->isDestroying() || !rope || !rope->connectedBody()) scene().destroy(&gameObject());
}

}  // namespace bw
