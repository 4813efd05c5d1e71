// Bodies built while insertions are held (as a load builds them) wait to join
// the broadphase until the hold ends; whatever needs the world whole before
// that lets them in, and a body that goes while it waits never joins.
#include <map>
#include <set>
#include <utility>

#include "PhysicsFixture.h"
#include "engine/physics/PhysicsInternal.h"

namespace bw::physics_test {
namespace {

class InsertionHold : public PhysicsTest {
 protected:
  int objectsInBullet() { return world().impl().world.getNumCollisionObjects(); }
  Rigidbody* body(const std::string& name, const Vec3& at) {
    return box(name, at, {1, 1, 1}, dynamic(2))->getComponent<Rigidbody>();
  }
  // The broadphase's pairs by object name, each written smaller name first.
  std::set<std::pair<std::string, std::string>> pairs() {
    PhysicsWorld::Impl& w = world().impl();
    std::map<const btCollisionObject*, std::string> names;
    for (physics_detail::Body* b : w.bodies)
      if (b->rigid) names[b->rigid.get()] = b->rb->gameObject().name();
    for (physics_detail::ColliderSlot* s : w.standalones)
      if (s->object) names[s->object.get()] = s->collider->gameObject().name();
    std::set<std::pair<std::string, std::string>> out;
    btBroadphasePairArray& all = w.broadphase.getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < all.size(); ++i) {
      std::string a = names[static_cast<const btCollisionObject*>(all[i].m_pProxy0->m_clientObject)];
      std::string b = names[static_cast<const btCollisionObject*>(all[i].m_pProxy1->m_clientObject)];
      out.insert(a < b ? std::pair{a, b} : std::pair{b, a});
    }
    return out;
  }
};

// Each body built in the hold has a twin built outside it, far away: after
// the hold they move alike.
TEST_F(InsertionHold, BodiesJoinWhenTheHoldEndsAndSimulateFromWhereTheyWereBuilt) {
  ground();
  frames(1);
  const Vec3 twin{0, 0, 20};
  auto thrownAt = [&](const Vec3& at) {
    Rigidbody* r = body("Thrown", at + Vec3{0, 0.5f, 0});
    r->setVelocity({2, 0, 0});  // builds it
    return r;
  };
  auto droppedAt = [&](const Vec3& at) {
    Rigidbody* r = body("Dropped", at + Vec3{5, 3, 0});
    r->setVelocity({0, 0, 0});
    return r;
  };
  Rigidbody* thrownTwin = thrownAt(twin);
  Rigidbody* droppedTwin = droppedAt(twin);
  const int before = objectsInBullet();
  Rigidbody *thrown = nullptr, *dropped = nullptr, *gone = nullptr;
  {
    PhysicsWorld::InsertionHold outer(world());
    {
      PhysicsWorld::InsertionHold inner(world());
      thrown = thrownAt({});
      dropped = droppedAt({});
      gone = body("Gone", {-5, 3, 0});
      gone->setVelocity({0, 0, 0});
    }
    // Only the last hold lets them in.
    EXPECT_EQ(objectsInBullet(), before);
    // A collider added to a waiting body rebuilds it; it still joins once.
    box("Fin", {0, 1.0f, 0}, {0.2f, 0.2f, 0.2f}, std::nullopt, &thrown->gameObject());
    box("Fin", twin + Vec3{0, 1.0f, 0}, {0.2f, 0.2f, 0.2f}, std::nullopt, &thrownTwin->gameObject());
    thrown->setVelocity({2, 0, 0});
    thrownTwin->setVelocity({2, 0, 0});
    gone->setEnabled(false);
    EXPECT_EQ(objectsInBullet(), before);
  }
  EXPECT_EQ(objectsInBullet(), before + 2);
  frames(50);
  EXPECT_GT(thrown->gameObject().transform().position().x, 0.3f);
  EXPECT_TRUE(near(thrown->gameObject().transform().position(),
                   thrownTwin->gameObject().transform().position() - twin, 1e-3f));
  EXPECT_NEAR(dropped->gameObject().transform().position().y, 0.5f, 0.05f);  // landed on the ground
  EXPECT_TRUE(near(dropped->gameObject().transform().position(),
                   droppedTwin->gameObject().transform().position() - twin, 1e-3f));
  EXPECT_TRUE(near(gone->gameObject().transform().position(), {-5, 3, 0}, 1e-4f));
}

// A pile built in a hold has the very pairs of the same pile built body by
// body, the ground's among them, and none with the other pile.
TEST_F(InsertionHold, BodiesThatJoinTogetherPairUpAsBodiesJoiningOneByOne) {
  ground();
  frames(1);
  auto pile = [&](const std::string& prefix, float x) {
    for (int i = 0; i < 40; ++i) {
      const Vec3 at{x + 0.9f * float(i % 4), 0.5f + 0.95f * float(i / 16), 0.9f * float(i / 4 % 4)};
      Rigidbody* r = body(prefix + std::to_string(i), at);
      r->gameObject().transform().setRotation(Quat::euler(0, float(i * 37 % 90), 0));
      r->setVelocity({0, 0, 0});
    }
  };
  pile("B", 30);  // body by body
  {
    PhysicsWorld::InsertionHold hold(world());
    pile("A", 0);
  }
  std::set<std::pair<std::string, std::string>> fromHold, fromSingles;
  for (const auto& [a, b] : pairs()) {
    ASSERT_FALSE(a[0] == 'A' && b[0] == 'B') << a << " " << b;
    (a[0] == 'A' ? fromHold : fromSingles).insert({a.substr(1), b == "Ground" ? b : b.substr(1)});
  }
  EXPECT_GT(fromSingles.size(), 60u);
  EXPECT_EQ(fromHold, fromSingles);
}

TEST_F(InsertionHold, AQueryOrAStepWithinAHoldSeesTheWaitingBodies) {
  ground();
  frames(1);
  PhysicsWorld::InsertionHold hold(world());
  Rigidbody* a = body("A", {0, 0.5f, 0});
  a->setVelocity({0, 0, 0});
  std::optional<RaycastHit> hit = world().raycast({0, 5, 0}, Vec3::down(), 10, Layers::kAll, QueryTriggers::Ignore);
  ASSERT_TRUE(hit);
  EXPECT_EQ(&hit->collider->gameObject(), &a->gameObject());

  Rigidbody* b = body("B", {3, 2, 0});
  b->setVelocity({0, 0, 0});
  frames(50);
  EXPECT_NEAR(b->gameObject().transform().position().y, 0.5f, 0.05f);
}

}  // namespace
}  // namespace bw::physics_test
