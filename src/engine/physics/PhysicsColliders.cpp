// Colliders of PhysicsWorld: registration, re-parenting, and the static
// colliders (and character controllers) that have a collision object of their own.
#include <cmath>

#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"

namespace bw {

using namespace physics_detail;

// A second call for a registered collider returns at the slotId_ check, so no component gets two
// slots. Character controllers skip the search for an owner and stand alone even beneath a rigid
// body.
void PhysicsWorld::Impl::addCollider(Collider& c) {
  if (c.slotId_) return;
  auto [id, s] = colliderPool.create();
  s->id = id;
  s->collider = &c;
  s->character = componentCast<CharacterController>(&c);
  c.slotId_ = id;
  if (!s->character)
    if (Body* b = ownerFor(c.gameObject())) {
      attach(*s, *b);
      return;
    }
  makeStandalone(*s);
}

void PhysicsWorld::Impl::removeCollider(Collider& c) {
  ColliderSlot* s = slotOf(c);
  if (!s) return;
  purgePairs(c);
  // The body's lists and the standalone lists hold raw pointers to the slot, so it must leave them
  // before the pool destroys it.
  if (s->owner)
    detach(*s);
  else
    removeStandalone(*s);
  c.slotId_ = {};
  colliderPool.destroy(s->id);
}

void PhysicsWorld::Impl::colliderChanged(Collider& c) {
  ColliderSlot* s = slotOf(c);
  if (!s) return;
  // s.trigger holds the value of the last build, so a difference means the flag flipped and the
  // recorded pairs are of the wrong kind.
  if (s->trigger != c.isTrigger()) purgePairs(c);
  s->shapeDirty = true;
  if (s->owner) {
    markDirty(*s->owner);
  } else if (!s->pendingStandalone) {
    // A slot still pending needs nothing here: buildStandalone reads the collider's settings when
    // it runs.
    removeStandalone(*s);
    makeStandalone(*s);
  }
}

void PhysicsWorld::Impl::parentChanged(GameObject& obj) {
  nestedStale = true;
  // Colliders below `obj` (down to the next body) may now belong elsewhere.
  if (simulatedBodyOn(obj)) return;
  std::vector<GameObject*> stack{&obj};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    if (o != &obj && simulatedBodyOn(*o)) continue;
    Body* owner = nullptr;
    bool ownerKnown = false;
    for (auto& c : o->components()) {
      auto* col = componentCast<Collider>(c.get());
      ColliderSlot* slot = col ? slotOf(*col) : nullptr;
      if (!slot || slot->character) continue;
      // The owner depends on the object, not the component, so it is looked up once per object and
      // only if a collider there needs it.
      if (!ownerKnown) {
        owner = ownerFor(*o);
        ownerKnown = true;
      }
      ColliderSlot& s = *slot;
      if (s.owner == owner) {
        if (owner) markDirty(*owner);  // its place on the body changed
        continue;
      }
      if (s.owner)
        detach(s);
      else
        removeStandalone(s);
      if (owner)
        attach(s, *owner);
      else
        makeStandalone(s);
    }
    for (GameObject* child : o->transform().children()) stack.push_back(child);
  }
}

// ---- standalone colliders ---------------------------------------------------

void PhysicsWorld::Impl::makeStandalone(ColliderSlot& s) {
  // Only queues the slot; the Bullet object comes later, in buildStandalone.
  s.pendingStandalone = true;
  pendingStandalones.push_back(&s);
  anyPending = true;
}

void PhysicsWorld::Impl::removeStandalone(ColliderSlot& s) {
  stirred = true;
  if (s.pendingStandalone) {
    std::erase(pendingStandalones, &s);
    s.pendingStandalone = false;
  }
  if (s.standaloneIndex >= 0) {
    if (s.inWorld) retire(std::move(s.object), nullptr, true);
    // The last entry fills the gap, so removal takes no shifting: taking index 1 out of four moves
    // entry 3 to 1 and renumbers it. When s is itself the last, this assigns it to itself, so its
    // index is set to -1 only afterwards.
    ColliderSlot* last = standalones.back();
    standalones[s.standaloneIndex] = last;
    last->standaloneIndex = s.standaloneIndex;
    standalones.pop_back();
    s.standaloneIndex = -1;
  }
  s.object.reset();
  s.inWorld = false;
}

btTransform PhysicsWorld::Impl::colliderWorldFrame(const ColliderSlot& s) const {
  const Transform& t = s.collider->transform();
  Vec3 scale = t.lossyScale();
  Quat rot = t.rotation();
  Collider::Shape d = s.collider->shape();
  // The offset is scaled in the collider's own axes, then turned. It uses the object's full
  // rotation even for a character, whose rotation is replaced only after this.
  Vec3 centre = t.position() + rot * Vec3::scale(scale, d.center);
  // A character controller's capsule always stands upright.
  if (s.character) rot = Quat::identity();
  return toBt(centre, rot);
}

void PhysicsWorld::Impl::buildStandalone(ColliderSlot& s) {
  stirred = true;
  // Clears the flag only; the entry in pendingStandalones stays for the caller to drop.
  s.pendingStandalone = false;
  const Transform& t = s.collider->transform();
  bool trigger = s.collider->isTrigger();
  buildShape(s, t.lossyScale(), false);
  s.object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *s.object;
  o.setCollisionShape(s.built.shape.get());
  int flags = s.character ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  o.setCollisionFlags(flags);
  o.setWorldTransform(colliderWorldFrame(s));
  // Bullet keeps the address of this proxy, so the slot must stay put while the object lives.
  s.proxy = {Proxy::Standalone, nullptr, &s};
  o.setUserPointer(&s.proxy);
  // The character test comes first, so a controller marked as trigger still joins kKinematic.
  int group = s.character ? kKinematic : (trigger ? kStaticTrigger : kStatic);
  // Static objects never wake: a body asleep on them sleeps as it would on
  // Bullet's own static bodies.
  o.setActivationState(s.character ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  world.addCollisionObject(&o, group, maskOf(group));
  s.trigger = trigger;
  s.inWorld = true;
  s.seenVersion = t.version();
  s.standaloneIndex = static_cast<int>(standalones.size());
  standalones.push_back(&s);
}

void PhysicsWorld::Impl::placeStandalone(ColliderSlot& s) {
  s.seenVersion = s.collider->transform().version();
  btTransform frame = colliderWorldFrame(s);
  const btTransform& now = s.object->getWorldTransform();
  // The distance is squared: 1e-12 means a millionth of a unit.
  if ((frame.getOrigin() - now.getOrigin()).length2() < 1e-12f &&
      std::fabs(frame.getRotation().dot(now.getRotation())) > 1.0f - 1e-9f)
    return;  // re-parented in place, or a parent's version bumped without a move
  stirred = true;
  // Must precede the move, while the object is still where bodies rested on it.
  if (!s.character) wakeAround(*s.object);  // what rested on it
  s.object->setWorldTransform(frame);
  // Setting the transform leaves the broadphase bounds at the old place until this refreshes them.
  world.updateSingleAabb(s.object.get());
}

}  // namespace bw
