/*
 * Turns button events into forces on a rigid body that the thruster shares with the rest of its
 * group. The button handlers apply no force: they note the frame of the last press and run the
 * flame and sound. fixedUpdate reads those notes and, while a press is fresh, sends the force
 * chosen by pushNewtons or pullNewtons through thrust. start has to find a body before it
 * subscribes to the hub, and onDisable takes the same four subscriptions back. When the body has
 * gone, the next press looks for a new one.
 */
#include "contraptions/Thruster.h"

#include <algorithm>
#include <cmath>

#include "objects/ObjectModel.h"
#include "services/ScriptHelper.h"
#include "engine/app/Engine.h"
#include "engine/audio/AudioSource.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/log/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Text.h"
#include "input/ButtonEvent.h"

namespace bw {

BW_REFLECT_RECORD(ThrusterSettings, field("push_button", &ThrusterSettings::push_button),
                  field("pull_button", &ThrusterSettings::pull_button), field("force", &ThrusterSettings::force),
                  field("force_text", &ThrusterSettings::force_text))

BW_REFLECT(Thruster, Component,
           field("push_button", &Thruster::push_button),
           field("pull_button", &Thruster::pull_button),
           field("force", &Thruster::force),
           field("rig", &Thruster::rig),
           field("fire", &Thruster::fire),
           field("audio_source", &Thruster::audio_source),
           op("Push", &Thruster::Push),
           op("NotPush", &Thruster::NotPush),
           op("Pull", &Thruster::Pull),
           op("NotPull", &Thruster::NotPull),
           op("ResetRigdbodyParent", &Thruster::ResetRigdbodyParent))

namespace {
// Bodies of these masses are driven a hundred times harder (pushing: both;
// pulling: only the heavier).
constexpr float kHeavyMass = 1000;
constexpr float kHalfHeavyMass = 500;
constexpr float kHeavyFactor = 100;
}  // namespace

// The tolerance is relative: against 1000 it is about 0.001, so 1000.0005 matches and 1000.01 does
// not. The comparison is strict, so two zero masses do not match.
bool Thruster::massIsAbout(float mass, float reference) {
  return std::fabs(mass - reference) < 1e-6f * std::max(std::fabs(mass), reference);
}

GameObject* Thruster::GetParentObject(GameObject* part) { return bw::GetParentObject(part); }

void Thruster::start() {
  rig.reset(gameObject().getComponentInParent<Rigidbody>());
  audio_source.reset(gameObject().getComponent<AudioSource>());
  if (!rig) return;  // inert for good: nothing to push
  ScriptHelper* services = ScriptHelper::Instance();
  ::ButtonEvent* hub = services ? services->button_event.get() : nullptr;
  if (!hub) {
    Log::warning("Thruster on \"" + gameObject().path() + "\": the scene has no numbered-button hub; no button drives it");
    return;
  }
  hub->PressButton.addListener(this, &Thruster::Push);
  hub->UpButton.addListener(this, &Thruster::NotPush);
  hub->PressButton.addListener(this, &Thruster::Pull);
  hub->UpButton.addListener(this, &Thruster::NotPull);
  // Set only after all four subscriptions, so a set hub_ tells onDisable that there is something
  // to remove.
  hub_.reset(hub);
}

void Thruster::onDisable() {
  ::ButtonEvent* hub = hub_.get();
  if (!hub) return;
  hub->PressButton.removeListener(this, &Thruster::Push);
  hub->UpButton.removeListener(this, &Thruster::NotPush);
  hub->PressButton.removeListener(this, &Thruster::Pull);
  hub->UpButton.removeListener(this, &Thruster::NotPull);
  hub_.reset();
}

// The search starts at the parent, not at the thruster itself. Without a root or a body on it, rig
// ends up null and the next press tries again.
void Thruster::ResetRigdbodyParent() {
  GameObject* root = GetParentObject(gameObject().transform().parent());
  rig.reset(root ? root->getComponent<Rigidbody>() : nullptr);
}

Rigidbody* Thruster::liveRig() const {
  Rigidbody* body = rig.get();
  return body && !body->isDestroyed() ? body : nullptr;
}

namespace {
// The newest change of the links from `t` up to, not into, `base`; 0 when
// `base` is not above `t`.
uint64_t chainVersionBelow(const Transform& t, const Transform& base) {
  uint64_t v = 0;
  // Links with versions 5 and 9 give 9. When `t` is `base` itself the loop never runs and the
  // result is 0 as well.
  for (const Transform* link = &t; link != &base; link = &link->parent()->transform()) {
    v = std::max(v, link->localVersion());
    if (!link->parent()) return 0;
  }
  return v;
}
}  // namespace

// Needs a live body, which it does not check; fixedUpdate returns before calling it without one. A
// negative value pushes against the forward direction.
void Thruster::thrust(float newtons) {
  Rigidbody* body = liveRig();
  const Transform& own = transform();
  const Transform& base = body->transform();
  const uint64_t chain = chainVersionBelow(own, base);
  if (chain == 0) {  // not carried by its body's object (yet)
    body->addForceAtPosition(own.forward() * newtons, own.position(), ForceMode::Force);
    return;
  }
  // The world pose is converted into the body's frame only when the body or a link below it has
  // changed; the call below turns it back with the body's present pose.
  if (mount_.base != &base || mount_.chainVersion != chain)
    mount_ = {&base, chain, base.inverseTransformPoint(own.position()), base.inverseTransformDirection(own.forward())};
  body->addForceAtPosition(base.transformDirection(mount_.direction) * newtons, base.transformPoint(mount_.point),
                           ForceMode::Force);
}

// With force 1000, a mass of 500 or 1000 gives 100000 and a mass of 750 gives 1000.
float Thruster::pushNewtons(const Rigidbody& body) const {
  const float m = body.mass();
  return massIsAbout(m, kHeavyMass) || massIsAbout(m, kHalfHeavyMass) ? force * kHeavyFactor : force;
}

// With force 1000, a mass of 1000 gives -100000, but 500 gives just -1000.
float Thruster::pullNewtons(const Rigidbody& body) const {
  return massIsAbout(body.mass(), kHeavyMass) ? -force * kHeavyFactor : -force;
}

void Thruster::Push(int button) {
  if (button != push_button) return;
  if (!liveRig()) {
    // Its group was welded into another: this press only finds the new body.
    ResetRigdbodyParent();
    // Without this, a press noted one frame earlier would still count as fresh and drive the newly
    // found body in this frame.
    pushFrame_ = kNotPressed;
    return;
  }
  pushFrame_ = static_cast<long long>(Engine::current().time().frameCount());
  // A held button calls this every frame, so Play is kept for a flame that is not running yet.
  if (ParticleSystem* flame = fire.get(); flame && !flame->isPlaying()) flame->Play();
  if (AudioSource* sound = audio_source.get(); sound && !sound->isPlaying()) sound->Play();
}

void Thruster::Pull(int button) {
  if (button != pull_button) return;
  if (!liveRig()) {
    ResetRigdbodyParent();
    pullFrame_ = kNotPressed;
    return;
  }
  pullFrame_ = static_cast<long long>(Engine::current().time().frameCount());
  // Pulling shares the sound with pushing but leaves the flame alone.
  if (AudioSource* sound = audio_source.get(); sound && !sound->isPlaying()) sound->Play();
}

void Thruster::fixedUpdate() {
  Rigidbody* body = liveRig();
  if (!body) return;
  const auto now = static_cast<long long>(Engine::current().time().frameCount());
  // A press noted in frame 10 counts in frames 10 and 11 and has lapsed by 12. With both buttons
  // held both forces are added: at mass 750 they cancel out.
  if (now - pushFrame_ <= 1) thrust(pushNewtons(*body));
  if (now - pullFrame_ <= 1) thrust(pullNewtons(*body));
}

// The press frame is left as it is: the thrust ends by the press growing old, not by the release.
void Thruster::NotPush(int button) {
  if (button != push_button) return;
  if (ParticleSystem* flame = fire.get(); flame && flame->isPlaying()) flame->Stop();
  if (AudioSource* sound = audio_source.get(); sound && sound->isPlaying()) sound->Stop();
}

void Thruster::NotPull(int button) {
  if (button != pull_button) return;
  if (AudioSource* sound = audio_source.get(); sound && sound->isPlaying()) sound->Stop();
}

}  // namespace bw
