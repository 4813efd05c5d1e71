// Numbers that are not finite are refused the same way everywhere in physics:
// the old value kept and one log line naming who refused what.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "PhysicsFixture.h"
#include "engine/log/Log.h"
#include "engine/log/Refusal.h"
#include "engine/physics/CylinderCollider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/MeshCollider.h"

namespace bw::physics_test {
namespace {

// Checks how NaN and infinity are refused at three levels: the value check itself, the wording of
// the log line, and the setters of colliders, a body and a joint. Each test walks a table and
// opens a new LogCapture for every row, so lines logged by one row are not counted in the next.
// The last two tests compare whole lines, so a change of wording or punctuation in the engine has
// to be made here as well.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The helper returns true when it refuses, so a caller can use it as a guard. It takes one or more
// values of mixed type, and a single bad component is enough: {1, NaN, 3} is refused as a whole.
TEST(NonFiniteRefusal, FloatsVectorsAndRotationsAreCheckedTogether) {
  struct Case {
    std::string what;
    bool refused;
    std::function<bool()> check;
  };
  const std::vector<Case> cases = {
      {"finite float", false, [] { return refuseNonFinite("Test", "value", 1.5f); }},
      {"NaN float", true, [] { return refuseNonFinite("Test", "value", kNaN); }},
      {"infinite float", true, [] { return refuseNonFinite("Test", "value", -kInf); }},
      {"finite vector", false, [] { return refuseNonFinite("Test", "value", Vec3{1, -2, 3}); }},
      {"vector with one NaN", true, [] { return refuseNonFinite("Test", "value", Vec3{1, kNaN, 3}); }},
      {"finite rotation", false, [] { return refuseNonFinite("Test", "value", Quat::identity()); }},
      {"infinite rotation", true, [] { return refuseNonFinite("Test", "value", Quat{kInf, 0, 0, 1}); }},
      {"several, all finite", false, [] { return refuseNonFinite("Test", "value", 1.0f, Vec3{}, Quat::identity()); }},
      {"several, the last bad", true, [] { return refuseNonFinite("Test", "value", 1.0f, Vec3{}, kNaN); }},
  };
  for (const Case& c : cases) {
    LogCapture log;
    EXPECT_EQ(c.check(), c.refused) << c.what;
    // Several values in one call still give one line at most, and a call that passes logs nothing.
    EXPECT_EQ(log.count("Test: non-finite value refused"), c.refused ? 1 : 0) << c.what;
  }
}

TEST(NonFiniteRefusal, TheLineNamesWhoRefusedWhat) {
  struct Case {
    std::string subject, what, kept, line;
  };
  // An empty subject drops the colon as well as the name, and an empty third part drops the
  // semicolon.
  const std::vector<Case> cases = {
      {refusalSubject("Rigidbody", "Crate"), "velocity", "", "Rigidbody on \"Crate\": non-finite velocity refused"},
      {"", "gravity", "", "non-finite gravity refused"},
      {refusalSubject("MeshCollider", "Rock"), "point", "mesh kept",
       "MeshCollider on \"Rock\": non-finite point refused; mesh kept"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    logNonFinite(c.subject, c.what, c.kept);
    // Asserted rather than expected, because the next line reads element 0 and an empty log has
    // none.
    ASSERT_EQ(log.texts().size(), 1u) << c.line;
    EXPECT_EQ(log.texts()[0], c.line);
  }
}

using NonFiniteSetters = PhysicsTest;

TEST_F(NonFiniteSetters, EachSetterKeepsItsValueAndLogsOneLine) {
  GameObject* o = object("Thing", {0, 2, 0});
  auto* box = o->addComponent<BoxCollider>(Vec3{1, 2, 3});
  auto* rb = o->addComponent<Rigidbody>(dynamic(4));
  GameObject* c = object("Can", {5, 0, 0});
  auto* can = c->addComponent<CylinderCollider>();
  auto* mesh = object("Rock", {9, 0, 0})->addComponent<MeshCollider>();
  // Four points, while the refused call below passes two. A count that is still 4 shows the list
  // was neither replaced nor cut short at the bad point.
  mesh->setPoints({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  auto* joint = o->addComponent<FixedJoint>();
  struct Case {
    std::string line;  // the whole log line expected
    std::function<void()> set;
    std::function<bool()> kept;
  };
  const std::vector<Case> cases = {
      {"BoxCollider on \"Thing\": non-finite size refused", [&] { box->setSize({kNaN, 1, 1}); },
       [&] { return box->size() == Vec3{1, 2, 3}; }},
      {"collider on \"Thing\": non-finite center refused", [&] { box->setCenter({0, kInf, 0}); },
       [&] { return box->center() == Vec3{}; }},
      {"CylinderCollider on \"Can\": non-finite radius refused", [&] { can->setRadius(kNaN); },
       [&] { return std::isfinite(can->radius()); }},
      {"MeshCollider on \"Rock\": non-finite point refused; mesh kept",
       [&] { mesh->setPoints({{0, 0, 0}, {kNaN, 0, 0}}); }, [&] { return mesh->points().size() == 4; }},
      {"Rigidbody on \"Thing\": non-finite velocity refused", [&] { rb->setVelocity({kInf, 0, 0}); },
       [&] { return rb->velocity().isFinite(); }},
      {"Rigidbody on \"Thing\": non-finite mass refused", [&] { rb->setMass(kNaN); }, [&] { return rb->mass() == 4; }},
      {"joint on \"Thing\": non-finite anchor refused", [&] { joint->setAnchor({kNaN, 0, 0}); },
       [&] { return joint->anchor() == Vec3{}; }},
  };
  for (const Case& k : cases) {
    // Opened after the objects are built, so only what the setter logs is counted.
    LogCapture log;
    k.set();
    EXPECT_TRUE(k.kept()) << k.line;
    ASSERT_EQ(log.texts().size(), 1u) << k.line;
    EXPECT_EQ(log.texts()[0], k.line);
  }
}

}  // namespace
}  // namespace bw::physics_test
