// The game's own content: the menu, the maps and the catalogue load cleanly
// and follow the rules the tools, saving and spawning rely on.
#include <map>
#include <regex>
#include <set>

#include "MenusFixture.h"
#include "hud/GUIManager.h"
#include "objects/Ragdoll.h"
#include "objects/RagdollPart.h"
#include "engine/physics/Collider.h"
#include "engine/physics/CylinderCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/ValueText.h"
#include "engine/vehicle/CarController.h"
#include "menus/MainMenuManager.h"
#include "menus/SelectionHighlight.h"
#include "widgets/ButtonGroup.h"

namespace bw::test {

namespace {
// Save files use map and template names as XML element names.
bool isXmlName(const std::string& s) {
  static const std::regex name("[A-Za-z_][A-Za-z0-9_.-]*");
  return std::regex_match(s, name) && s.rfind("xml", 0) != 0 && s.rfind("XML", 0) != 0;
}

std::vector<std::string> problems(const LogCapture& log) {
  std::vector<std::string> out;
  for (const auto& l : log.lines())
    if (l.level != LogLevel::Info && l.text.find("picture") == std::string::npos) out.push_back(l.text);
  return out;
}
}  // namespace

class ContentTest : public MenusTest {
 protected:
  ContentTest() : MenusTest(true) {}
  // A ragdoll entry names a body part of its template: the root is tagged
  // "Ragdoll", lists every part, and each part has a body of its own, is
  // tagged "RagdollPart" and names the root as its owner. Returns 1 when
  // `entry` is one of those parts.
  int expectRagdollTemplate(Rigidbody& entry) {
    GameObject& root = *entry.gameObject().transform().root();
    SCOPED_TRACE(root.name());
    EXPECT_TRUE(isXmlName(root.name()));
    EXPECT_EQ(root.tag(), "Ragdoll");
    EXPECT_EQ(root.layer(), Layers::kObject);
    EXPECT_EQ(engine_.templates().find(root.name()), &root);
    auto* ragdoll = root.getComponent<Ragdoll>();
    if (!ragdoll) {
      ADD_FAILURE() << "no Ragdoll on the root";
      return 0;
    }
    EXPECT_EQ(root.getComponent<Rigidbody>(), nullptr);
    bool listed = false;
    float mass = 0;
    for (const Ref<Rigidbody>& body : ragdoll->body_parts) {
      if (!body) {
        ADD_FAILURE() << "a part of the list is missing";
        continue;
      }
      GameObject& part = body->gameObject();
      SCOPED_TRACE(part.name());
      listed = listed || body.get() == &entry;
      EXPECT_TRUE(isXmlName(part.name()));
      EXPECT_EQ(part.tag(), "RagdollPart");
      EXPECT_EQ(part.layer(), Layers::kObject);
      auto* owner = part.getComponent<RagdollPart>();
      EXPECT_TRUE(owner && owner->parent.get() == &root) << "names the root as its owner";
      EXPECT_FALSE(part.getComponentsInChildren<Collider>(true).empty());
      EXPECT_FALSE(part.getComponentsInChildren<MeshRenderer>(true).empty());
      mass += body->mass();
    }
    EXPECT_TRUE(listed) << "the entry names one of the listed parts";
    EXPECT_EQ(root.getComponentsInChildren<Rigidbody>(true).size(), ragdoll->body_parts.size())
        << "every body below the root is a listed part";
    EXPECT_EQ(root.getComponentsInChildren<RagdollPart>(true).size(), ragdoll->body_parts.size());
    EXPECT_GE(ragdoll->body_parts.size(), 10u);
    EXPECT_NEAR(mass, 70.0f, 10.0f) << "heavy as a body";
    return listed ? 1 : 0;
  }
  Scene& open(const std::string& name) {
    EXPECT_TRUE(engine_.scenes().loadNow(name)) << name;
    return engine_.scene();
  }
};

TEST_F(ContentTest, TemplatesLoadWithoutComplaint) {
  EXPECT_TRUE(problems(log_).empty()) << ::testing::PrintToString(problems(log_));
  EXPECT_NE(engine_.templates().find("HUD"), nullptr);
}

TEST_F(ContentTest, TheMenuOpensEachMapByItsSceneName) {
  Scene& menu = open("Menu");
  EXPECT_EQ(menu.buildIndex(), 1);
  EXPECT_TRUE(problems(log_).empty()) << ::testing::PrintToString(problems(log_));
  ASSERT_NE(MainMenuManager::Instance(), nullptr);
  GameObject* maps = menu.find("Canvas/MapsPanel");
  ASSERT_NE(maps, nullptr);
  std::set<std::string> opened;
  for (GameObject* b : maps->transform().children()) {
    auto* button = b->getComponent<Button>();
    if (!button) continue;
    for (const PersistentCall& c : button->onClick.persistentCalls())
      if (c.operation == "LoadLevelEmptry") {
        EXPECT_EQ(c.target.get(), &MainMenuManager::Instance()->gameObject());
        opened.insert(c.argument.get<std::string>());
      }
  }
  EXPECT_EQ(opened, (std::set<std::string>{"Sandbox", "Town", "Arena"}));
}

TEST_F(ContentTest, EachMapHasItsServicesPlayerLightHudAndAFullCatalogue) {
  std::vector<std::string> sandboxCategories;
  for (const char* map : {"Sandbox", "Town", "Arena"}) {
    SCOPED_TRACE(map);
    log_.clear();
    Scene& s = open(map);
    EXPECT_TRUE(isXmlName(s.name()));
    EXPECT_GE(s.buildIndex(), 2);
    EXPECT_TRUE(problems(log_).empty()) << ::testing::PrintToString(problems(log_));
    for (const char* type : {"ScriptHelper", "GameManager", "GUIManager", "PlatformManager", "BackManager"})
      EXPECT_NE(s.find("Services")->getComponent(type), nullptr) << type;
    ASSERT_NE(s.find("Player"), nullptr);
    EXPECT_EQ(s.find("Player")->tag(), "Player");
    EXPECT_NE(s.findObjectOfType<Light>(), nullptr);
    EXPECT_NE(s.find("HUD/ToolMenu"), nullptr);

    auto* gui = s.find("Services")->getComponent<GUIManager>();
    ASSERT_NE(gui, nullptr);
    EXPECT_GE(gui->category.size(), 3u);
    // The HUD's tool menu is shared: every map lists the same categories.
    std::vector<std::string> categories;
    for (const Category& cat : gui->category) categories.push_back(cat.name);
    if (sandboxCategories.empty()) sandboxCategories = categories;
    EXPECT_EQ(categories, sandboxCategories);
    std::set<std::string> names;
    for (const Category& cat : gui->category) {
      EXPECT_GE(cat.child_category.size(), 2u) << cat.name;
      for (const Child_Category& sub : cat.child_category) {
        ASSERT_TRUE(sub.parent) << sub.name;
        EXPECT_EQ(sub.image.size(), sub.objects_test.size()) << sub.name;
        EXPECT_EQ(sub.parent->transform().childCount(), static_cast<int>(sub.objects_test.size()));
        for (size_t j = 0; j < sub.objects_test.size(); ++j) {
          const MyObject& e = sub.objects_test[j];
          ASSERT_TRUE(e.obj) << sub.name << " entry " << j;
          ASSERT_TRUE(e.texture) << sub.name << " entry " << j;
          // A ragdoll's entry names one of its parts; the template is its root.
          GameObject& t = *e.obj->gameObject().transform().root();
          EXPECT_TRUE(t.isTemplate()) << t.name();
          EXPECT_EQ(&t, engine_.templates().find(t.name())) << "found in the store under its own name";
          names.insert(t.name());
          auto* picture = sub.image[j]->getComponent<RawImage>();
          ASSERT_NE(picture, nullptr);
          EXPECT_EQ(picture->texture, e.texture);
        }
      }
    }
    EXPECT_GE(names.size(), 24u);
  }
}

TEST_F(ContentTest, EveryRowOfChoicesInTheToolMenuShowsItsChoiceThroughAButtonGroup) {
  // A tab, sub-tab or mode added in the data needs its row to be a group, or
  // it never shows as chosen. (A lone button that shows a panel is no row.)
  Scene& s = open("Sandbox");
  GameObject* menu = s.find("HUD/ToolMenu");
  ASSERT_NE(menu, nullptr);
  std::map<GameObject*, int> choicesIn;
  for (Button* button : menu->getComponentsInChildren<Button>(true))
    if (SelectionHighlight::isChoice(*button)) ++choicesIn[button->gameObject().transform().parent()];
  int rows = 0;
  for (const auto& [row, choices] : choicesIn) {
    if (choices < 2) continue;
    ++rows;
    EXPECT_NE(row->getComponent<ButtonGroup>(), nullptr) << row->path();
  }
  EXPECT_GE(rows, 6) << "the tabs, a row of sub-tabs for each category of the catalogue, and the modes";
}

// A slider's value text says its unit: its widest value (either end of the
// slider) with the unit fits its box on one line, in the map's panels and
// the main menu's (a gravity of "-20.0 m/s²" used to wrap and lose its unit).
TEST_F(ContentTest, EveryValueTextFitsItsSlidersWidestValueWithItsUnit) {
  int checked = 0;
  for (const char* sceneName : {"Sandbox", "Menu"}) {
    Scene& s = open(sceneName);
    for (GameObject* root : s.roots())
      for (ValueText* value : root->getComponentsInChildren<ValueText>(true)) {
        GameObject& row = *value->gameObject().transform().parent();
        GameObject* sliderObject = row.transform().find("Slider");
        Slider* slider = sliderObject ? sliderObject->getComponent<Slider>() : nullptr;
        Text* text = value->gameObject().getComponent<Text>();
        const RectTransform* box = value->gameObject().getComponent<RectTransform>();
        if (!slider || !text || !box) continue;
        const std::string was = text->text;
        for (float end : {slider->minValue, slider->maxValue}) {
          value->Show(end);
          EXPECT_LE(text->preferredWidth(), box->rect().width())
              << value->gameObject().path() << " shows \"" << text->text << "\"";
          ++checked;
        }
        text->text = was;
      }
  }
  EXPECT_GE(checked, 2 * 16) << "the tool menu's eleven and the settings panels' values";
}

TEST_F(ContentTest, CatalogueTemplatesAreBuildableBodiesWithMassCollidersAndMeshes) {
  open("Sandbox");
  auto* gui = engine_.scene().find("Services")->getComponent<GUIManager>();
  ASSERT_NE(gui, nullptr);
  int notWeld = 0, ragdollEntries = 0;
  for (const Category& cat : gui->category)
    for (const Child_Category& sub : cat.child_category)
      for (const MyObject& e : sub.objects_test) {
        ASSERT_TRUE(e.obj);
        if (e.obj->gameObject().transform().parent()) {
          ragdollEntries += expectRagdollTemplate(*e.obj);
          continue;
        }
        GameObject& t = e.obj->gameObject();
        SCOPED_TRACE(t.name());
        EXPECT_TRUE(isXmlName(t.name()));
        EXPECT_TRUE(t.tag() == "WeldObject" || t.tag() == "NotWeldObject");
        notWeld += t.tag() == "NotWeldObject";
        EXPECT_EQ(t.layer(), Layers::kObject);
        EXPECT_EQ(t.getComponent<Rigidbody>(), e.obj.get()) << "the rigid body sits on the root";
        EXPECT_GT(e.obj->mass(), 0.1f);
        // Props weigh what a player could push; a car what a car does.
        EXPECT_LT(e.obj->mass(), t.getComponent<CarController>() ? 3500.0f : 1000.0f);
        EXPECT_FALSE(t.getComponentsInChildren<Collider>(true).empty());
        auto meshes = t.getComponentsInChildren<MeshRenderer>(true);
        EXPECT_FALSE(meshes.empty());
        for (MeshRenderer* m : meshes) EXPECT_NE(m->meshId(), MeshId::None);
        // Only the root carries a body: the template moves as one.
        EXPECT_EQ(t.getComponentsInChildren<Rigidbody>(true).size(), 1u);
      }
  EXPECT_GT(notWeld, 0);
  EXPECT_EQ(ragdollEntries, 1);
}

}  // namespace bw::test

