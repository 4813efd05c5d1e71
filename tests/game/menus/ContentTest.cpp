// The game's own content: the menu, the maps and the catalogue load cleanly
// and follow the rules the tools, saving and spawning rely on.
#include <regex>
#include <set>

#include "MenusFixture.h"
#include "core/GUIManager.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/RawImage.h"
#include "menus/MainMenuManager.h"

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
  EXPECT_EQ(opened, (std::set<std::string>{"Sandbox", "Town"}));
}

TEST_F(ContentTest, EachMapHasItsServicesPlayerLightHudAndAFullCatalogue) {
  for (const char* map : {"Sandbox", "Town"}) {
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
          GameObject& t = e.obj->gameObject();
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

TEST_F(ContentTest, CatalogueTemplatesAreBuildableBodiesWithMassCollidersAndMeshes) {
  open("Sandbox");
  auto* gui = engine_.scene().find("Services")->getComponent<GUIManager>();
  ASSERT_NE(gui, nullptr);
  int notWeld = 0;
  for (const Category& cat : gui->category)
    for (const Child_Category& sub : cat.child_category)
      for (const MyObject& e : sub.objects_test) {
        ASSERT_TRUE(e.obj);
        GameObject& t = e.obj->gameObject();
        SCOPED_TRACE(t.name());
        EXPECT_TRUE(isXmlName(t.name()));
        EXPECT_TRUE(t.tag() == "WeldObject" || t.tag() == "NotWeldObject");
        notWeld += t.tag() == "NotWeldObject";
        EXPECT_EQ(t.layer(), Layers::kObject);
        EXPECT_EQ(t.getComponent<Rigidbody>(), e.obj.get()) << "the rigid body sits on the root";
        EXPECT_GT(e.obj->mass(), 0.1f);
        EXPECT_LT(e.obj->mass(), 1000.0f);
        EXPECT_FALSE(t.getComponentsInChildren<Collider>(true).empty());
        auto meshes = t.getComponentsInChildren<MeshRenderer>(true);
        EXPECT_FALSE(meshes.empty());
        for (MeshRenderer* m : meshes) EXPECT_NE(m->meshId(), MeshId::None);
        // Only the root carries a body: the template moves as one.
        EXPECT_EQ(t.getComponentsInChildren<Rigidbody>(true).size(), 1u);
      }
  EXPECT_GT(notWeld, 0);
}

}  // namespace bw::test
