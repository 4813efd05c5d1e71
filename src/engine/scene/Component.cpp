/*
 * Passes a component's requests on to the scene of its owner, which holds the routines and the
 * list of delayed calls.
 */
#include "engine/scene/Component.h"

#include "engine/log/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace bw {

Transform& Component::transform() const { return owner_->transform(); }
Scene& Component::scene() const { return owner_->scene(); }

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // With no owner yet, only the flag is stored.
  if (owner_) owner_->scene().syncComponent(*this);
}

// Reads the lifecycle state rather than enabled_, so an enabled component on an inactive object
// gives false.
bool Component::isActiveAndEnabled() const { return live_; }

void Component::startRoutine(Routine routine) { owner_->scene().startRoutine(*this, std::move(routine)); }

void Component::stopAllRoutines() {
  owner_->scene().stopRoutinesOf(*this);
  // No name here means every operation, where cancelInvoke passes one.
  owner_->scene().cancelDelayedCalls(*this, std::nullopt);
}

void Component::invoke(std::string_view operation, float delaySeconds) {
  const OpInfo* op = type().findOp(operation);
  // The queued entry has no room for an argument, so operations that take one are refused.
  if (!op || op->arg != ArgKind::None) {
    Log::warning("invoke: " + type().name + " has no operation \"" + std::string(operation) + "\" without argument");
    return;
  }
  // A negative delay counts as zero: -2 at time 10 is due at 10.
  owner_->scene().delayedCalls_.push_back(
      {Ref<Component>(this), std::string(operation), owner_->scene().now() + std::max(0.0f, delaySeconds)});
}

void Component::cancelInvoke(std::string_view operation) { owner_->scene().cancelDelayedCalls(*this, operation); }

}  // namespace bw
