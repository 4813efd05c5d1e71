/*
 * Casts rays and sphere overlaps at small hand-placed scenes and compares the hits with distances
 * that can be worked out from box sizes. Many of the queries run straight after the objects are
 * made or changed, with no frame in between, so they also rely on the physics world being up to
 * date when it is asked. Frames are run where bodies must move or settle, or before the next shape
 * takes the place of a destroyed one.
 */
#include "PhysicsFixture.h"
#include "engine/physics/CylinderCollider.h"
#include "engine/physics/MeshCollider.h"

namespace bw::physics_test {

TEST_F(PhysicsTest, RayReportsTheNearestHitWithPointNormalAndDistance) {
  box("Far", {0, 0, 10});
  GameObject* close = box("Near", {0, 0, 5});
  // The direction has length 2 but the distance is still expected in metres. The near box is
  // centred at z = 5 and 1 m deep, so its face is at 4.5; a distance counted in direction lengths
  // would be 2.25.
  auto hit = Physics::raycast(scene(), {0, 0, 0}, {0, 0, 2});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject, close);
  EXPECT_EQ(hit->rigidbody, nullptr);
  EXPECT_NEAR(hit->distance, 4.5f, 1e-4f);
  EXPECT_TRUE(near(hit->point, {0, 0, 4.5f}, 1e-4f));
  EXPECT_TRUE(near(hit->normal, {0, 0, -1}, 1e-4f));
  // The limit of 4 m ends short of the face at 4.5 m. A direction of zero length, on the next
  // line, gives no hit.
  EXPECT_FALSE(Physics::raycast(scene(), {0, 0, 0}, {0, 0, 1}, 4.0f));
  EXPECT_FALSE(Physics::raycast(scene(), {0, 0, 0}, {0, 0, 0}));
  auto all = Physics::raycastAll(scene(), {0, 0, 0}, {0, 0, 1});
  ASSERT_EQ(all.size(), 2u);
  // The far box was made first, so this order is by distance and not by creation.
  EXPECT_EQ(all[0].gameObject, close);
  EXPECT_NEAR(all[1].distance, 9.5f, 1e-4f);
}

