// A scene that inherits a base scene builds the base's objects first, at its
// own top level, as if written there: their references resolve in the
// inheriting scene, and the scene overrides them by path. Loading logs, with
// the file and the field, every reference that does not resolve and every
// required reference left empty.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/EngineFixture.h"
#include "engine/scene/Reflection.h"

namespace bw::test {

namespace {

// Drives a panel it cannot work without; the marker is optional.
class WiredProbe : public Component {
  BW_COMPONENT(WiredProbe)
 public:
  // The fields cover the cases the loader tells apart: a required single reference, a required
  // list, an optional reference and a plain number that is no reference at all.
  Ref<GameObject> panel;
  std::vector<Ref<GameObject>> shown;
  Ref<GameObject> marker;
  int level = 0;
};
// The names given here are the keys under "fields" in the scene JSON and also what the warnings
// print, as in "WiredProbe.panel", so renaming one means changing the JSON and the expected texts
// below.
BW_REFLECT(WiredProbe, Component, field("panel", &WiredProbe::panel).required(),
           field("shown", &WiredProbe::shown).required(), field("marker", &WiredProbe::marker),
           field("level", &WiredProbe::level))

bool near(const Vec3& a, const Vec3& b) {
  // Each axis is compared on its own with a strict bound, and a NaN on any axis makes the result
  // false.
  return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}

// The base every scene below inherits: services wired to a HUD panel, a
// spawn point and a reference into the inheriting scene's own "Level".
const char* kBase = R"({"base_scene": "Skeleton", "objects": [
  {"name": "Services", "components": [{"type": "WiredProbe",
    "fields": {"panel": "Hud/Panel", "shown": ["Hud/Panel", "Hud"], "marker": "Level/Flag", "level": 1}}]},
  {"name": "Hud", "children": [{"name": "Panel"}]},
  {"name": "Spawn", "position": [0, 1, 0]}]})";

// Each test starts with the base registered, then loads scene text into the active scene and reads
// the outcome from the probe on "Services" and from the log.
class SceneInheritanceTest : public EngineTest {
 protected:
  // The base must be known before a scene names it in "inherits". The file name given here is the
  // one expected later in "inherited from skeleton.json".
  SceneInheritanceTest() { EXPECT_TRUE(engine_.templates().loadJson(json::parse(kBase), "skeleton.json")); }
  void load(const std::string& text) {
    // Cleared first, so that warnings() reports on this load alone.
    log_.clear();
    // Builds into whatever scene is active and does not replace it, so a test that loads twice
    // sets a fresh scene in between.
    buildScene(scene(), json::parse(text), engine_.templates(), "maps/Planted.json");
  }
  // Looked up anew on each call, so it stays right after the active scene is swapped. A missing
  // probe throws, which fails the test with a message instead of dereferencing null.
  WiredProbe& probe() {
    GameObject* services = scene().find("Services");
    if (!services || !services->getComponent<WiredProbe>()) throw std::runtime_error("no Services probe");
    return *services->getComponent<WiredProbe>();
  }
  // Takes every line above plain information, so an unexpected warning or error shows up in the
  // counts too.
  std::vector<std::string> warnings() const {
    std::vector<std::string> out;
    for (const LogLine& l : log_.lines())
      if (l.level != LogLevel::Info) out.push_back(l.text);
    return out;
  }
};

TEST_F(SceneInheritanceTest, TheBasesObjectsStandAtTheTopFirstAndResolveInTheInheritingScene) {
  load(R"({"inherits": "Skeleton",
    "overrides": [{"path": "Spawn", "position": [3, 1, -40]},
                  {"path": "Services", "component": "WiredProbe", "fields": {"level": 2}}],
    "objects": [{"name": "Level", "children": [{"name": "Flag"}]}]})");
  EXPECT_TRUE(warnings().empty()) << ::testing::PrintToString(warnings());
  std::vector<std::string> roots;
  for (GameObject* r : scene().roots()) roots.push_back(r->name());
  EXPECT_EQ(roots, (std::vector<std::string>{"Services", "Hud", "Spawn", "Level"}));
  EXPECT_EQ(probe().panel.get(), scene().find("Hud/Panel"));
  // Has to stop the test on a wrong size, as the next check indexes the list.
  ASSERT_EQ(probe().shown.size(), 2u);
  EXPECT_EQ(probe().shown[1].get(), scene().find("Hud"));
  // "Services" is built before "Level", so this reference can resolve only once the scene's own
  // objects exist as well.
  EXPECT_EQ(probe().marker.get(), scene().find("Level/Flag")) << "the base refers to the scene's own objects";
  EXPECT_EQ(probe().level, 2) << "the scene's override wins over the base";
  EXPECT_TRUE(near(scene().find("Spawn")->transform().localPosition(), Vec3{3, 1, -40}));
  // The base's own data is untouched: a second scene gets it as written.
  engine_.scenes().setActive(std::make_unique<Scene>("Second", 6));
  // No overrides this time: level is back from 2 to 1 and the spawn point from (3, 1, -40) to (0,
  // 1, 0).
  load(R"({"inherits": "Skeleton", "objects": [{"name": "Level", "children": [{"name": "Flag"}]}]})");
  EXPECT_EQ(probe().level, 1);
  EXPECT_TRUE(near(scene().find("Spawn")->transform().localPosition(), Vec3{0, 1, 0}));
}

