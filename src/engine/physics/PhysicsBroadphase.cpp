// The broadphase of PhysicsWorld: Bullet's, with a tree of its own for map
// colliders and kinematic bodies (see Broadphase in PhysicsInternal.h); and
// the balanced trees of compound children (CompoundShape), built the same way.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <new>

#include "engine/physics/PhysicsInternal.h"

namespace bw {

using namespace physics_detail;

namespace {

// Past Bullet's stages: the mark of an object in the still tree.
constexpr int kStillStage = btDbvtBroadphase::STAGECOUNT + 1;

bool stillKind(int group) { return group == kStatic || group == kKinematic; }
bool inStillTree(const btBroadphaseProxy* p) { return static_cast<const btDbvtProxy*>(p)->stage == kStillStage; }

// As Bullet's first update would make the bounds: the contact distance
// around them, and the tree's margin.
btDbvtVolume stillVolume(const btVector3& lo, const btVector3& hi) {
  const btScalar grow = gContactBreakingThreshold + gDbvtMargin;
  return btDbvtVolume::FromMM(lo - btVector3(grow, grow, grow), hi + btVector3(grow, grow, grow));
}

// Hands each overlap of two leaves, or of one proxy and a leaf, to the pair
// cache (which asks the filter).
struct PairFinder : btDbvt::ICollide {
  btDbvtBroadphase* broadphase = nullptr;
  btDbvtProxy* proxy = nullptr;
  void add(btDbvtProxy* a, btDbvtProxy* b) {
    if (a == b) return;
    broadphase->m_paircache->addOverlappingPair(a, b);
    ++broadphase->m_newpairs;
  }
  void Process(const btDbvtNode* a, const btDbvtNode* b) override {
    add(static_cast<btDbvtProxy*>(a->data), static_cast<btDbvtProxy*>(b->data));
  }
  void Process(const btDbvtNode* leaf) override { add(proxy, static_cast<btDbvtProxy*>(leaf->data)); }
};

struct LeafVisitor : btDbvt::ICollide {
  btBroadphaseAabbCallback* aabb = nullptr;
  btBroadphaseRayCallback* ray = nullptr;
  void Process(const btDbvtNode* leaf) override {
    auto* p = static_cast<btDbvtProxy*>(leaf->data);
    if (aabb) aabb->process(p);
    if (ray) ray->process(p);
  }
};

// A node of the still tree, made as btDbvt makes its own.
btDbvtNode* makeNode() { return new (btAlignedAlloc(sizeof(btDbvtNode), 16)) btDbvtNode(); }

// A tree over leaves [lo, hi) by halving; its shape is mended afterwards.
btDbvtNode* halve(std::vector<btDbvtNode*>& leaves, size_t lo, size_t hi) {
  if (hi - lo == 1) return leaves[lo];
  size_t mid = lo + (hi - lo) / 2;
  btDbvtNode* node = makeNode();
  node->childs[0] = halve(leaves, lo, mid);
  node->childs[1] = halve(leaves, mid, hi);
  node->childs[0]->parent = node->childs[1]->parent = node;
  Merge(node->childs[0]->volume, node->childs[1]->volume, node->volume);
  return node;
}

}  // namespace

btBroadphaseProxy* Broadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                           void* userPtr, int group, int mask, btDispatcher* dispatcher) {
  if (!stillKind(group)) {
    auto* proxy = static_cast<btDbvtProxy*>(
        btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, group, mask, dispatcher));
    if (!m_deferedcollide && still_.m_root) {
      PairFinder finder;
      finder.broadphase = this;
      finder.proxy = proxy;
      still_.collideTV(still_.m_root, btDbvtVolume::FromMM(aabbMin, aabbMax), finder);
    }
    return proxy;
  }
  auto* proxy = new (btAlignedAlloc(sizeof(btDbvtProxy), 16)) btDbvtProxy(aabbMin, aabbMax, userPtr, group, mask);
  proxy->stage = kStillStage;
  proxy->m_uniqueId = ++m_gid;
  proxy->leaf = nullptr;
  if (m_deferedcollide) {
    joining_.push_back(proxy);  // joins with the others of its load
    return proxy;
  }
  const btDbvtVolume volume = stillVolume(aabbMin, aabbMax);
  proxy->leaf = still_.insert(volume, proxy);
  PairFinder finder;
  finder.broadphase = this;
  finder.proxy = proxy;
  m_sets[0].collideTV(m_sets[0].m_root, volume, finder);
  m_sets[1].collideTV(m_sets[1].m_root, volume, finder);
  return proxy;
}

void Broadphase::destroyProxy(btBroadphaseProxy* absproxy, btDispatcher* dispatcher) {
  if (!inStillTree(absproxy)) {
    btDbvtBroadphase::destroyProxy(absproxy, dispatcher);
    return;
  }
  auto* proxy = static_cast<btDbvtProxy*>(absproxy);
  if (proxy->leaf)
    still_.remove(proxy->leaf);
  else
    joining_.erase(std::find(joining_.begin(), joining_.end(), proxy));
  m_paircache->removeOverlappingPairsContainingProxy(proxy, dispatcher);
  btAlignedFree(proxy);
  m_needcleanup = true;
}