TEST_F(PhysicsTest, RayDoesNotHitWhatItStartsInside) {
  struct Case {
    const char* name;
    void (*add)(GameObject&);
  };
  const Case shapes[] = {
      {"box", [](GameObject& o) { o.addComponent<BoxCollider>(Vec3{2, 2, 2}); }},
      {"sphere", [](GameObject& o) { o.addComponent<SphereCollider>(1.0f); }},
      {"capsule", [](GameObject& o) { o.addComponent<CapsuleCollider>(0.8f, 3.0f, 2); }},
      {"cylinder", [](GameObject& o) { o.addComponent<CylinderCollider>(0.8f, 3.0f, 0); }},
      {"hull", [](GameObject& o) {
         auto* m = o.addComponent<MeshCollider>();
         m->setConvex(true);
         m->setMesh("sphere");
         o.transform().setLocalScale({2, 2, 2});
       }},
  };
  // The wall stands behind the shapes, so a ray that starts inside one must pass out through it
  // and still find something. That tells a skipped shape from a ray that hits nothing at all.
  GameObject* wall = box("Wall", {0, 0, 5}, {4, 4, 1});
  for (const Case& c : shapes) {
    SCOPED_TRACE(c.name);
    GameObject* shell = object(c.name, {0, 0, 0});
    c.add(*shell);
    auto hit = Physics::raycast(scene(), {0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject, wall);
    // From outside it is hit.
    hit = Physics::raycast(scene(), {0, 0, -5}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject, shell);
    // The next shape is placed at the same spot. If this one stayed, the ray from outside could
    // report it instead.
    scene().destroy(shell);
    frames(1);
  }
}

TEST_F(PhysicsTest, LayerMasksTriggersAndTheUiLayer) {
  // The four boxes stand in a row along the ray at z = 2, 4, 6 and 8, so each expected hit is the
  // first one that the mask and the trigger setting let through. With the default mask and
  // triggers ignored, the zone, the glass and the panel are passed over and the crate at 8 is hit.
  GameObject* trigger = box("Zone", {0, 0, 2});
  trigger->getComponent<BoxCollider>()->setTrigger(true);
  GameObject* ignored = box("Glass", {0, 0, 4});
  ignored->setLayer(Layers::kIgnoreRaycast);
  GameObject* panel = box("Panel", {0, 0, 6});
  panel->setLayer(Layers::kUI);
  GameObject* crate = box("Crate", {0, 0, 8});
  crate->setLayer(Layers::kObject);

  struct Case {
    const char* name;
    uint32_t mask;
    QueryTriggers triggers;
    GameObject* expected;
  };
  const Case cases[] = {
      {"default", Layers::kDefaultRaycastMask, QueryTriggers::Collide, trigger},
      {"no triggers", Layers::kDefaultRaycastMask, QueryTriggers::Ignore, crate},
      {"every layer", Layers::kAll, QueryTriggers::Ignore, ignored},
      {"objects only", Layers::mask(Layers::kObject), QueryTriggers::Collide, crate},
      {"ui only", Layers::mask(Layers::kUI), QueryTriggers::Collide, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto hit = Physics::raycast(scene(), {0, 0, 0}, {0, 0, 1}, Physics::kInfinity, c.mask, c.triggers);
    // Null stands for no hit. The panel is on the ray and its layer is the one asked for, yet it
    // must not be found.
    if (!c.expected) {
      EXPECT_FALSE(hit);
      continue;
    }
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject, c.expected);
  }
  for (const RaycastHit& h : Physics::raycastAll(scene(), {0, 0, 0}, {0, 0, 1}, 100, Layers::kAll))
    EXPECT_NE(h.gameObject, panel);
}

TEST_F(PhysicsTest, SphereOverlapGoesByShapeNotByCentre) {
  GameObject* floor = box("Floor", {0, -0.5f, 0}, {10, 1, 10});
  GameObject* crate = box("Crate", {4, 2, 4}, {1, 1, 1}, floating());
  box("Far", {20, 0, 0});
  GameObject* zone = box("Zone", {4, 0.5f, 3});
  // The zone reaches from z = 2.5 to 3.5, and the sphere at z = 4 with radius 0.5 just touches
  // that face, so this test counts touching as overlap. The crate's underside at y = 1.5 is clear
  // of the sphere's top at 0.7.
  zone->getComponent<BoxCollider>()->setTrigger(true);
  // The floor's centre is 5.7 m away; its top face 0.2 m.
  auto found = Physics::overlapSphere(scene(), {4, 0.2f, 4}, 0.5f);
  EXPECT_EQ(found.size(), 2u);
  // Looked up by search, so the order of the results is left open.
  EXPECT_NE(std::find(found.begin(), found.end(), floor->getComponent<BoxCollider>()), found.end());
  EXPECT_NE(std::find(found.begin(), found.end(), zone->getComponent<BoxCollider>()), found.end());
  found = Physics::overlapSphere(scene(), {4, 0.2f, 4}, 0.5f, Layers::kAll, QueryTriggers::Ignore);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], floor->getComponent<BoxCollider>());
  // A sphere well inside a body's box still overlaps it.
  found = Physics::overlapSphere(scene(), {4, 2, 4}, 0.1f);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], crate->getComponent<BoxCollider>());
  // The sphere's lowest point is y = 4 and the crate's top is 2.5. The crate has had no frame to
  // move in.
  EXPECT_TRUE(Physics::overlapSphere(scene(), {4, 5, 4}, 1.0f).empty());
}

