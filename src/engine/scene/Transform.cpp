/*
 * Maintains the object tree and derives world poses from local ones on demand. Setters store local
 * values, converting world input through the parent's pose, and markDirty() gives the transform a
 * new stamp and passes it up to its ancestors. Readers of world values call updateWorld(), which
 * recomputes a cached pose when the greatest stamp on the parent chain differs from the one it was
 * made with. Code that changes a local value or parent_ must therefore end in markDirty(), or
 * stale poses are returned.
 */
#include "engine/scene/Transform.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/log/Log.h"
#include "engine/log/Refusal.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace bw {

namespace {
// A near-zero divisor gives 0 instead of infinity, so a parent scaled to 0 on an axis yields a
// local value of 0 there: 6 / 2 is 3, 6 / 0 is 0.
float safeDiv(float a, float b) { return std::fabs(b) < 1e-12f ? 0.0f : a / b; }

bool parseSegment(std::string_view seg, std::string_view& name, int& index) {
  index = 0;
  name = seg;
  if (!seg.empty() && seg.back() == ']') {
    size_t open = seg.rfind('[');
    if (open == std::string_view::npos) return false;
    // For "Box[2]" the bracket is at 3 and the size is 6, so one digit is taken: name "Box", index
    // 2. Plain "Box" means index 0; "Box[]" and "Box[x]" are refused.
    std::string_view digits = seg.substr(open + 1, seg.size() - open - 2);
    if (digits.empty()) return false;
    int v = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    index = v;
    name = seg.substr(0, open);
  }
  return true;
}
}  // namespace

GameObject* findChildByPathSegment(const std::vector<GameObject*>& candidates, std::string_view seg) {
  std::string_view name;
  int index = 0;
  if (!parseSegment(seg, name, index)) return nullptr;
  // Only live objects of that name are counted. Among Box, Crate, a destroyed Box and Box,
  // "Box[1]" is the fourth: the first Box lowers the index to 0.
  for (GameObject* c : candidates) {
    if (c->name() != name || !c->liveness().alive()) continue;
    if (index-- == 0) return c;
  }
  return nullptr;
}

GameObject* Transform::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[index];
}

GameObject* Transform::root() const {
  GameObject* o = &owner_;
  while (o->transform().parent_) o = o->transform().parent_;
  return o;
}

// Starts at the object itself, so it counts as its own child.
bool Transform::isChildOf(const GameObject& ancestor) const {
  for (const GameObject* o = &owner_; o; o = o->transform().parent_)
    if (o == &ancestor) return true;
  return false;
}

// An empty path gives this object, and a trailing slash is ignored: "A/" finds A.
GameObject* Transform::find(std::string_view path) const {
  const Transform* t = this;
  GameObject* found = &owner_;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view seg = path.substr(0, slash);
    found = findChildByPathSegment(t->children_, seg);
    if (!found) return nullptr;
    t = &found->transform();
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return found;
}

int Transform::siblingIndex() const {
  const auto& list = parent_ ? parent_->transform().children_ : owner_.scene().roots();
  auto it = std::find(list.begin(), list.end(), &owner_);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void Transform::setSiblingIndex(int index) {
  std::vector<GameObject*>& list = parent_ ? parent_->transform().children_ : owner_.scene().roots_;
  auto it = std::find(list.begin(), list.end(), &owner_);
  if (it == list.end()) return;
  list.erase(it);
  // The index applies with the object already taken out: in A, B, C, moving A to 1 gives B, A, C,
  // and 5 is clamped to 2, the end. Order has no part in the pose, so no new stamp is drawn.
  index = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, &owner_);
  ++owner_.scene().hierarchyVersion_;
}

void Transform::detachFromParent() {
  if (parent_) {
    auto& siblings = parent_->transform().children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), &owner_), siblings.end());
    parent_ = nullptr;
    ++owner_.scene().hierarchyVersion_;
  } else {
    owner_.scene().removeRoot(&owner_);
  }
}

