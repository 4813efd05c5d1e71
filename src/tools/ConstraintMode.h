#pragma once
// What the rope, axis, ball socket, slider, winch and elastic modes share:
// the first shot picks an object (or a spot on the map, which stands for
// the world) and where on it, the second ties the constraint between that
// point and the point it hits, with the parameter panel's settings for the
// kind. At least one end must be an object with a rigid body; the first hit
// stays marked until the second, and is kept through mode changes.
#include <string>

#include "contraptions/ConstraintSettings.h"
#include "engine/math/Math.h"
#include "engine/scene/GameObject.h"
#include "tools/ToolMode.h"

namespace bw {

class ConstraintMode : public ToolMode {
 public:
  // `name` begins the hints ("Rope"), `caption` names the mode.
  ConstraintMode(ConstraintKind kind, std::string caption, std::string name);

  std::string caption() const override { return caption_; }
  std::string hint(const ToolGun& gun) const override;
  ToolTargets targets(const ToolGun&) const override { return kAnySpot; }
  void hit(ToolGun& gun, const ToolHit& hit) override;
  GameObject* aimed(const ToolGun& gun, const ToolHit& hit) const override;
  GameObject* pick(const ToolGun& gun) const override;

  // The settings the next one takes: the scene's parameter panel's page for
  // the kind, else (logged once) the kind's defaults.
  static ConstraintSettings settingsFor(ConstraintKind kind);

 private:
  bool hasFirst() const { return firstOnWorld_ || first_.get() != nullptr; }

  ConstraintKind kind_;
  std::string caption_, name_;
  // The first hit: its object with a body (unset on the world), the point in
  // that object's frame (or the world's), and its surface normal in the same frame.
  Ref<GameObject> first_;
  bool firstOnWorld_ = false;
  Vec3 firstPoint_, firstNormal_;
};

}  // namespace bw