TEST_F(PhysicsTest, TriangleMeshMapGeometryIsHitFromItsFrontOnly) {
  GameObject* terrain = object("Terrain", {0, 0, 0});
  auto* mesh = terrain->addComponent<MeshCollider>();
  mesh->setMesh("plane");
  terrain->transform().setLocalScale({20, 1, 20});
  auto hit = Physics::raycast(scene(), {1, 5, 1}, {0, -1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, mesh);
  EXPECT_NEAR(hit->distance, 5.0f, 1e-4f);
  EXPECT_TRUE(near(hit->normal, {0, 1, 0}, 1e-4f));
  // The same spot from below: the ray meets the back of the triangles and goes through.
  EXPECT_FALSE(Physics::raycast(scene(), {1, -5, 1}, {0, 1, 0}));
  // Bodies land on it.
  GameObject* crate = box("Crate", {1, 3, 1}, {1, 1, 1}, dynamic());
  // 3 s, while the 2.5 m drop takes about 0.7 s, so the crate has time to settle with its centre
  // half a metre up.
  frames(150);
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.03f);
}

TEST_F(PhysicsTest, ColliderBoundsFollowPoseAndScale) {
  GameObject* o = object("Crate", {1, 2, 3});
  auto* col = o->addComponent<BoxCollider>(Vec3{2, 1, 1}, Vec3{0, 0.5f, 0});
  // The scale applies to the offset as well as the size: the centre is at y = 2 + 0.5 * 2 = 3 and
  // the height is 1 * 2 = 2. The quarter turn below then swaps the x and z sizes, 2 and 1.
  o->transform().setLocalScale({1, 2, 1});
  Bounds b = col->bounds();
  EXPECT_TRUE(near(b.center(), {1, 3, 3}, 1e-5f));
  EXPECT_TRUE(near(b.size(), {2, 2, 1}, 1e-5f));
  o->transform().setEulerAngles({0, 90, 0});
  b = col->bounds();
  EXPECT_TRUE(near(b.size(), {1, 2, 2}, 1e-4f));
}

}  // namespace bw::physics_test

namespace bw::physics_test {

// The gravity gun's building mode: a body carried under an anchor as a
// kinematic child, pushed half into the ground, dropped back to the root and
// made dynamic, comes back up onto the ground and is found by rays as itself.
TEST_F(PhysicsTest, BodyCarriedUnderAnAnchorAndDroppedIsHitAsItself) {
  box("Ground", {0, -2.5f, 0}, {100, 5, 100});  // as thick as the maps' ground
  RigidbodyDesc d;
  d.mass = 50;
  GameObject* block = box("Block", {0, 0.5f, 3}, {1, 1, 1}, d);
  GameObject* anchor = object("Anchor", {0, 1.5f, 3});
  frames(30);
  auto* body = block->getComponent<Rigidbody>();
  // Made kinematic before it gets a parent, so that gravity and contacts do not move it while the
  // anchor carries it. It is freed in the reverse order, first from the parent and then to
  // dynamic.
  body->setKinematic(true);
  block->transform().setParent(anchor, true);
  for (int i = 0; i < 30; ++i) {
    // By the last step the anchor is at y = 1.5 - 0.08 * 29 = -0.82 and z = 5.9.
    anchor->transform().setPosition({0, 1.5f - 0.08f * i, 3.0f + 0.1f * i});  // down into the ground
    frames(1);
  }
  block->transform().setParent(nullptr, true);
  body->setKinematic(false);
  frames(60);
  Vec3 at = block->transform().position();
  EXPECT_NEAR(at.y, 0.5f, 0.05f) << "back on the ground";
  Vec3 eye{0, 1.6f, 0};
  // Aimed at where the block really came to rest, so a miss means that its collider is not where
  // its transform says.
  auto hit = Physics::raycast(scene(), eye, (at - eye).normalized(), 80.0f, Layers::kDefaultRaycastMask);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, block->getComponent<BoxCollider>()) << "hit " << hit->collider->gameObject().name();
  EXPECT_EQ(hit->gameObject, block);
}

}  // namespace bw::physics_test
