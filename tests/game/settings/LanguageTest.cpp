// The captions' language: from the locale or the preference, the table both
// ways, the localizer over a panel (code-set captions kept), and the
// settings' language buttons.
#include "settings/Language.h"

#include "../menus/MenusFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "settings/LanguageSetting.h"
#include "settings/Localizer.h"
#include "widgets/ButtonGroup.h"

namespace bw::test {

// The first of the three variables that is not empty decides, in the order LC_ALL, LC_MESSAGES,
// LANG. An empty one is passed over, but "C" counts as set: with LC_ALL "C" and LANG "zh_CN.UTF-8"
// the answer is English. Locales that are neither Chinese nor English, such as "de_DE", give
// English too.
TEST(Language, TheLocaleNamesTheDefault) {
  const struct {
    const char *all, *messages, *lang;
    Language expected;
  } cases[] = {
      {"", "", "zh_CN.UTF-8", Language::Chinese}, {"", "", "zh_TW", Language::Chinese},
      {"", "", "en_GB.UTF-8", Language::English}, {"", "", "C.UTF-8", Language::English},
      {"", "", "", Language::English},            {"C", "", "zh_CN.UTF-8", Language::English},  // LC_ALL first
      {"", "zh_CN", "en_US", Language::Chinese},  {"de_DE", "", "", Language::English},
  };
  for (const auto& c : cases)
    EXPECT_EQ(languageFromLocale(c.all, c.messages, c.lang), c.expected) << c.all << "|" << c.messages << "|" << c.lang;
}

// One panel carries the Localizer and the kinds of caption it has to handle: an English one, a
// name outside the table, one written in Chinese, and one on an inactive object. The language
// buttons sit in the same panel and pass 0 for English and 1 for Chinese to LanguageSetting.
class LanguageTest : public MenusTest {
 protected:
  LanguageTest() {
    // Stored before the scene is built, so the starting language does not depend on the locale of
    // the machine that runs the test.
    engine_.prefs().setString(settings::language.key, "en");
    build(R"([{"name": "Panel", "components": [{"type": "RectTransform"}, {"type": "Localizer"}], "children": [
        {"name": "Resume", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"text": "Resume"}}]},
        {"name": "Name", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"text": "Crate Teak"}}]},
        {"name": "Tool", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"text": "无"}}]},
        {"name": "Hidden", "active": false, "components": [{"type": "RectTransform"},
           {"type": "Text", "fields": {"text": "Quit"}}]},
        {"name": "Language", "components": [{"type": "RectTransform"}, {"type": "ButtonGroup",
           "fields": {"select_button_color": "#3070d0"}}], "children": [
          {"name": "English", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button",
             "fields": {"onClick": [{"target": "Settings", "component": "LanguageSetting", "operation": "SetLanguage", "argument": 0}]}}]},
          {"name": "Chinese", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button",
             "fields": {"onClick": [{"target": "Settings", "component": "LanguageSetting", "operation": "SetLanguage", "argument": 1}]}}]}]}]},
      {"name": "Settings", "components": [{"type": "LanguageSetting", "fields": {"buttons": "Panel/Language"}}]}])");
    frames(1);
  }
  std::string text(const std::string& path) { return at(path).getComponent<Text>()->text; }
  void choose(const char* button) {
    at("Panel/Language/" + std::string(button)).getComponent<Button>()->Press();
    // The frame gives the panel's components their turn before the captions are read.
    frames(1);
  }
};

TEST_F(LanguageTest, TheButtonsSwitchEveryCaptionHiddenOnesTooAndKeepTheChoice) {
  EXPECT_EQ(text("Panel/Resume"), "Resume");
  EXPECT_EQ(text("Panel/Tool"), "None") << "the game's Chinese tool names read in English";
  // The group marks the button of the language in force without a press: "en" is the first child,
  // index 0.
  EXPECT_EQ(at("Panel/Language").getComponent<ButtonGroup>()->selected, 0);

  choose("Chinese");
  EXPECT_EQ(engine_.prefs().getString(settings::language.key), "zh");
  EXPECT_EQ(text("Panel/Resume"), "继续");
  EXPECT_EQ(text("Panel/Hidden"), "退出") << "a hidden caption is ready when it shows";
  EXPECT_EQ(text("Panel/Tool"), "无");
  EXPECT_EQ(text("Panel/Name"), "Crate Teak") << "names that are not in the table stay as they are";

  // Code rewrites a caption: that is what it says from then on.
  at("Panel/Resume").getComponent<Text>()->text = "Save";
  // "Save" was written while Chinese was showing. The Localizer has to see that the text is no
  // longer the one it set and take it as the new caption; going by the caption it first found
  // would bring back "Resume".
  choose("English");
  EXPECT_EQ(engine_.prefs().getString(settings::language.key), "en");
  EXPECT_EQ(text("Panel/Resume"), "Save");
  choose("Chinese");
  EXPECT_EQ(text("Panel/Resume"), "保存");

  // An index without a language is logged and dropped before anything is stored, so the "zh" of
  // the last choice remains.
  at("Settings").getComponent<LanguageSetting>()->SetLanguage(7);
  EXPECT_TRUE(log_.contains("no language 7"));
  EXPECT_EQ(engine_.prefs().getString(settings::language.key), "zh") << "nothing changed";
}

TEST_F(LanguageTest, EveryEntryOfTheTableReadsBackBothWays) {
  for (const char* english : {"Play", "Settings", "Thruster", "Hover ball", "Quit"}) {
    const std::string chinese = translate(english, Language::Chinese);
    // A word missing from the table comes back unchanged and would pass the round trip below, so
    // this check is what proves that the entry exists.
    EXPECT_NE(chinese, english) << english;
    EXPECT_EQ(translate(chinese, Language::English), english);
  }
  // Text already in the wanted language, or in neither column of the table, is returned as it is.
  EXPECT_EQ(translate("推进器", Language::Chinese), "推进器");
  EXPECT_EQ(translate("not in the table", Language::Chinese), "not in the table");
}

}  // namespace bw::test
