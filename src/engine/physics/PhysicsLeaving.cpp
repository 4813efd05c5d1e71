// Bullet objects leaving PhysicsWorld together. Bullet removes one object at
// a time and each removal sweeps the whole pair cache, twice (its contact
// algorithms, then its pairs), and searches the list of moving bodies: a map
// left, a group deleted or a blast that destroys many bodies in one frame
// paid for every removed object with every pair in the world. Here the
// objects that go are collected as their components leave (retire) and
// taken out at the next flush or step in one sweep of the pairs and one
// pass over the moving bodies. When the world itself goes (a map left),
// nothing is kept in order at all: the contact memory and the broadphase's
// trees are dropped whole, and the solver's scratch is kept for the next
// world.
#include <LinearMath/btPoolAllocator.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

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

// ---- the solver kept between worlds -----------------------------------------

namespace {
std::mutex keptSolverMutex;
std::unique_ptr<btSequentialImpulseConstraintSolver>& keptSolver() {
  static std::unique_ptr<btSequentialImpulseConstraintSolver> kept;
  return kept;
}
}  // namespace

std::unique_ptr<btSequentialImpulseConstraintSolver> physics_detail::takeSolver() {
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  {
    std::lock_guard<std::mutex> lock(keptSolverMutex);
    solver = std::move(keptSolver());
  }
  if (!solver) return std::make_unique<btSequentialImpulseConstraintSolver>();
  solver->reset();
  return solver;
}

void physics_detail::keepSolver(std::unique_ptr<btSequentialImpulseConstraintSolver> solver) {
  if (!solver) return;
  {
    std::lock_guard<std::mutex> lock(keptSolverMutex);
    std::swap(solver, keptSolver());
  }
  // The one kept before (if any) goes here, outside the lock.
}

// ---- the dispatcher's arenas -------------------------------------------------

namespace {
constexpr size_t kAlign = 16;  // as Bullet's own allocations
size_t roundUp(size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }
}  // namespace

BlockArena::BlockArena(size_t slotSize, size_t slotsPerBlock)
    : slot_(roundUp(std::max(slotSize, sizeof(void*)))), perBlock_(slotsPerBlock) {}

BlockArena::~BlockArena() {
  for (char* b : blocks_) btAlignedFree(b);
}

void* BlockArena::take() {
  if (free_) {
    void* p = free_;
    free_ = *static_cast<void**>(p);
    return p;
  }
  if (next_ == end_) {
    char* block = static_cast<char*>(btAlignedAlloc(slot_ * perBlock_, kAlign));
    blocks_.insert(std::upper_bound(blocks_.begin(), blocks_.end(), block), block);
    next_ = block;
    end_ = block + slot_ * perBlock_;
  }
  void* p = next_;
  next_ += slot_;
  return p;
}

void BlockArena::give(void* slot) {
  *static_cast<void**>(slot) = free_;
  free_ = slot;
}

bool BlockArena::owns(const void* p) const {
  const auto* c = static_cast<const char*>(p);
  auto it = std::upper_bound(blocks_.begin(), blocks_.end(), c,
                             [](const char* a, const char* b) { return std::less<const char*>()(a, b); });
  if (it == blocks_.begin()) return false;
  --it;
  return std::less<const char*>()(c, *it + slot_ * perBlock_);
}

Dispatcher::Dispatcher(btCollisionConfiguration* config)
    : btCollisionDispatcher(config),
      manifolds_(sizeof(btPersistentManifold), 256),
      algorithms_(static_cast<size_t>(config->getCollisionAlgorithmPool()->getElementSize()), 1024) {}

btPersistentManifold* Dispatcher::getNewManifold(const btCollisionObject* b0, const btCollisionObject* b1) {
  // The thresholds as Bullet's own dispatcher sets them.
  const btScalar breaking =
      (m_dispatcherFlags & CD_USE_RELATIVE_CONTACT_BREAKING_THRESHOLD)
          ? btMin(b0->getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold),
                  b1->getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold))
          : gContactBreakingThreshold;
  const btScalar processing = btMin(b0->getContactProcessingThreshold(), b1->getContactProcessingThreshold());
  auto* manifold = new (manifolds_.take()) btPersistentManifold(b0, b1, 0, breaking, processing);
  manifold->m_index1a = m_manifoldsPtr.size();
  m_manifoldsPtr.push_back(manifold);
  return manifold;
}

void Dispatcher::releaseManifold(btPersistentManifold* manifold) {
  if (dismantling_) return;  // its memory goes with the arena
  clearManifold(manifold);
  const int index = manifold->m_index1a;
  m_manifoldsPtr.swap(index, m_manifoldsPtr.size() - 1);
  m_manifoldsPtr[index]->m_index1a = index;
  m_manifoldsPtr.pop_back();
  manifold->~btPersistentManifold();
  manifolds_.give(manifold);
}

void* Dispatcher::allocateCollisionAlgorithm(int size) {
  if (static_cast<size_t>(size) <= algorithms_.slotSize()) return algorithms_.take();
  return btAlignedAlloc(static_cast<size_t>(size), kAlign);
}

void Dispatcher::freeCollisionAlgorithm(void* ptr) {
  if (!algorithms_.owns(ptr))
    btAlignedFree(ptr);
  else if (!dismantling_)
    algorithms_.give(ptr);
}

// ---- leaving ------------------------------------------------------------------

void PairCache::dropAll(Dispatcher& dispatcher) {
  dispatcher.dismantle();
  btBroadphasePairArray& pairs = getOverlappingPairArray();
  for (int i = 0, n = pairs.size(); i < n; ++i) cleanOverlappingPair(pairs[i], &dispatcher);
  dispatcher.forgetManifolds();
  pairs.resize(0);
  for (int i = 0, n = m_hashTable.size(); i < n; ++i) m_hashTable[i] = BT_NULL_PAIR;
}

void Broadphase::dropAll(const btCollisionObjectArray& objects) {
  for (int i = 0, n = objects.size(); i < n; ++i)
    if (btBroadphaseProxy* p = objects[i]->getBroadphaseHandle()) {
      btAlignedFree(p);
      objects[i]->setBroadphaseHandle(nullptr);
    }
  m_sets[0].clear();
  m_sets[1].clear();
  still_.clear();
  joining_.clear();
  for (btDbvtProxy*& root : m_stageRoots) root = nullptr;
  m_needcleanup = false;
}

void World::dismantle() {
  auto& cache = static_cast<PairCache&>(*getBroadphase()->getOverlappingPairCache());
  cache.dropAll(static_cast<Dispatcher&>(*getDispatcher()));
  static_cast<Broadphase*>(getBroadphase())->dropAll(m_collisionObjects);
  for (int i = 0, n = m_collisionObjects.size(); i < n; ++i) m_collisionObjects[i]->setWorldArrayIndex(-1);
  m_collisionObjects.resize(0);
  m_nonStaticRigidBodies.resize(0);
  triggerObjects_ = 0;
  deepNow_.clear();
  deepLast_.clear();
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
