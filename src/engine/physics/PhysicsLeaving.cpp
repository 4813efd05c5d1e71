// Bullet objects leaving PhysicsWorld together. Bullet removes one object at
// a time and each removal sweeps the whole pair cache, twice (its contact
// algorithms, then its pairs), and searches the list of moving bodies: a map
// left, a group deleted or a blast that destroys many bodies in one frame
// paid for every removed object with every pair in the world. Here the
// objects that go are collected as their components leave (retire) and
// taken out at the next flush or step, or when the world itself goes, in
// one sweep of the pairs and one pass over the moving bodies.
#include <btBulletDynamicsCommon.h>

#include "engine/physics/PhysicsInternal.h"

namespace bw {

using namespace physics_detail;

namespace {
bool isLeaving(const btBroadphaseProxy* proxy) { return proxy && proxy->m_collisionFilterGroup == kLeaving; }
}  // namespace

void PairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  if (isLeaving(proxy)) return;  // its pairs went in the sweep
  btHashedOverlappingPairCache::cleanProxyFromPairs(proxy, dispatcher);
}

void PairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  if (isLeaving(proxy)) return;
  btHashedOverlappingPairCache::removeOverlappingPairsContainingProxy(proxy, dispatcher);
}

void World::removeTogether(const std::vector<btCollisionObject*>& objects) {
  if (objects.empty()) return;
  for (btCollisionObject* o : objects)
    if (btBroadphaseProxy* p = o->getBroadphaseHandle()) {
      p->m_collisionFilterGroup = kLeaving;
      p->m_collisionFilterMask = 0;
    }
  struct Sweep : btOverlapCallback {
    bool processOverlap(btBroadphasePair& pair) override {
      return isLeaving(pair.m_pProxy0) || isLeaving(pair.m_pProxy1);  // true: the cache removes it
    }
  } sweep;
  getBroadphase()->getOverlappingPairCache()->processAllOverlappingPairs(&sweep, getDispatcher());
  bool bodies = false;
  for (btCollisionObject* o : objects) {
    if (!o->getBroadphaseHandle()) continue;  // not in this world
    if (btRigidBody::upcast(o)) {
      // As removeRigidBody, less its search of the moving bodies' list.
      btCollisionWorld::removeCollisionObject(o);
      bodies = true;
    } else {
      removeCollisionObject(o);
    }
  }
  if (!bodies) return;
  // Out of the world, a body has no broadphase handle; the others keep
  // their order.
  int kept = 0;
  for (int i = 0, n = m_nonStaticRigidBodies.size(); i < n; ++i)
    if (m_nonStaticRigidBodies[i]->getBroadphaseHandle()) m_nonStaticRigidBodies[kept++] = m_nonStaticRigidBodies[i];
  m_nonStaticRigidBodies.resize(kept);
}

void PhysicsWorld::Impl::retire(std::unique_ptr<btCollisionObject> object, std::unique_ptr<btCompoundShape> compound,
                                bool wake) {
  if (!object) return;
  // At once, as the game sees it: what rested on it is awake from now on.
  // A scene that goes steps no more: nothing in it need wake.
  if (wake && !owner.scene().isEnding()) wakeAround(*object);
  object->setUserPointer(nullptr);
  if (btBroadphaseProxy* p = object->getBroadphaseHandle()) {
    p->m_collisionFilterGroup = kLeaving;
    p->m_collisionFilterMask = 0;
  }
  leaving.push_back({std::move(object), std::move(compound)});
}

void PhysicsWorld::Impl::removeLeaving() {
  if (leaving.empty()) return;
  stirred = true;
  std::vector<btCollisionObject*> objects;
  objects.reserve(leaving.size());
  for (Leaving& l : leaving) objects.push_back(l.object.get());
  world.removeTogether(objects);
  leaving.clear();
}

}  // namespace bw