void Transform::setParent(GameObject* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  if (!owner_.liveness().alive()) {
    Log::warning("the destroyed \"" + owner_.name() + "\" cannot be moved");
    return;
  }
  if (newParent) {
    // A cycle would leave the walks up parent_, as in root() and version(), without an end. The
    // refusals come before the first change, so a refused move leaves the tree as it was.
    if (newParent == &owner_ || newParent->transform().isChildOf(owner_)) {
      Log::warning("cannot parent \"" + owner_.name() + "\" under its own descendant \"" + newParent->name() + "\"");
      return;
    }
    if (&newParent->scene() != &owner_.scene()) {
      Log::warning("cannot parent \"" + owner_.name() + "\" under an object of another scene");
      return;
    }
    if (!newParent->liveness().alive()) {
      Log::warning("cannot parent \"" + owner_.name() + "\" under the destroyed \"" + newParent->name() + "\"");
      return;
    }
  }
  // Read before detaching, since these values come from the old parent chain.
  Vec3 worldPos = position();
  Quat worldRot = rotation();
  Vec3 worldScale = lossyScale();
  GameObject* oldParent = parent_;
  bool wasActive = owner_.activeInHierarchy();

  detachFromParent();
  parent_ = newParent;
  if (newParent) {
    newParent->transform().children_.push_back(&owner_);
    ++owner_.scene().hierarchyVersion_;
  } else
    owner_.scene().addRoot(&owner_);

  if (worldPositionStays) {
    if (newParent) {
      const Transform& p = newParent->transform();
      Vec3 ps = p.lossyScale();
      Quat inv = p.rotation().inverse();
      // The reverse of updateWorld(): under an unrotated parent at x = 10 with scale 2, world x =
      // 14 becomes (14 - 10) / 2 = 2, and world scale 1 becomes 0.5.
      Vec3 lp = inv * (worldPos - p.position());
      localPosition_ = {safeDiv(lp.x, ps.x), safeDiv(lp.y, ps.y), safeDiv(lp.z, ps.z)};
      localRotation_ = (inv * worldRot).normalized();
      localScale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
    } else {
      localPosition_ = worldPos;
      localRotation_ = worldRot;
      localScale_ = worldScale;
    }
  }
  // Needed even if the local values stay: without a fresh stamp the new chain's greatest stamp
  // could equal the cached one and the old pose be kept. It comes after parent_ is set so that the
  // new ancestors are told.
  markDirty();
  owner_.scene().notifyParentChanged(owner_, oldParent);
  if (wasActive != owner_.activeInHierarchy()) owner_.scene().syncTree(owner_);
}

// The subject of the log line is only put together for a refused value:
// poses are set many times a frame.
bool Transform::refused(std::string_view what, const Vec3& v) const {
  if (v.isFinite()) return false;
  logNonFinite(refusalSubject("Transform", owner_.name()), what);
  return true;
}

bool Transform::refused(std::string_view what, const Quat& q) const {
  if (q.isFinite()) return false;
  logNonFinite(refusalSubject("Transform", owner_.name()), what);
  return true;
}

void Transform::markAbove() const {
  for (GameObject* p = parent_; p; p = p->transform().parent_) {
    Transform& t = p->transform();
    // markDirty() has just drawn this stamp, so it can replace the stored one without a
    // comparison. A boundary receives the stamp itself but passes it no higher.
    t.belowVersion_ = localVersion_;
    if (t.changeBoundary_) break;
  }
}