void Broadphase::setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin, const btVector3& aabbMax,
                         btDispatcher* dispatcher) {
  auto* proxy = static_cast<btDbvtProxy*>(absproxy);
  if (!inStillTree(proxy)) {
    // Bullet's own, and where it looked for new pairs, the still tree too.
    const bool wasFixed = proxy->stage == STAGECOUNT;
    const unsigned updates = m_updates_done;
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
    if ((wasFixed || m_updates_done != updates) && !m_deferedcollide && still_.m_root) {
      PairFinder finder;
      finder.broadphase = this;
      still_.collideTTpersistentStack(still_.m_root, proxy->leaf, finder);
    }
    return;
  }
  const btVector3 delta = aabbMin - proxy->m_aabbMin;
  proxy->m_aabbMin = aabbMin;
  proxy->m_aabbMax = aabbMax;
  if (!proxy->leaf) return;  // joins with its load, at its bounds then
  const btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
  if (proxy->leaf->volume.Contain(box)) return;
  // Moved (a carried prop): as Bullet moves its leaves, a little ahead.
  btVector3 ahead = (aabbMax - aabbMin) * 0.5f * m_prediction;
  for (int k = 0; k < 3; ++k)
    if (delta[k] < 0) ahead[k] = -ahead[k];
  btDbvtVolume moved = box;
  still_.update(proxy->leaf, moved, ahead, gDbvtMargin);
  m_needcleanup = true;
  if (m_deferedcollide) return;
  PairFinder finder;
  finder.broadphase = this;
  m_sets[0].collideTTpersistentStack(m_sets[0].m_root, proxy->leaf, finder);
  m_sets[1].collideTTpersistentStack(m_sets[1].m_root, proxy->leaf, finder);
}

void Broadphase::joinStill() {
  if (joining_.empty()) return;
  std::vector<btDbvtNode*> leaves;
  leaves.reserve(joining_.size());
  for (btDbvtProxy* p : joining_) {
    btDbvtNode* leaf = makeNode();
    leaf->volume = stillVolume(p->m_aabbMin, p->m_aabbMax);
    leaf->data = p;
    leaf->childs[1] = nullptr;
    p->leaf = leaf;
    leaves.push_back(leaf);
  }
  btDbvtNode* joined = halve(leaves, 0, leaves.size());
  if (still_.m_root) {
    btDbvtNode* top = makeNode();
    top->childs[0] = still_.m_root;
    top->childs[1] = joined;
    still_.m_root->parent = joined->parent = top;
    Merge(top->childs[0]->volume, top->childs[1]->volume, top->volume);
    still_.m_root = top;
  } else {
    still_.m_root = joined;
  }
  still_.m_root->parent = nullptr;
  still_.m_leaves += static_cast<int>(leaves.size());
  // One rebuild by position, as the tree of a load would be.
  still_.optimizeTopDown(8);
  PairFinder finder;
  finder.broadphase = this;
  // The moving set meets the whole still tree below; the resting set only
  // what just joined.
  for (btDbvtProxy* p : joining_) {
    finder.proxy = p;
    m_sets[1].collideTV(m_sets[1].m_root, p->leaf->volume, finder);
  }
  joining_.clear();
}

void Broadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
  joinStill();
  // Kept in shape as Bullet keeps its resting set: a hundredth of it a step.
  if (still_.m_leaves > 0) still_.optimizeIncremental(1 + still_.m_leaves / 100);
  if (m_deferedcollide && still_.m_root && m_sets[0].m_root) {
    PairFinder finder;
    finder.broadphase = this;
    m_sets[0].collideTTpersistentStack(m_sets[0].m_root, still_.m_root, finder);
  }
  btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
}

void Broadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
                         const btVector3& aabbMin, const btVector3& aabbMax) {
  joinStill();
  btDbvtBroadphase::rayTest(rayFrom, rayTo, rayCallback, aabbMin, aabbMax);
  if (!still_.m_root) return;
  LeafVisitor visitor;
  visitor.ray = &rayCallback;
  still_.rayTestInternal(still_.m_root, rayFrom, rayTo, rayCallback.m_rayDirectionInverse, rayCallback.m_signs,
                         rayCallback.m_lambda_max, aabbMin, aabbMax, rayStack_, visitor);
}

void Broadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) {
  joinStill();
  btDbvtBroadphase::aabbTest(aabbMin, aabbMax, callback);
  if (!still_.m_root) return;
  LeafVisitor visitor;
  visitor.aabb = &callback;
  still_.collideTV(still_.m_root, btDbvtVolume::FromMM(aabbMin, aabbMax), visitor);
}

void Broadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
  btDbvtBroadphase::getBroadphaseAabb(aabbMin, aabbMax);
  if (!still_.m_root) return;
  const btDbvtVolume& v = still_.m_root->volume;
  if (m_sets[0].empty() && m_sets[1].empty()) {
    aabbMin = v.Mins();
    aabbMax = v.Maxs();
    return;
  }
  aabbMin.setMin(v.Mins());
  aabbMax.setMax(v.Maxs());
}

void CompoundShape::buildChildTree() {
  if (m_dynamicAabbTree || m_children.size() == 0) return;
  m_dynamicAabbTree = new (btAlignedAlloc(sizeof(btDbvt), 16)) btDbvt();
  std::vector<btDbvtNode*> leaves;
  leaves.reserve(m_children.size());
  for (int i = 0; i < m_children.size(); ++i) {
    btCompoundShapeChild& child = m_children[i];
    btVector3 lo, hi;
    child.m_childShape->getAabb(child.m_transform, lo, hi);
    btDbvtNode* leaf = makeNode();
    leaf->volume = btDbvtVolume::FromMM(lo, hi);
    leaf->data = reinterpret_cast<void*>(static_cast<size_t>(i));  // as Bullet marks a child's leaf
    leaf->childs[1] = nullptr;
    child.m_node = leaf;
    leaves.push_back(leaf);
  }
  m_dynamicAabbTree->m_root = halve(leaves, 0, leaves.size());
  m_dynamicAabbTree->m_root->parent = nullptr;
  m_dynamicAabbTree->m_leaves = static_cast<int>(leaves.size());
  m_dynamicAabbTree->optimizeTopDown(8);
}

}  // namespace bw
