// Pairs of bodies that do not collide with each other. The pairs are kept
// by their Rigidbody components, which outlive the Bullet bodies built for
// them (a body is rebuilt when it is re-enabled or its group is welded), so
// before each step the pairs are laid anew on whatever Bullet bodies stand
// for them then: Bullet's per-object list of objects it never collides with,
// which its dispatcher asks before any contact between the two is made.
#include <algorithm>
#include <vector>

#include "engine/log/Log.h"
#include "engine/physics/BulletAccess.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace bw {
namespace {

class IgnoredPairs : public SceneExtension, public PhysicsWorld::StepHook {
 public:
  explicit IgnoredPairs(Scene& scene) : world_(PhysicsWorld::of(scene)) {}
  ~IgnoredPairs() override {
    for (Pair& p : pairs_) lift(p);
    if (hooked_) world_.removeStepHook(*this);
  }

  void set(Rigidbody& a, Rigidbody& b, bool ignore) {
    auto it = find(a, b);
    if (ignore == (it != pairs_.end())) return;
    if (ignore) {
      pairs_.push_back(Pair{Ref<Rigidbody>(&a), Ref<Rigidbody>(&b)});
      if (!hooked_) world_.addStepHook(*this);
      hooked_ = true;
    } else {
      lift(*it);
      pairs_.erase(it);
      if (pairs_.empty() && hooked_) {
        world_.removeStepHook(*this);
        hooked_ = false;
      }
    }
  }
  bool has(const Rigidbody& a, const Rigidbody& b) {
    auto it = find(a, b);
    return it != pairs_.end() && it->a && it->b;
  }

  void beforeSimulation(PhysicsWorld& world, float) override {
    btDiscreteDynamicsWorld& bullet = BulletAccess::world(world);
    for (Pair& p : pairs_) {
      btRigidBody* a = p.a ? BulletAccess::body(*p.a) : nullptr;
      btRigidBody* b = p.b ? BulletAccess::body(*p.b) : nullptr;
      if (a == p.laidA && b == p.laidB) continue;
      lift(p);
      if (!a || !b || a == b) continue;
      a->setIgnoreCollisionCheck(b, true);
      b->setIgnoreCollisionCheck(a, true);
      // Contacts the two already have would be solved once more.
      if (a->getBroadphaseHandle() && b->getBroadphaseHandle())
        bullet.getBroadphase()->getOverlappingPairCache()->removeOverlappingPair(
            a->getBroadphaseHandle(), b->getBroadphaseHandle(), bullet.getDispatcher());
      // One resting on the other falls through it now, not when next woken.
      a->activate(true);
      b->activate(true);
      p.laidA = a;
      p.laidB = b;
    }
    // A body that went takes its pairs with it.
    std::erase_if(pairs_, [](const Pair& p) { return !p.a || !p.b; });
    if (pairs_.empty() && hooked_) {
      // Not from inside the hook list's walk: the world allows removal of
      // the hook being called only after it returns, so the next step does.
      wantsUnhook_ = true;
    }
  }

  void unhookIfIdle() {
    if (wantsUnhook_ && pairs_.empty() && hooked_) {
      world_.removeStepHook(*this);
      hooked_ = false;
    }
    wantsUnhook_ = false;
  }

 private:
  struct Pair {
    Ref<Rigidbody> a, b;
    btRigidBody* laidA = nullptr;  // the Bullet bodies the pair was laid on; only compared
    btRigidBody* laidB = nullptr;
  };

  std::vector<Pair>::iterator find(const Rigidbody& a, const Rigidbody& b) {
    return std::find_if(pairs_.begin(), pairs_.end(), [&](const Pair& p) {
      return (p.a.get() == &a && p.b.get() == &b) || (p.a.get() == &b && p.b.get() == &a);
    });
  }
  // Takes the pair off the Bullet bodies it was laid on. A body rebuilt
  // since is gone; its old address is only looked for in the other's list.
  void lift(Pair& p) {
    btRigidBody* a = p.a ? BulletAccess::body(*p.a) : nullptr;
    btRigidBody* b = p.b ? BulletAccess::body(*p.b) : nullptr;
    if (a && a == p.laidA && p.laidB) a->setIgnoreCollisionCheck(p.laidB, false);
    if (b && b == p.laidB && p.laidA) b->setIgnoreCollisionCheck(p.laidA, false);
    p.laidA = p.laidB = nullptr;
  }

  PhysicsWorld& world_;
  std::vector<Pair> pairs_;
  bool hooked_ = false;
  bool wantsUnhook_ = false;
};

}  // namespace

void Physics::ignoreCollision(Rigidbody& a, Rigidbody& b, bool ignore) {
  if (&a == &b) return;
  if (&a.scene() != &b.scene()) {
    Log::warning("no-collide pair of \"" + a.gameObject().path() + "\" and \"" + b.gameObject().path() +
                 "\" refused: they are in different scenes");
    return;
  }
  auto& pairs = a.scene().extension<IgnoredPairs>();
  pairs.unhookIfIdle();
  pairs.set(a, b, ignore);
}

bool Physics::collisionIgnored(const Rigidbody& a, const Rigidbody& b) {
  if (&a == &b || &a.scene() != &b.scene()) return false;
  return a.scene().extension<IgnoredPairs>().has(a, b);
}

}  // namespace bw
