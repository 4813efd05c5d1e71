// Dynamite countdowns and blasts on a range of weightless bodies.
#include <cmath>

#include "ContraptionsFixture.h"
#include "engine/app/Engine.h"

namespace bw::test {
namespace {

class DynamiteTest : public ContraptionsTest {
 protected:
  Rigidbody* body(GameObject* o) { return o->getComponent<Rigidbody>(); }
};

TEST_F(DynamiteTest, HoldingTheButtonStartsManyCountdownsButTheChargeGoesOffOnce) {
  Ref<GameObject> c(&charge({0, 5, 0}, 3, 0.1f)->gameObject());
  steps(1);
  hold(3, 4);  // four countdowns, 0.02 s apart
  EXPECT_TRUE(c);
  EXPECT_EQ(countNamed("Explosion"), 0);
  steps(2);  // the first ends at 0.1 s
  EXPECT_FALSE(c) << "gone with its blast";
  EXPECT_EQ(countNamed("Explosion"), 1);
  steps(10);
  EXPECT_EQ(countNamed("Explosion"), 1) << "the other countdowns ended with the charge";
}

TEST_F(DynamiteTest, OtherButtonsStartNothingAndAnUnpressedChargeWaits) {
  Ref<GameObject> c(&charge({0, 5, 0}, 3, 0.1f)->gameObject());
  steps(1);
  hold(4, 3);
  steps(30);
  EXPECT_TRUE(c);
  EXPECT_EQ(countNamed("Explosion"), 0);
}

TEST_F(DynamiteTest, APausedGameHoldsTheCountdown) {
  Ref<GameObject> c(&charge({0, 5, 0}, 0.2f, 0.2f)->gameObject());
  c->getComponent<Dynamite>()->butNum = 1;
  steps(1);
  hold(1);
  steps(4);  // 0.1 s of the 0.2
  Time& time = engine_.time();
  time.setTimeScale(0);
  frames(120, 1.0f / 60);  // two seconds of the clock, none of game time
  EXPECT_TRUE(c);
  time.setTimeScale(1);
  steps(3);
  EXPECT_TRUE(c) << "0.16 s of game time";
  steps(3);
  EXPECT_FALSE(c) << "0.22 s";
}

// Two charges on one button: the quicker one throws the other, which still
// goes off after its own delay.
TEST_F(DynamiteTest, AChargeInsideAnothersRadiusIsThrownBeforeItsOwnBlast) {
  Dynamite* first = charge({0, 5, 0}, 7, 0.1f);
  Dynamite* second = charge({2, 5, 0}, 7, 0.5f);
  body(&first->gameObject())->setUseGravity(false);
  body(&second->gameObject())->setUseGravity(false);
  Ref<GameObject> a(&first->gameObject()), b(&second->gameObject());
  ASSERT_LT(2.0f, second->radius);
  steps(1);
  hold(7);
  steps(6);
  EXPECT_FALSE(a);
  ASSERT_TRUE(b);
  EXPECT_GT(body(b.get())->velocity().x, 1.0f) << "thrown away from the first blast";
  EXPECT_FALSE(b->getComponent<Dynamite>()->exploded());
  steps(20);
  EXPECT_FALSE(b) << "and gone with its own";
  EXPECT_EQ(countNamed("Explosion"), 2);
}

// The impulse is the template's force, falling off linearly to nothing at
// its radius, pointing from the charge to each body; a weld group is thrown
// only through the colliders on its root.
TEST_F(DynamiteTest, TheBlastThrowsBodiesOnTheirOwnCollidersWithTheTemplatesForce) {
  const Dynamite& tmpl = *engine_.templates().find("Dynamite")->getComponent<Dynamite>();
  ASSERT_GT(tmpl.force, 0);
  ASSERT_GT(tmpl.radius, 3);
  // Placed the way a save rebuilds it: only its button and delay are set.
  Dynamite* c = charge({0, 5, 0}, 2, 0.05f);
  body(&c->gameObject())->setUseGravity(false);
  EXPECT_EQ(c->force, tmpl.force);
  EXPECT_EQ(c->radius, tmpl.radius);
  GameObject* near = box("Near", {2, 5, 0}, 40);
  GameObject* above = box("Above", {0, 6.5f, 0}, 10);
  GameObject* far = box("Far", {0, 5, tmpl.radius + 2}, 10);
  // A group whose root stands outside the radius and one member inside it.
  GameObject* root = box("Root", {-tmpl.radius - 2.5f, 5, 0}, 10);
  GameObject* member = scene().createObject("Member", root);
  member->setTag("WeldObject");
  member->transform().setPosition({-1.5f, 5, 0});
  member->addComponent<BoxCollider>(Vec3{1, 1, 1});
  steps(1);
  const Vec3 centre = c->transform().position();
  // From the charge to each body's centre, before the blast.
  auto expected = [&](GameObject* o, float mass) {
    float d = (o->transform().position() - centre).length();
    return tmpl.force * (1 - d / tmpl.radius) / mass;
  };
  const float nearSpeed = expected(near, 40), aboveSpeed = expected(above, 10);
  hold(2);
  steps(4);
  ASSERT_FALSE(scene().find("Dynamite"));

  EXPECT_NEAR(body(near)->velocity().x, nearSpeed, 1e-3f * nearSpeed);
  EXPECT_NEAR(body(near)->velocity().y, 0, 1e-4f) << "no upward bias";
  EXPECT_NEAR(body(above)->velocity().y, aboveSpeed, 1e-3f * aboveSpeed);
  EXPECT_EQ(body(far)->velocity().length(), 0.0f) << "outside the radius";
  EXPECT_EQ(body(root)->velocity().length(), 0.0f) << "members' colliders carry no body of their own";
}

// A body made of several boxes on its own object (a chair, a pickup's
// cabin and wheels) is one body to the blast: it gets one impulse, as a
// block of the same mass at the same distance does.
TEST_F(DynamiteTest, ABodyOfManyCollidersIsThrownOnceLikeABlock) {
  Dynamite* c = charge({0, 5, 0}, 2, 0.05f);
  body(&c->gameObject())->setUseGravity(false);
  struct Case {
    const char* name;
    int colliders;
    Vec3 position;
  };
  const Case cases[] = {{"Block", 1, {2.5f, 5, 0}}, {"Chair", 2, {-2.5f, 5, 0}}, {"Pickup", 5, {0, 5, 2.5f}}};
  std::vector<GameObject*> bodies;
  for (const Case& k : cases) {
    GameObject* o = box(k.name, k.position, 20);
    for (int i = 1; i < k.colliders; ++i) o->addComponent<BoxCollider>(Vec3{0.5f, 0.5f, 0.5f});
    bodies.push_back(o);
  }
  steps(1);
  hold(2);
  steps(4);
  ASSERT_FALSE(scene().find("Dynamite"));
  const float block = body(bodies[0])->velocity().length();
  ASSERT_GT(block, 0.1f);
  for (size_t i = 1; i < bodies.size(); ++i)
    EXPECT_NEAR(body(bodies[i])->velocity().length(), block, 1e-3f * block) << cases[i].name;
}

TEST_F(DynamiteTest, ADestroyedOrDisabledChargeHearsNothingAndNeverGoesOff) {
  const size_t before = hub_->PressButton.listenerCount();
  Dynamite* c = charge({0, 5, 0}, 1, 0.05f);
  steps(1);
  EXPECT_EQ(hub_->PressButton.listenerCount(), before + 1);
  hold(1);  // a countdown is running
  scene().destroy(&c->gameObject());  // deleted by the tool gun
  steps(10);
  EXPECT_EQ(countNamed("Explosion"), 0);
  EXPECT_EQ(hub_->PressButton.listenerCount(), before);
}

}  // namespace
}  // namespace bw::test
