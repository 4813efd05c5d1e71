// The Maps page of the menu: every card that opens a map shows a picture
// of that map, one the program took of it (assets/textures/maps/).
#include <gtest/gtest.h>

#include <cstring>

#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/RawImage.h"
#include "game/GameTestFixture.h"

namespace bw::test {
namespace {

class MapCardsTest : public GameTest {
 protected:
  MapCardsTest() : GameTest(true) {}
};

TEST_F(MapCardsTest, EveryMapCardShowsAPictureOfItsMap) {
  ASSERT_TRUE(engine_.scenes().loadNow("Menu"));
  frames(1);
  GameObject* panel = scene().find("Canvas/MapsPanel");
  ASSERT_NE(panel, nullptr);
  int cards = 0;
  for (GameObject* card : panel->transform().children()) {
    Button* button = card->getComponent<Button>();
    if (!button) continue;
    std::string map;
    for (const PersistentCall& call : button->onClick.persistentCalls())
      if (call.operation == "LoadLevelEmptry" && call.argument.is_string()) map = call.argument.get<std::string>();
    if (map.empty()) continue;
    ++cards;
    GameObject* shown = card->transform().find("Picture");
    ASSERT_NE(shown, nullptr) << map << ": no picture on its card";
    RawImage* image = shown->getComponent<RawImage>();
    ASSERT_NE(image, nullptr) << map;
    ASSERT_NE(image->texture, nullptr) << map << ": the picture did not load";
    EXPECT_EQ(image->texture->name(), "maps/" + map);
    EXPECT_GE(image->texture->width(), 320) << map;
    // A view of the map: many colours, not a flat placeholder.
    const std::vector<uint8_t>& px = image->texture->pixels();
    size_t differing = 0;
    for (size_t i = 4; i < px.size(); i += 4) differing += std::memcmp(&px[i], &px[0], 3) != 0;
    EXPECT_GT(differing, px.size() / 4 / 2) << map << ": mostly one colour";
  }
  EXPECT_EQ(cards, 3) << "Sandbox, Town and Arena";
}

}  // namespace
}  // namespace bw::test
