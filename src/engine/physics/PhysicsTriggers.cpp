// Trigger pairs of PhysicsWorld: gathered after each step from Bullet's
// manifolds, told to the components after it.
#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

namespace bw {

using namespace physics_detail;

// Turns a Bullet object and the child index of a contact point back into the Collider behind it,
// through the Proxy kept in the user pointer. An object without a proxy, or of another kind, gives
// null, so callers must test the result.
Collider* PhysicsWorld::Impl::colliderOf(const btCollisionObject* obj, int childIndex) const {
  if (!obj) return nullptr;
  auto* p = static_cast<const Proxy*>(obj->getUserPointer());
  if (!p) return nullptr;
  switch (p->kind) {
    case Proxy::Standalone:
    case Proxy::BodyTrigger: return p->collider ? p->collider->collider : nullptr;
    case Proxy::BodySolid: {
      const Body& b = *p->body;
      if (b.solids.empty()) return nullptr;
      // A direct body answers with its first solid whatever the index, since Bullet reports -1 for
      // a shape that is no compound.
      if (b.direct) return b.solids[0] ? b.solids[0]->collider : nullptr;
      // Otherwise the index picks the slot: with three solids, 2 gives the last one, while -1 and
      // 3 give null.
      if (childIndex < 0 || childIndex >= static_cast<int>(b.solids.size()) || !b.solids[childIndex]) return nullptr;
      return b.solids[childIndex]->collider;
    }
    default: return nullptr;
  }
}

// Ends the pairs that hold `c`. They leave `pairs` at once, because gatherTriggers reads the
// object of each ended pair and would also tell a second Exit; the Exit itself waits in lateExits
// for the next deliver.
void PhysicsWorld::Impl::purgePairs(Collider& c) {
  for (auto it = pairs.begin(); it != pairs.end();) {
    if (it->a == &c || it->b == &c) {
      lateExits.push_back({TriggerEvent::Exit, Ref<Collider>(it->a), Ref<Collider>(it->b)});
      it = pairs.erase(it);
    } else {
      ++it;
    }
  }
}

// Compares the pairs touching now with those of the last gathering. With `unchanged`, which step
// passes when it skipped the simulation, the old set stands for the new one and each pair becomes
// a Stay.
void PhysicsWorld::Impl::gatherTriggers(bool unchanged) {
  std::unordered_set<PairKey, PairHash> now;
  if (unchanged) now = pairs;
  int n = unchanged ? 0 : dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    if (!((o0->getCollisionFlags() | o1->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE)) continue;
    for (int k = 0; k < m->getNumContacts(); ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      // A manifold also keeps points whose shapes are close but apart; a distance of exactly 0
      // counts as touching.
      if (pt.getDistance() > 0) continue;
      Collider* a = colliderOf(o0, pt.m_index0);
      Collider* b = colliderOf(o1, pt.m_index1);
      if (!a || !b || a == b) continue;
      if (!a->isTrigger() && !b->isTrigger()) continue;
      // Colliders of one body do not trigger each other.
      Rigidbody* ra = a->attachedRigidbody();
      if (ra && ra == b->attachedRigidbody()) continue;
      // The lower address goes first, so a pair met as (a, b) and as (b, a), or through several
      // points, is one key.
      now.insert(a < b ? PairKey{a, b} : PairKey{b, a});
    }
  }
  // Told in a fixed order (by object id, then component), not the hash set's.
  std::vector<std::pair<PairKey, TriggerEvent::Kind>> told;
  // With P and Q in `pairs` and Q and R in `now`, Q gets Stay, R gets Enter and P gets Exit.
  for (const PairKey& k : now) told.push_back({k, pairs.count(k) ? TriggerEvent::Stay : TriggerEvent::Enter});
  for (const PairKey& k : pairs)
    if (!now.count(k)) told.push_back({k, TriggerEvent::Exit});
  auto rank = [](const Collider* c) {
    return std::pair<uint32_t, int>(c->gameObject().id(), c->gameObject().componentIndex(c));
  };
  // Puts the smaller rank first whatever the addresses: objects 9 and 4 sort as (4, 9) either way.
  auto ordered = [&](const PairKey& k) {
    auto ra = rank(k.a), rb = rank(k.b);
    return ra < rb ? std::make_pair(ra, rb) : std::make_pair(rb, ra);
  };
  std::sort(told.begin(), told.end(), [&](const auto& x, const auto& y) { return ordered(x.first) < ordered(y.first); });
  for (const auto& [k, kind] : told) events.push_back({kind, Ref<Collider>(k.a), Ref<Collider>(k.b)});
  pairs = std::move(now);
}

namespace {
// Walks a copy of the component list, since a handler may add or remove components. The state is
// tested right before each call, so one disabled by an earlier handler is passed over.
void tellObject(GameObject& obj, Collider& other, TriggerEvent::Kind kind) {
  std::vector<Component*> comps;
  comps.reserve(obj.components().size());
  for (auto& c : obj.components()) comps.push_back(c.get());
  for (Component* c : comps) {
    if (c->isDestroyed() || !c->isActiveAndEnabled()) continue;
    switch (kind) {
      case TriggerEvent::Enter: c->onTriggerEnter(other); break;
      case TriggerEvent::Stay: c->onTriggerStay(other); break;
      case TriggerEvent::Exit: c->onTriggerExit(other); break;
    }
  }
}

// A collider on a child of its body's object tells both objects, its own first; when they are the
// same object it is told once.
void tellSide(Collider& self, Collider& other, TriggerEvent::Kind kind) {
  GameObject& own = self.gameObject();
  Rigidbody* body = self.attachedRigidbody();
  GameObject* bodyObj = body ? &body->gameObject() : nullptr;
  tellObject(own, other, kind);
  if (bodyObj && bodyObj != &own) tellObject(*bodyObj, other, kind);
}
}  // namespace

void PhysicsWorld::Impl::deliver() {
  // Both queues are emptied before any handler runs, so an Exit queued by a handler waits for the
  // next delivery. Late exits go ahead of the step's events.
  std::vector<TriggerEvent> list = std::move(lateExits);
  lateExits.clear();
  for (auto& e : events) list.push_back(std::move(e));
  events.clear();
  for (const TriggerEvent& e : list) {
    // A collider destroyed since is gone: nothing is said about it.
    Collider* a = e.a.get();
    Collider* b = e.b.get();
    if (!a || !b) continue;
    tellSide(*a, *b, e.kind);
    // The first side's handlers may have destroyed either collider.
    if (!e.a.get() || !e.b.get()) continue;
    tellSide(*b, *a, e.kind);
  }
}

namespace physics_detail {

namespace {

const Collider* triggerOf(const Proxy& p) {
  if (p.kind != Proxy::BodyTrigger && p.kind != Proxy::Standalone) return nullptr;
  const Collider* c = p.collider ? p.collider->collider : nullptr;
  return c && c->isTrigger() ? c : nullptr;
}

// Whether the object behind `p` (a collider's object, or its body's) has `tag`.
bool hasTag(const Proxy& p, const std::string& tag) {
  // A body's solids share one proxy, so the tag asked for is that of the body's object, not of the
  // child carrying the collider.
  if (p.kind == Proxy::BodySolid) return p.body && p.body->rb && p.body->rb->gameObject().compareTag(tag);
  if (p.collider && p.collider->character) return p.collider->character->gameObject().compareTag(tag);
  const Collider* c = p.collider ? p.collider->collider : nullptr;
  if (!c) return false;
  if (c->gameObject().compareTag(tag)) return true;
  const Rigidbody* rb = c->attachedRigidbody();
  return rb && rb->gameObject().compareTag(tag);
}

// Asks one way only: whether `trigger` lets `other` in. An object that is no trigger, or has no
// tag set, admits everything.
bool admits(const btCollisionObject& trigger, const btCollisionObject& other) {
  const auto* pt = static_cast<const Proxy*>(trigger.getUserPointer());
  const Collider* c = pt ? triggerOf(*pt) : nullptr;
  if (!c || c->trigger_tag.empty()) return true;
  const auto* po = static_cast<const Proxy*>(other.getUserPointer());
  return po && hasTag(*po, c->trigger_tag);
}

}  // namespace

// A filter callback replaces Bullet's own group and mask test, so that test is made here first,
// and both sides must accept.
bool TriggerTagFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
  if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) || !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
    return false;
  // Only triggers filter by tag: standalone ones, a body's, and (oddly) a
  // character controller made a trigger. Other pairs, the many boxes of a
  // build among them, are let through without a look at their objects.
  constexpr int kMayFilter = kStaticTrigger | kBodyTrigger | kKinematic;
  if (!((a->m_collisionFilterGroup | b->m_collisionFilterGroup) & kMayFilter)) return true;
  const auto* oa = static_cast<const btCollisionObject*>(a->m_clientObject);
  const auto* ob = static_cast<const btCollisionObject*>(b->m_clientObject);
  // Between two triggers with tags, each must admit the other.
  return !oa || !ob || (admits(*oa, *ob) && admits(*ob, *oa));
}

}  // namespace physics_detail

}  // namespace bw
