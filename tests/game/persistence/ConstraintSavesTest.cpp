// Constraints in a save file: each between two roots (or a root and the
// world) written after the roots, and rebuilt by a load with the same ends,
// points, axis, length and settings, its joint made again; a file written
// before constraints loads as before, and a constraint naming an element
// the load did not build is skipped with a log line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string_view>

#include <pugixml.hpp>

#include "game/persistence/SavesFixture.h"
#include "mechanisms/Constraint.h"
#include "persistence/SaveAndLoad.h"
#include "persistence/SaveFormat.h"

namespace bw::test {
namespace {

namespace fs = std::filesystem;

class ConstraintSaves : public SavesTest {
 protected:
  ConstraintSaves() : SavesTest("brasswick-constraint-saves") {
    saves_->thumbnail = false;
  }
  // The document is parsed back from the file, so the tests see what reached the disk. The check
  // is an EXPECT because ASSERT cannot be used in a function that returns a value; if reading
  // fails, the caller gets an empty document.
  pugi::xml_document saved(const std::string& name) {
    saves_->Save(name);
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file((dir_ / "Assets/SavePc" / (name + ".xml")).c_str()));
    return doc;
  }
  // Just the roots are destroyed, as children go with their parent. The steps let the destruction
  // finish, which the round trip relies on when it asserts that no Constraint is left.
  void clearBuild() {
    for (const char* tag : {"WeldObject", "NotWeldObject"})
      for (GameObject* o : scene().findObjectsWithTag(tag))
        if (!o->transform().parent()) scene().destroy(o);
    steps(2);
  }

};

TEST_F(ConstraintSaves, ARoundTripTiesTheSameEndsWithTheSameSettings) {
  GameObject* beam = clone("Block_2x1", {0, 6, 10});
  // Beam and plate are kinematic, so they stay put while the crate hangs from the rope during the
  // steps below.
  beam->getComponent<Rigidbody>()->setKinematic(true);
  GameObject* crate = clone("Block_1x1", {0, 3, 10}, Quat::euler(0, 30, 0));
  GameObject* plate = clone("Plate_2x2", {4, 6, 10}, Quat::euler(0, 0, 20));
  plate->getComponent<Rigidbody>()->setKinematic(true);
  ConstraintSettings rope = ConstraintSettings::forKind(ConstraintKind::Rope);
  rope.width = 0.05f;
  rope.break_force = 2500;
  ASSERT_NE(Constraint::tie(ConstraintKind::Rope, *beam, crate, {0.1f, 5.5f, 10}, {0.05f, 3.5f, 10.1f}, {},
                            {0, 1, 0}, rope),
            nullptr);
  // The limits are uneven and the two buttons differ, so values that were swapped or fell back to
  // defaults would be noticed after the load.
  ConstraintSettings axis = ConstraintSettings::forKind(ConstraintKind::Axis);
  axis.min_limit = -30;
  axis.max_limit = 45.5f;
  axis.forward_button = 6;
  axis.back_button = 9;
  axis.speed = 123.25f;
  ASSERT_NE(Constraint::tie(ConstraintKind::Axis, *plate, nullptr, {}, {}, {4.2f, 6.1f, 9.9f},
                            Vec3{0.3f, 0.9f, 0.1f}.normalized(), axis),
            nullptr);
  steps(5);
  struct Kept {
    std::string path;
    ConstraintKind kind;
    bool toWorld;
    Vec3 own, other, axis;
    float length;
    ConstraintSettings settings;
  };
  // The values are copied out, since clearBuild destroys the components they come from. The path
  // is kept as the key for finding the counterpart after the load.
  std::vector<Kept> before;
  for (Constraint* c : scene().findObjectsOfType<Constraint>())
    before.push_back({c->gameObject().path(), c->kind, c->to_world, c->own_point, c->connected_point, c->own_axis,
                      c->current_length, c->settings});
  ASSERT_EQ(before.size(), 2u);

  pugi::xml_document doc = saved("tied");
  int constraints = 0;
  // The comparison yields 0 or 1 and is added to the count. The loop visits top-level elements
  // only, so a constraint nested inside a block's element would not be counted.
  for (pugi::xml_node n = doc.document_element().first_child(); n; n = n.next_sibling())
    constraints += std::string_view(n.name()) == "Constraint";
  EXPECT_EQ(constraints, 2);

  clearBuild();
  ASSERT_TRUE(scene().findObjectsOfType<Constraint>().empty());
  saves_->LoadDocument(doc, "tied");
  steps(2);
  std::vector<Constraint*> after = scene().findObjectsOfType<Constraint>();
  ASSERT_EQ(after.size(), 2u);
  for (const Kept& k : before) {
    SCOPED_TRACE(k.path);
    Constraint* c = nullptr;
    // The loaded constraints are matched by path, not by position in the list, so the order in
    // which the scene returns them does not matter.
    for (Constraint* a : after)
      if (a->gameObject().path() == k.path) c = a;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->kind, k.kind);
    EXPECT_EQ(c->to_world, k.toWorld);
    // The connected object is null exactly when the constraint is tied to the world: null for the
    // plate's axis, set for the beam's rope.
    EXPECT_EQ(c->connected.get() == nullptr, k.toWorld);
    EXPECT_TRUE(near(c->own_point, k.own, 1e-3f));
    EXPECT_TRUE(near(c->connected_point, k.other, 1e-3f));
    EXPECT_TRUE(near(c->own_axis, k.axis, 1e-4f));
    EXPECT_NEAR(c->current_length, k.length, 1e-3f);
    // Settings are compared exactly while points get a tolerance. For a width of 0.05f that means
    // the text in the file must parse back to the very same float.
    EXPECT_EQ(c->settings.width, k.settings.width);
    EXPECT_EQ(c->settings.min_limit, k.settings.min_limit);
    EXPECT_EQ(c->settings.max_limit, k.settings.max_limit);
    EXPECT_EQ(c->settings.speed, k.settings.speed);
    EXPECT_EQ(c->settings.break_force, k.settings.break_force);
    EXPECT_EQ(c->settings.forward_button, k.settings.forward_button);
    EXPECT_EQ(c->settings.back_button, k.settings.back_button);
    EXPECT_NE(c->joint.get(), nullptr) << "its joint is made again";
  }
  // Saved once more, the constraints' elements are the same.
  pugi::xml_document again = saved("tied-again");
  // The crate may have moved in the steps since the load, so whole files could differ. This keeps
  // just the lines holding a Constraint element and relies on documentText putting each element on
  // its own line.
  auto constraintLines = [](const pugi::xml_document& d) {
    std::string out;
    std::istringstream lines(save::documentText(d));
    for (std::string line; std::getline(lines, line);)
      if (line.find("<Constraint ") != std::string::npos) out += line + "\n";
    return out;
  };
  EXPECT_EQ(constraintLines(again), constraintLines(doc));
  // Without this, two empty strings would pass as equal above.
  EXPECT_FALSE(constraintLines(doc).empty());
}