TEST_F(SceneInheritanceTest, WhatDoesNotResolveOrIsLeftEmptyIsLoggedWithTheFileAndTheField) {
  struct Case {
    const char* what;
    std::string scene;
    // Together these must account for all the warnings of the load; an empty list means that none
    // may be logged.
    std::vector<std::string> expected;  // fragments, each on one warning line
  };
  // Supplies the "Level/Flag" the base's marker points to, so a case that includes it gets no
  // warning about the marker. It has no closing brace, which each case adds after splicing it in.
  const std::string own = R"("objects": [{"name": "Level", "children": [{"name": "Flag"}]}])";
  // The file prefix tells who is at fault. With "Hud/Nope" the bad path was written by the scene's
  // override, so that line names only maps/Planted.json; the panel left empty belongs to a base
  // object, so the second line adds the inherited file. An override of null has no path to resolve
  // and gives just the second kind.
  const std::vector<Case> cases = {
      {"fully wired", R"({"inherits": "Skeleton", )" + std::string(own) + "}", {}},
      {"an override empties a required reference",
       R"({"inherits": "Skeleton", "overrides": [{"path": "Services", "component": "WiredProbe", "fields": {"panel": null}}], )" +
           own + "}",
       {"maps/Planted.json (inherited from skeleton.json): \"Services\" WiredProbe.panel: required reference is not set"}},
      {"an override names an object that is not there",
       R"({"inherits": "Skeleton", "overrides": [{"path": "Services", "component": "WiredProbe", "fields": {"panel": "Hud/Nope"}}], )" +
           own + "}",
       {"maps/Planted.json: \"Services\" WiredProbe.panel: reference \"Hud/Nope\" not found",
        "maps/Planted.json (inherited from skeleton.json): \"Services\" WiredProbe.panel: required reference is not set"}},
      {"a required list left empty",
       R"({"inherits": "Skeleton", "overrides": [{"path": "Services", "component": "WiredProbe", "fields": {"shown": []}}], )" +
           own + "}",
       {"\"Services\" WiredProbe.shown: required reference is not set"}},
      {"the base refers to an object the scene lacks (an optional one)", R"({"inherits": "Skeleton"})",
       {"maps/Planted.json (inherited from skeleton.json): \"Services\" WiredProbe.marker: reference \"Level/Flag\" not found"}},
      {"a scene written without the base",
       R"({"objects": [{"name": "Services", "components": [{"type": "WiredProbe", "fields": {"marker": "Services"}}]}]})",
       {"maps/Planted.json: \"Services\" WiredProbe.panel: required reference is not set",
        "maps/Planted.json: \"Services\" WiredProbe.shown: required reference is not set"}},
      {"an unknown base", R"({"inherits": "NoSuchSkeleton", )" + own + "}", {"unknown base scene \"NoSuchSkeleton\""}},
      {"an override of an object the scene does not have",
       R"({"inherits": "Skeleton", "overrides": [{"path": "Nowhere", "position": [1, 2, 3]}], )" + own + "}",
       {"maps/Planted.json: override path \"Nowhere\" not found in the scene"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without a new scene, the objects of the previous case would still be there and "Services"
    // could be found twice.
    engine_.scenes().setActive(std::make_unique<Scene>("Planted", 6));
    load(c.scene);
    const std::vector<std::string> lines = warnings();
    // Catches warnings that no fragment mentions, which the loop below would not notice.
    EXPECT_EQ(lines.size(), c.expected.size()) << ::testing::PrintToString(lines);
    for (const std::string& fragment : c.expected) {
      int on = 0;
      for (const std::string& l : lines) on += l.find(fragment) != std::string::npos;
      // Exactly one: a fragment found on two lines means the same problem was logged twice.
      EXPECT_EQ(on, 1) << fragment << " in " << ::testing::PrintToString(lines);
    }
    // Nothing is refused for it: what can be built is built.
    EXPECT_FALSE(scene().roots().empty());
  }
}

TEST_F(SceneInheritanceTest, OnlyReferencesAreMarkedAndOnlyTheMarkedOnesAreChecked) {
  const TypeInfo& t = WiredProbe::staticType();
  // Being required is kept with the field's type information, so it holds for every WiredProbe,
  // whichever file it comes from.
  EXPECT_TRUE(t.findField("panel")->required);
  EXPECT_TRUE(t.findField("shown")->required);
  EXPECT_FALSE(t.findField("marker")->required);
  EXPECT_FALSE(t.findField("level")->required);
  // A template holds no scene's services: its instances are checked where a scene builds them.
  log_.clear();
  ASSERT_TRUE(engine_.templates().loadJson(
      json::parse(R"({"name": "Loose", "components": [{"type": "WiredProbe"}]})"), "loose.json"));
  // Panel and shown are both empty in this template, yet loading it alone must stay silent.
  EXPECT_TRUE(warnings().empty()) << ::testing::PrintToString(warnings());
  load(R"({"objects": [{"name": "Holder", "children": [{"template": "Loose", "name": "Inner"}]}]})");
  // One line each for panel and shown; the marker is just as empty but optional.
  ASSERT_EQ(warnings().size(), 2u) << ::testing::PrintToString(warnings());
  // The path uses the instance's name, "Inner", under its parent, not the template's "Loose".
  EXPECT_TRUE(log_.contains("\"Holder/Inner\" WiredProbe.panel: required reference is not set"));
}

}  // namespace
}  // namespace bw::test
