// The captions' language through the real program: English by default,
// Chinese from the preference or from the system's locale, and switched in
// the settings while the game runs.
#include <gtest/gtest.h>

#include <fstream>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

using nlohmann::json;

// Everything is read from the pause menu, whose captions are the ones compared. The short wait
// after Escape lets the menu show before the picture and the dump are taken.
constexpr const char* kPauseAndShoot =
    "wait 20\nkey press Escape\nwait 3\nscreenshot paused.png\ndump paused.json\nquit\n";

struct Captions {
  std::string resume, save, settings, quit;
};

// An unreadable dump gives empty captions, so the comparisons in the test fail with a message
// instead of the lookups running on bad JSON.
Captions captionsIn(const std::filesystem::path& dump) {
  json d = readJson(dump);
  if (d.is_discarded()) return {};
  return {textAt(d, "HUD/PauseMenu/Box/Resume/Label"), textAt(d, "HUD/PauseMenu/Box/Save/Label"),
          textAt(d, "HUD/PauseMenu/SettingsButton/Label"), textAt(d, "HUD/PauseMenu/Box/Exit/Label")};
}

}  // namespace

TEST(Language, EnglishByDefaultChineseFromThePreferenceOrTheLocale) {
  // The four cases pin the order of precedence: a stored preference beats the locale, the locale
  // beats the default, and English is left when neither speaks.
  const struct {
    const char* name;
    const char* prefs;  // written before the run; empty: none
    const char* env;
    bool chinese;
  } cases[] = {
      {"default", "", "", false},
      {"chosen", R"({"Language": "zh"})", "", true},
      {"locale", "", "LC_ALL=zh_CN.UTF-8", true},
      {"chosen-over-locale", R"({"Language": "en"})", "LC_ALL=zh_CN.UTF-8", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto dir = workDir(std::string("language-") + c.name);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before the program starts.
    if (*c.prefs) std::ofstream(dir / "prefs.json") << c.prefs;
    RunResult run = runProgram(dir, kPauseAndShoot, "--scene Sandbox", c.env);
    ASSERT_EQ(run.status, 0) << run.log;
    const Captions shown = captionsIn(dir / "paused.json");
    EXPECT_EQ(shown.resume, c.chinese ? "继续" : "Resume");
    EXPECT_EQ(shown.save, c.chinese ? "保存" : "Save");
    EXPECT_TRUE(std::filesystem::exists(dir / "paused.png"));
  }
}

// Two runs share one work directory, where prefs.json carries the choice from the first to the
// second.
TEST(Language, TheSettingsSwitchTheCaptionsAtOnceAndTheChoiceOutlastsTheRun) {
  auto dir = workDir("language-switch");
  RunResult run = runProgram(dir,
                             "wait 20\nkey press Escape\nwait 3\nclick HUD/PauseMenu/SettingsButton\nwait 3\n"
                             "click HUD/PauseMenu/SettingsPanel/Language/Chinese\nwait 3\n"
                             "screenshot chinese.png\ndump chinese.json\nquit\n",
                             "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json d = readJson(dir / "chinese.json");
  ASSERT_FALSE(d.is_discarded());
  EXPECT_EQ(textAt(d, "HUD/PauseMenu/Box/Resume/Label"), "继续");
  EXPECT_EQ(textAt(d, "HUD/PauseMenu/SettingsPanel/Title"), "设置");
  // The tool menu was never opened in this run, so a switch that reached only visible labels would
  // fail here.
  EXPECT_EQ(textAt(d, "HUD/ToolMenu/Tabs/Construction/Label"), "建筑") << "the hidden tool menu too";
  EXPECT_EQ(readJson(dir / "prefs.json").value("Language", ""), "zh");

  // The next run, and the main menu, start in Chinese.
  RunResult again = runProgram(dir, "wait 5\ndump menu.json\nquit\n", "");
  ASSERT_EQ(again.status, 0) << again.log;
  json menu = readJson(dir / "menu.json");
  ASSERT_FALSE(menu.is_discarded());
  EXPECT_EQ(textAt(menu, "Canvas/MainPanel/Play/Label"), "开始");
}

}  // namespace bw::e2e