namespace bw::test {

// Round things carry round colliders, so that they roll; the wedges slope;
// the cone and the stool are one hull each.
TEST_F(ContentTest, CatalogueObjectsHaveTheCollidersOfTheirShapes) {
  struct Case {
    const char* templateName;
    const char* shape;  // the collider type on the root
    int count;          // how many of them
  };
  const Case cases[] = {
      {"Cylinder_1m", "CylinderCollider", 1}, {"Pillar_3m", "CylinderCollider", 1},
      {"Tire", "CylinderCollider", 1},        {"Barrel", "CylinderCollider", 1},
      {"OilDrum", "CylinderCollider", 1},     {"TrafficCone", "MeshCollider", 1},
      {"Lamp", "CylinderCollider", 3},        {"Stool", "MeshCollider", 1},
      {"Ball_Small", "SphereCollider", 1},    {"Ball_Big", "SphereCollider", 1},
      {"Wedge_1m", "MeshCollider", 1},        {"Wedge_2m", "MeshCollider", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templateName);
    GameObject* t = engine_.templates().find(c.templateName);
    ASSERT_NE(t, nullptr);
    int found = 0;
    for (const auto& comp : t->components()) found += comp->type().name == std::string(c.shape);
    EXPECT_EQ(found, c.count);
    if (auto* hull = t->getComponent<MeshCollider>()) {
      EXPECT_TRUE(hull->convex()) << "a hull on a body";
    }
  }
  // The tire's axle runs along x, like its wheel mesh.
  auto* tire = engine_.templates().find("Tire")->getComponent<CylinderCollider>();
  ASSERT_NE(tire, nullptr);
  EXPECT_EQ(tire->direction(), 0);
  EXPECT_FLOAT_EQ(tire->radius(), 0.35f);
}

}  // namespace bw::test
