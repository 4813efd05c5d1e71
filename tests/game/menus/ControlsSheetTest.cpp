// The controls sheet's lines, read from a build made of a few objects.
#include "menus/ControlsSheet.h"

#include "contraptions/Dynamite.h"
#include "contraptions/HoverBall.h"
#include "contraptions/Thruster.h"
#include "engine/ui/Text.h"
#include "game/GameTestFixture.h"

namespace bw::test {

// Builds small contraptions straight from components, without scene files, and compares whole
// lines of the sheet, so both the wording and the order of entries count.
class ControlsSheetTest : public GameTest {
 protected:
  // The tag is what makes a root a named group here: parts fitted below it are listed under its
  // name, while the untagged Dynamite in the first test reads "on its own".
  GameObject* root(const std::string& name) {
    GameObject* o = scene().createObject(name);
    o->setTag("WeldObject");
    return o;
  }
  template <class T>
  T* fit(GameObject* parent, const std::string& name) {
    return scene().createObject(name, parent)->addComponent<T>();
  }
  // The last test expects this separator's bytes alone as the text of a number that drives
  // nothing.
  static std::string entry(const std::string& what, const std::string& group) { return what + " \xE2\x80\x94 " + group; }
};

TEST_F(ControlsSheetTest, EachNumberListsWhatDrivesItWithItsGroupAndSameNamedGroupsAreNumbered) {
  GameObject* first = root("Block_1x1");
  // Same name as the first root on purpose: the earlier one stays "Block_1x1" and this one is
  // listed as "Block_1x1 2".
  GameObject* second = root("Block_1x1");
  GameObject* crate = root("Crate_Wood");
  auto* t1 = fit<Thruster>(first, "Thruster");
  t1->push_button = 1;
  t1->pull_button = 2;
  auto* t2 = fit<Thruster>(second, "Thruster");
  t2->push_button = 1;
  t2->pull_button = 1;  // both on one number: listed twice
  auto* ball = fit<HoverBall>(crate, "HoverBall");
  ball->up_button = 7;
  ball->down_button = 12;  // out of the keypad's range: on no line
  GameObject* charge = scene().createObject("Dynamite");
  charge->addComponent<Dynamite>()->butNum = 0;
  auto* off = fit<Thruster>(crate, "Thruster");
  off->push_button = 9;
  off->gameObject().setActive(false);  // an inactive part drives nothing

  auto* sheet = scene().createObject("Sheet")->addComponent<ControlsSheet>();
  sheet->Refresh();
  const auto& lines = sheet->lines();
  ASSERT_EQ(lines.size(), 10u);
  using L = std::vector<std::string>;
  EXPECT_EQ(lines[0], L{entry("Dynamite", "on its own")});
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(lines[1], (L{entry("Thruster push", "Block_1x1"), entry("Thruster push", "Block_1x1 2"),
                         entry("Thruster pull", "Block_1x1 2")}));
  EXPECT_EQ(lines[2], L{entry("Thruster pull", "Block_1x1")});
  EXPECT_EQ(lines[7], L{entry("Hover ball up", "Crate_Wood")});
  for (int n : {3, 4, 5, 6, 8, 9}) EXPECT_TRUE(lines[static_cast<size_t>(n)].empty()) << n;

  // Gone from the build, gone from the sheet.
  scene().destroy(second);
  frames(1);
  sheet->Refresh();
  EXPECT_EQ(sheet->lines()[1], L{entry("Thruster push", "Block_1x1")});
}

TEST_F(ControlsSheetTest, NumbersThatDriveNothingAreGreyedOnTheirLabels) {
  auto* holder = scene().createObject("Sheet");
  auto* sheet = holder->addComponent<ControlsSheet>();
  std::vector<Text*> numbers, drives;
  for (int n = 0; n < 10; ++n) {
    numbers.push_back(scene().createObject("N" + std::to_string(n), holder)->addComponent<Text>());
    drives.push_back(scene().createObject("D" + std::to_string(n), holder)->addComponent<Text>());
    // The position in these lists is the number it stands for, so labels must be added in order
    // from 0 to 9.
    sheet->numbers.emplace_back(numbers.back());
    sheet->drives.emplace_back(drives.back());
  }
  fit<Dynamite>(root("Crate_Wood"), "Dynamite")->butNum = 4;
  sheet->Refresh();
  for (int n = 0; n < 10; ++n) {
    SCOPED_TRACE(n);
    const Color expected = n == 4 ? sheet->used_color : sheet->unused_color;
    EXPECT_EQ(numbers[static_cast<size_t>(n)]->color, expected);
    EXPECT_EQ(drives[static_cast<size_t>(n)]->color, expected);
  }
  EXPECT_EQ(drives[4]->text, entry("Dynamite", "Crate_Wood"));
  EXPECT_EQ(drives[3]->text, "\xE2\x80\x94");
}

}  // namespace bw::test
