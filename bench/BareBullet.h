#pragma once
// What the benchmarks' bare Bullet references share: a world that bounds
// contact depth as our physics world does, and the count of bodies whose
// poses ended apart on the two sides.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <unordered_map>

#include "engine/physics/PhysicsInternal.h"

namespace bench {

// Bullet's world with the bound on contact depth our world keeps, written as
// a program of its own would: before the solver, a contact between two moving
// bodies deeper than the bound counts as that deep, and the two bodies' sleep
// clocks start again while such a contact is new or parting. A game that
// drops bodies into each other needs the bound; a reference without it would
// hurl such bodies apart and simulate a different course from ours.
struct DepthBoundWorld : btDiscreteDynamicsWorld {
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  std::unordered_map<const btPersistentManifold*, float> deepNow, deepLast;
  int deepContacts = 0;  // contacts held at the bound in the last step

  void solveConstraints(btContactSolverInfo& info) override {
    using bw::physics_detail::kMaxPenetration;
    deepNow.clear();
    deepContacts = 0;
    btDispatcher* d = getDispatcher();
    for (int i = 0; i < d->getNumManifolds(); ++i) {
      btPersistentManifold* m = d->getManifoldByIndexInternal(i);
      if (m->getBody0()->isStaticOrKinematicObject() || m->getBody1()->isStaticOrKinematicObject()) continue;
      float deepest = 0;
      for (int k = 0; k < m->getNumContacts(); ++k) {
        btManifoldPoint& pt = m->getContactPoint(k);
        if (pt.m_distance1 < -kMaxPenetration) {
          deepest = std::min(deepest, pt.m_distance1);
          pt.m_distance1 = -kMaxPenetration;
          ++deepContacts;
        }
      }
      if (deepest == 0) continue;
      deepNow[m] = deepest;
      auto before = deepLast.find(m);
      if (before == deepLast.end() || deepest > before->second + bw::physics_detail::kPartingProgress) {
        m->getBody0()->activate();
        m->getBody1()->activate();
      }
    }
    std::swap(deepNow, deepLast);
    btDiscreteDynamicsWorld::solveConstraints(info);
  }
};

// How many bodies stand elsewhere on the two sides (to the bit), and the
// greatest distance between the two poses of one, metres.
struct Divergence {
  int bodies = 0;
  float furthest = 0;
  void compare(const btTransform& ours, const btTransform& bare) {
    if (ours.getOrigin() == bare.getOrigin() && ours.getBasis() == bare.getBasis()) return;
    ++bodies;
    furthest = std::max(furthest, ours.getOrigin().distance(bare.getOrigin()));
  }
};

}  // namespace bench
