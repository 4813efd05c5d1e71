#include "tools/ConstraintMode.h"

#include "contraptions/Parameter.h"
#include "engine/log/Log.h"
#include "engine/physics/Rigidbody.h"
#include "mechanisms/Constraint.h"
#include "services/ScriptHelper.h"
#include "tools/ToolGun.h"
#include "undo/BackManager.h"

namespace bw {

namespace {

// The object that carries the hit's body, or null for the world (the map's
// static geometry, or anything without a rigid body).
GameObject* bodyObjectOf(const ToolHit& hit) {
  Rigidbody* body = hit.object.getComponent<Rigidbody>();
  if (!body) body = hit.colliderObject.getComponentInParent<Rigidbody>();
  return body ? &body->gameObject() : nullptr;
}

}  // namespace

ConstraintMode::ConstraintMode(ConstraintKind kind, std::string caption, std::string name)
    : kind_(kind), caption_(std::move(caption)), name_(std::move(name)) {}

std::string ConstraintMode::hint(const ToolGun&) const {
  if (!hasFirst()) return name_ + ": shoot the first object";
  return name_ + ": shoot the second object or the map";
}

GameObject* ConstraintMode::aimed(const ToolGun&, const ToolHit& hit) const { return bodyObjectOf(hit); }

GameObject* ConstraintMode::pick(const ToolGun&) const { return first_.get(); }

ConstraintSettings ConstraintMode::settingsFor(ConstraintKind kind) {
  ScriptHelper* services = ScriptHelper::Instance();
  Parameter* p = services ? services->parameter.get() : nullptr;
  if (!p) {
    Log::warning(std::string("ToolGun: no parameter panel in the scene; the ") + constraintKindName(kind) +
                 " takes its defaults");
    return ConstraintSettings::forKind(kind);
  }
  return p->constraintSettings(kind);
}

void ConstraintMode::hit(ToolGun& gun, const ToolHit& hit) {
  GameObject* obj = bodyObjectOf(hit);
  // A first pick whose object has gone since counts as none.
  if (!hasFirst()) {
    first_.reset(obj);
    firstOnWorld_ = obj == nullptr;
    firstPoint_ = obj ? obj->transform().inverseTransformPoint(hit.point) : hit.point;
    firstNormal_ = obj ? obj->transform().inverseTransformDirection(hit.normal) : hit.normal;
    gun.PlaySound();
    return;
  }
  GameObject* first = first_.get();
  if (!first && !obj) {
    Log::info(name_ + ": both ends are on the map; shoot an object");
    return;
  }
  if (first == obj) {
    Log::info(name_ + ": both ends are on the same object; shoot another");
    return;
  }
  const Vec3 firstWorld = first ? first->transform().transformPoint(firstPoint_) : firstPoint_;
  const Vec3 firstNormal = first ? first->transform().transformDirection(firstNormal_) : firstNormal_;
  // The axis turns about the first hit's normal; a slider runs along the
  // line between the two points (the first normal where they meet).
  Vec3 axis = firstNormal;
  if (kind_ == ConstraintKind::Slider && Vec3::distance(hit.point, firstWorld) > 1e-3f)
    axis = (hit.point - firstWorld).normalized();
  // The constraint hangs below an end with a body: the first, unless that is
  // the world. Its axis then points the other way, so that the motor, the
  // piston and the limits still read as the second end moving relative to the first.
  if (!first) axis = -axis;
  // An axis and a ball socket turn about the first point. A slider is held
  // at the second, on the end that is usually the one that moves: held at
  // the first, a block slid out on a long line would hang on a long lever
  // from it, and the physics lets such a lever droop.
  const Vec3 pivot = kind_ == ConstraintKind::Slider ? hit.point : firstWorld;
  const ConstraintSettings settings = settingsFor(kind_);
  GameObject* made = first ? Constraint::tie(kind_, *first, obj, firstWorld, hit.point, pivot, axis, settings)
                           : Constraint::tie(kind_, *obj, nullptr, hit.point, firstWorld, pivot, axis, settings);
  if (!made) return;
  first_.reset();
  firstOnWorld_ = false;
  gun.PlaySound();
  if (BackManager* history = gun.back_manager.get()) history->AddDelete(made);
}

}  // namespace bw