uint64_t Transform::nextStamp() {
  // One counter for every scene; atomic only so that scenes on two threads
  // never share a stamp.
  static std::atomic<uint64_t> counter{0};
  // fetch_add returns the old value, so stamps start at 1 and a worldVersion_ of 0 means no pose
  // derived yet.
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint64_t Transform::version() const {
  uint64_t v = localVersion_;
  for (const GameObject* o = parent_; o; o = o->transform().parent_) v = std::max(v, o->transform().localVersion_);
  return v;
}

uint64_t Transform::updateWorld() const {
  if (!parent_) {
    if (worldVersion_ != localVersion_) {
      worldPosition_ = localPosition_;
      worldRotation_ = localRotation_;
      worldScale_ = localScale_;
      worldVersion_ = localVersion_;
    }
    return localVersion_;
  }
  const Transform& p = parent_->transform();
  // The parent is brought up to date first, as its cached pose is used below. With own stamp 5 and
  // parent stamp 3 the key is 5; once the parent moves and draws 9, the key is 9 and the pose is
  // derived again.
  const uint64_t v = std::max(localVersion_, p.updateWorld());
  if (v != worldVersion_) {
    worldRotation_ = (p.worldRotation_ * localRotation_).normalized();
    worldPosition_ = p.worldPosition_ + p.worldRotation_ * Vec3::scale(p.worldScale_, localPosition_);
    worldScale_ = Vec3::scale(p.worldScale_, localScale_);
    worldVersion_ = v;
  }
  return v;
}

void Transform::setLocalPosition(const Vec3& p) {
  // A refused value leaves pose and stamp alone; an accepted one draws a new stamp even if it
  // equals the old value.
  if (refused("position", p)) return;
  localPosition_ = p;
  markDirty();
}

void Transform::setLocalRotation(const Quat& q) {
  if (refused("rotation", q)) return;
  localRotation_ = q.normalized();
  markDirty();
}

void Transform::setLocalScale(const Vec3& s) {
  if (refused("scale", s)) return;
  localScale_ = s;
  markDirty();
}

Vec3 Transform::position() const {
  updateWorld();
  return worldPosition_;
}

Quat Transform::rotation() const {
  updateWorld();
  return worldRotation_;
}

Vec3 Transform::lossyScale() const {
  updateWorld();
  return worldScale_;
}

void Transform::setPosition(const Vec3& p) {
  if (!parent_) return setLocalPosition(p);
  const Transform& t = parent_->transform();
  Vec3 ps = t.lossyScale();
  Vec3 lp = t.rotation().inverse() * (p - t.position());
  setLocalPosition({safeDiv(lp.x, ps.x), safeDiv(lp.y, ps.y), safeDiv(lp.z, ps.z)});
}

void Transform::setRotation(const Quat& q) {
  if (!parent_) return setLocalRotation(q);
  setLocalRotation(parent_->transform().rotation().inverse() * q);
}

// Both at once, with one change of version; a non-finite part is refused
// alone, as by the two setters.
void Transform::setPositionAndRotation(const Vec3& p, const Quat& q) {
  // Both tests run before the early return, so two bad values are both logged.
  const bool takePosition = !refused("position", p);
  const bool takeRotation = !refused("rotation", q);
  if (!takePosition && !takeRotation) return;
  if (!parent_) {
    if (takePosition) localPosition_ = p;
    if (takeRotation) localRotation_ = q.normalized();
  } else {
    const Transform& t = parent_->transform();
    t.updateWorld();
    const Quat inv = t.worldRotation_.inverse();
    if (takePosition) {
      const Vec3& ps = t.worldScale_;
      Vec3 lp = inv * (p - t.worldPosition_);
      localPosition_ = {safeDiv(lp.x, ps.x), safeDiv(lp.y, ps.y), safeDiv(lp.z, ps.z)};
    }
    if (takeRotation) localRotation_ = (inv * q).normalized();
  }
  markDirty();
}

Mat4 Transform::localToWorld() const {
  updateWorld();
  return Mat4::trs(worldPosition_, worldRotation_, worldScale_);
}

Vec3 Transform::transformPoint(const Vec3& local) const {
  updateWorld();
  return worldPosition_ + worldRotation_ * Vec3::scale(worldScale_, local);
}

Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
  updateWorld();
  // Undoes transformPoint() in reverse order: shift, turn, scale. On an axis with scale 0 the
  // answer is 0.
  Vec3 l = worldRotation_.inverse() * (world - worldPosition_);
  return {safeDiv(l.x, worldScale_.x), safeDiv(l.y, worldScale_.y), safeDiv(l.z, worldScale_.z)};
}

}  // namespace bw
