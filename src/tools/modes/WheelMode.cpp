// Wheel: a shot at an object fits a wheel where it hits, its axle along the
// surface's normal there and its flat side just off the surface, on an axis
// whose motor its two numbered keys drive; one step of the undo history takes
// the wheel and its axis back together (the axis hangs below the wheel).
//
// The forward key drives every wheel of a build the same way: the axle is
// turned end for end where that is needed so that "forward" rolls the object
// towards the positive end of whichever of its own axes lies nearest the
// rolling direction. Four wheels on the two sides of a plate thus drive it
// straight on the same keys instead of spinning it round.
#include <algorithm>
#include <cmath>
#include <memory>

#include "contraptions/ConstraintSettings.h"
#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/physics/CylinderCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TemplateStore.h"
#include "mechanisms/Constraint.h"
#include "tools/ToolGun.h"
#include "tools/ToolMode.h"
#include "undo/BackManager.h"

namespace bw {
namespace {

constexpr const char* kWheelTemplate = "Wheel";
// Metres between the wheel's flat side and the surface it is fitted to, so
// that it turns without rubbing.
constexpr float kClearance = 0.02f;

// What a fitted wheel's axis takes: a motor strong and quick enough to carry
// a small car along (900 degrees a second is about 23 km/h on a 0.4 m wheel),
// on keys 9 and 0, side by side on the keyboard, which no other attachment
// or constraint uses by default (thruster 1, axis 3 4, hover ball 4 5,
// slider 5 6, winch 7 8).
ConstraintSettings wheelSettings() {
  ConstraintSettings s = ConstraintSettings::forKind(ConstraintKind::Axis);
  s.torque = 150;  // N·m
  s.speed = 900;   // degrees per second
  s.forward_button = 9;
  s.back_button = 0;
  s.min_limit = s.max_limit = 0;  // a wheel turns round and round
  return s;
}

// The axle (unit, world) a wheel fitted on `car` with outward normal `normal`
// turns about: the normal, or the other way along it, as the file's head says.
Vec3 axleFor(const GameObject& car, const Vec3& normal) {
  // The axis is tied with the wheel as its own end, so its motor turns the
  // car relative to the wheel: positive about the axle turns the wheel
  // negatively relative to the car, which rolls it along up × axle.
  const Vec3 up = car.transform().transformDirection(Vec3::up());
  const Vec3 roll = car.transform().inverseTransformDirection(Vec3::cross(up, normal));
  const float ax = std::fabs(roll.x), ay = std::fabs(roll.y), az = std::fabs(roll.z);
  if (std::max({ax, ay, az}) < 1e-3f) return normal;  // on top or below: no rolling direction
  const float lead = ax >= ay && ax >= az ? roll.x : (ay >= az ? roll.y : roll.z);
  return lead < 0 ? -normal : normal;
}

class WheelMode : public ToolMode {
 public:
  std::string caption() const override { return "Wheel"; }
  std::string hint(const ToolGun&) const override { return "Wheel: shoot an object to fit one; keys 9 and 0 drive it"; }
  ToolTargets targets(const ToolGun&) const override { return kBuildable; }
  GameObject* aimed(const ToolGun&, const ToolHit& hit) const override { return ToolGun::GetParentObject(&hit.object); }

  void hit(ToolGun& gun, const ToolHit& hit) override {
    Rigidbody* body = hit.object.getComponentInParent<Rigidbody>();
    const GameObject* prefab = Engine::current().templates().find(kWheelTemplate);
    const float len = hit.normal.length();
    if (!body || !prefab || !std::isfinite(len) || len < 1e-4f) {
      Log::warning(std::string("Wheel on \"") + hit.object.path() + "\": " +
                   (!body ? "no body to fit it to" : !prefab ? "no template \"Wheel\"" : "no surface normal") +
                   "; no wheel");
      return;
    }
    const Vec3 normal = hit.normal / len;
    const CylinderCollider* tyre = prefab->getComponent<CylinderCollider>();
    const float halfWidth = tyre ? tyre->height() * 0.5f : 0.125f;
    const Vec3 centre = hit.point + normal * (halfWidth + kClearance);
    // The template's wheel turns about its own y axis.
    GameObject* wheel = hit.object.scene().instantiate(*prefab, centre, Quat::fromToRotation(Vec3::up(), normal));
    if (!wheel) return;
    wheel->setName(kWheelTemplate);
    GameObject& car = body->gameObject();
    const Vec3 axle = axleFor(car, normal);
    if (!Constraint::tie(ConstraintKind::Axis, *wheel, &car, centre, centre, centre, axle, wheelSettings())) {
      hit.object.scene().destroy(wheel);
      return;
    }
    if (BackManager* history = gun.back_manager.get()) history->AddDelete(wheel);
    gun.PlaySound();
  }
};

}  // namespace

std::unique_ptr<ToolMode> makeWheelMode() { return std::make_unique<WheelMode>(); }

}  // namespace bw
