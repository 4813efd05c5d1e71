#pragma once
// The pose of a scene object: parent, ordered children, local position,
// rotation and scale; world pose derived and cached.
//
// Every change of a transform's local values or of its parent gives it a
// fresh stamp from one counter that only grows. The greatest stamp along
// the chain of parents is therefore new whenever any link of the chain
// changed: that is both the transform's version and the key of its cached
// world pose. Moving an object touches nothing below it; a descendant finds
// its cache stale when it is next read.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"

namespace bw {

class GameObject;

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner), localVersion_(nextStamp()) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return owner_; }
  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  GameObject* child(int index) const;
  GameObject* root() const;
  // Re-parents under `newParent` (null: a root of the scene), appended last.
  // Keeps the world pose unless told otherwise. Refuses to make a cycle.
  void setParent(GameObject* newParent, bool worldPositionStays = true);
  int siblingIndex() const;
  void setSiblingIndex(int index);
  bool isChildOf(const GameObject& ancestor) const;
  // Descendant by a path of names relative to this object, "A/B/C".
  GameObject* find(std::string_view path) const;

  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void setLocalPosition(const Vec3& p);
  void setLocalRotation(const Quat& q);
  void setLocalScale(const Vec3& s);
  void setLocalEulerAngles(const Vec3& degrees) { setLocalRotation(Quat::euler(degrees)); }

  Vec3 position() const;
  Quat rotation() const;
  Vec3 eulerAngles() const { return rotation().eulerAngles(); }
  Vec3 lossyScale() const;
  void setPosition(const Vec3& p);
  void setRotation(const Quat& q);
  void setEulerAngles(const Vec3& degrees) { setRotation(Quat::euler(degrees)); }
  void setPositionAndRotation(const Vec3& p, const Quat& q);
  void translate(const Vec3& worldDelta) { setPosition(position() + worldDelta); }
  void rotate(const Vec3& localEulerDegrees) { setLocalRotation(localRotation_ * Quat::euler(localEulerDegrees)); }

  Vec3 forward() const { return rotation() * Vec3::forward(); }
  Vec3 right() const { return rotation() * Vec3::right(); }
  Vec3 up() const { return rotation() * Vec3::up(); }
  Mat4 localToWorld() const;
  Vec3 transformPoint(const Vec3& local) const;
  Vec3 inverseTransformPoint(const Vec3& world) const;
  Vec3 transformDirection(const Vec3& local) const { return rotation() * local; }
  Vec3 inverseTransformDirection(const Vec3& world) const { return rotation().inverse() * world; }

  // Changes on every change of this transform's own values or parent, or of
  // an ancestor's; systems compare it to notice moves made by the game.
  // Walks up the parents.
  uint64_t version() const;
  // Changes only when this transform's own local values or its parent change.
  // Versions of different transforms are comparable: a later change always
  // has a greater value.
  uint64_t localVersion() const { return localVersion_; }
  // The greatest local version of the objects below this one, down to (and
  // not into) the next boundary: a change of any of them, their parents
  // included, makes it new. 0 while nothing below has changed.
  uint64_t belowVersion() const { return belowVersion_; }
  // A boundary (an object with a simulated rigid body of its own) keeps the
  // changes at and below it from the objects above: those only hear of what
  // moves between them and the next boundary down.
  void setChangeBoundary(bool on) { changeBoundary_ = on; }

 private:
  friend class GameObject;
  friend class Scene;
  static uint64_t nextStamp();
  bool refused(std::string_view what, const Vec3& v) const;
  bool refused(std::string_view what, const Quat& q) const;
  // A change of the local values or of the parent.
  void markDirty() {
    localVersion_ = nextStamp();
    if (!changeBoundary_ && parent_) markAbove();
  }
  void markAbove() const;
  // Brings the cached world pose up to date; returns version().
  uint64_t updateWorld() const;
  void detachFromParent();

  GameObject& owner_;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  Vec3 localPosition_{};
  Quat localRotation_{};
  Vec3 localScale_{1, 1, 1};
  mutable Vec3 worldPosition_{};
  mutable Quat worldRotation_{};
  mutable Vec3 worldScale_{1, 1, 1};
  uint64_t localVersion_;
  uint64_t belowVersion_ = 0;
  bool changeBoundary_ = false;
  mutable uint64_t worldVersion_ = 0;  // version() when the world pose above was derived
};

}  // namespace bw
