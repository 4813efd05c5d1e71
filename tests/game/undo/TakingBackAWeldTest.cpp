// Taking back a weld on the tools' range: the first pick's fresh body is
// the body its template gives it, and a group the gravity gun carries is
// let go before it is split.
#include <nlohmann/json.hpp>

#include "objects/ObjectModel.h"
#include "game/tools/ToolsFixture.h"

namespace bw::test {
namespace {

class TakingBackAWeldTest : public ToolsFixture {
 protected:
  // A ball-like template whose body is not the engine's default body.
  void addBallTemplate() {
    ASSERT_TRUE(engine_.templates().loadJson(nlohmann::json::parse(R"({"name": "Ball", "tag": "WeldObject",
      "layer": "Object", "components": [
        {"type": "Rigidbody", "fields": {"mass": 5, "drag": 0.3, "angular_drag": 0.7, "rolling_friction": 0.12,
                                         "interpolation": true}},
        {"type": "SphereCollider", "fields": {"radius": 0.5}}]})"),
                                             "ball.json"));
  }
  GameObject* ball(const Vec3& position) {
    GameObject* b = scene().instantiate(*engine_.templates().find("Ball"), position, Quat::identity());
    b->setName("Ball");
    return b;
  }
};

TEST_F(TakingBackAWeldTest, TheFreshBodyIsTheTemplatesBodyNotTheEnginesDefault) {
  addBallTemplate();
  GameObject* a = ball({0, 0.5f, 5});
  GameObject* crate = box("Crate", {3, 0.5f, 5});  // no template of that name
  GameObject* b = box("B", {1.2f, 0.5f, 5});
  frames(2);
  ASSERT_TRUE(WeldObjects(a, b, back_manager_));
  ASSERT_TRUE(WeldObjects(crate, b, back_manager_));
  frames(2);
  back_manager_->Back();  // the crate comes out
  back_manager_->Back();  // then the ball
  frames(1);

  const RigidbodySettings defaults;
  struct Case {
    GameObject* pick;
    float mass, drag, angularDrag, rollingFriction;
    bool interpolation;
  };
  const Case cases[] = {{a, 5, 0.3f, 0.7f, 0.12f, true},
                        {crate, 10, defaults.drag, defaults.angularDrag, defaults.rollingFriction, false}};
  for (const Case& c : cases) {
    Rigidbody* body = bodyOf(c.pick);
    ASSERT_NE(body, nullptr) << c.pick->name();
    EXPECT_EQ(c.pick->transform().parent(), nullptr) << c.pick->name();
    EXPECT_FLOAT_EQ(body->mass(), c.mass) << c.pick->name() << ": the mass recorded at the weld";
    EXPECT_FLOAT_EQ(body->drag(), c.drag) << c.pick->name();
    EXPECT_FLOAT_EQ(body->angularDrag(), c.angularDrag) << c.pick->name();
    EXPECT_FLOAT_EQ(body->rollingFriction(), c.rollingFriction) << c.pick->name();
    EXPECT_EQ(body->interpolation(), c.interpolation) << c.pick->name();
    EXPECT_FALSE(body->isKinematic()) << c.pick->name();
    EXPECT_TRUE(body->useGravity()) << c.pick->name();
  }
}

// Weld A into B, carry the group 3 m up, take the weld back: the gun lets
// go first, so both fall instead of B hanging where it was held.
TEST_F(TakingBackAWeldTest, AGroupBeingCarriedIsDroppedBeforeItsWeldIsTakenBack) {
  for (GraviPushka::Mode mode : {GraviPushka::Mode::Bulding, GraviPushka::Mode::Gravity}) {
    SCOPED_TRACE(mode == GraviPushka::Mode::Bulding ? "building mode" : "gravity mode");
    GameObject* a = box("A", {0, 0.5f, 5});
    GameObject* b = box("B", {0, 0.5f, 6.2f});
    camera_->transform().setLocalPosition({0, 0.5f, 0});
    frames(2);
    ASSERT_TRUE(WeldObjects(a, b, back_manager_));
    frames(2);
    gravi_->mode = mode;
    gravi_->GetObject();
    ASSERT_FALSE(gravi_->nullObject());
    ASSERT_EQ(&gravi_->curObject->gameObject(), b);
    camera_->transform().setLocalPosition({0, 3.5f, 0});
    frames(90);
    const float held = b->transform().position().y;
    ASSERT_GT(held, 2.5f) << "carried up";

    back_manager_->Back();
    frames(1);
    EXPECT_TRUE(gravi_->nullObject()) << "the gun let go";
    EXPECT_EQ(b->transform().parent(), nullptr);
    ASSERT_NE(bodyOf(b), nullptr);
    EXPECT_FALSE(bodyOf(b)->isKinematic());
    EXPECT_TRUE(bodyOf(b)->useGravity());
    frames(60);
    EXPECT_LT(b->transform().position().y, 1.0f) << "B fell from " << held;
    EXPECT_LT(a->transform().position().y, 1.0f) << "A fell";
    scene().destroy(a);
    scene().destroy(b);
    frames(1);
  }
}

}  // namespace
}  // namespace bw::test