TEST_F(ConstraintSaves, AFileWithoutConstraintsLoadsAsBeforeAndABrokenOneIsSkipped) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(
      "<Test>\n"
      "  <Block_1x1 Px=\"0\" Py=\"0.5\" Pz=\"3\" Rx=\"0\" Ry=\"0\" Rz=\"0\" Vx=\"0\" Vy=\"0\" Vz=\"0\" Mass=\"50\" "
      "Gravity=\"True\" Kinematic=\"False\"/>\n"
      "  <Constraint Kind=\"0\" A=\"0\" B=\"7\"/>\n"
      "  <Constraint Kind=\"42\" A=\"0\" B=\"-1\"/>\n"
      "</Test>\n"));
  // The block is element 0 and the only object, so B 7 points past the end. The second constraint
  // has a usable A but an unknown kind. Each is dropped with its own message and the block stays.
  saves_->LoadDocument(doc, "hand-written");
  steps(2);
  EXPECT_EQ(scene().findObjectsWithTag("WeldObject").size(), 1u) << "the block loads";
  EXPECT_TRUE(scene().findObjectsOfType<Constraint>().empty());
  EXPECT_TRUE(log_.contains("load: a constraint names an object the load did not build (0, 7); skipped"));
  EXPECT_TRUE(log_.contains("load: a constraint of kind 42, which the game has not; skipped"));
}

}  // namespace
}  // namespace bw::test
