// The captions' language through the real program: English by default,
// Chinese from the preference or from the system's locale, and switched in
// the settings while the game runs.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

using nlohmann::json;

// Each test runs the program in a working directory of its own with a script of commands, then
// reads back the JSON dumps that script wrote and compares captions by object path. The language
// goes in through a prefs.json written before the run, an environment setting, or clicks in the
// settings. The exit status is asserted first, because the dumps mean little after a run that
// failed.
constexpr const char* kPauseAndShoot =
    "wait 20\nkey press Escape\nwait 3\nscreenshot paused.png\ndump paused.json\nquit\n";

struct Captions {
  std::string resume, save, settings, quit;
};

// A dump that does not parse gives four empty strings, so the caller's comparisons fail with a
// readable mismatch instead of an exception from indexing bad JSON.
Captions captionsIn(const std::filesystem::path& dump) {
  json d = readJson(dump);
  if (d.is_discarded()) return {};
  return {textAt(d, "HUD/PauseMenu/Box/Resume/Label"), textAt(d, "HUD/PauseMenu/Box/Save/Label"),
          textAt(d, "HUD/PauseMenu/SettingsButton/Label"), textAt(d, "HUD/PauseMenu/Box/Exit/Label")};
}

}  // namespace

// The last case sets the two sources against each other: a Chinese locale with an "en" preference
// must show English, so the preference wins.
TEST(Language, EnglishByDefaultChineseFromThePreferenceOrTheLocale) {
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
    // All cases share the same expectations, so the trace is what tells which one failed.
    SCOPED_TRACE(c.name);
    // A directory for each case keeps the "zh" preference of "chosen" away from "locale", which
    // must get its Chinese from the environment alone.
    auto dir = workDir(std::string("language-") + c.name);
    // An empty string writes no file at all, not an empty one. The temporary stream closes at the
    // end of the statement, so the text is on disk before the program starts.
    if (*c.prefs) std::ofstream(dir / "prefs.json") << c.prefs;
    RunResult run = runProgram(dir, kPauseAndShoot, "--scene Sandbox", c.env);
    ASSERT_EQ(run.status, 0) << run.log;
    const Captions shown = captionsIn(dir / "paused.json");
    EXPECT_EQ(shown.resume, c.chinese ? "继续" : "Resume");
    EXPECT_EQ(shown.save, c.chinese ? "保存" : "Save");
    EXPECT_TRUE(std::filesystem::exists(dir / "paused.png"));
  }
}

// Both runs share one directory: the prefs.json left by the first is the only thing that tells the
// second to use Chinese.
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
  // The script never opens the tool menu, so this caption has to change without being shown.
  EXPECT_EQ(textAt(d, "HUD/ToolMenu/Tabs/Construction/Label"), "建筑") << "the hidden tool menu too";
  // A missing key reads as "", which fails the comparison.
  EXPECT_EQ(readJson(dir / "prefs.json").value("Language", ""), "zh");

  // The next run, and the main menu, start in Chinese.
  RunResult again = runProgram(dir, "wait 5\ndump menu.json\nquit\n", "");
  ASSERT_EQ(again.status, 0) << again.log;
  json menu = readJson(dir / "menu.json");
  ASSERT_FALSE(menu.is_discarded());
  EXPECT_EQ(textAt(menu, "Canvas/MainPanel/Play/Label"), "开始");
}

// In Chinese every caption a player reads is Chinese: the key hints (with the
// body switch's own hint added on Arena, and another body's hints), the
// quality levels' names, the catalogue's captions and the search field's
// placeholder. What the player types stays as typed.
TEST(Language, InChineseTheKeyHintsQualityNamesCaptionsAndPlaceholderAreTranslated) {
  auto dir = workDir("language-everything");
  std::ofstream(dir / "prefs.json") << R"({"Language": "zh"})";
  // Tab is pressed five times in all: the first press leads to the dump of body 2/5, and the other
  // four complete the round of five before Q.
  RunResult run = runProgram(dir,
                             "wait 20\ndump hud.json\nkey press Tab\nwait 20\ndump body.json\nkey press Tab\nwait 3\n"
                             "key press Tab\nwait 3\nkey press Tab\nwait 3\nkey press Tab\nwait 3\n"
                             "key press Q\nwait 20\ndump tools.json\nkey press Q\nwait 3\n"
                             "key press Escape\nwait 3\nclick HUD/PauseMenu/SettingsButton\nwait 3\n"
                             "click HUD/PauseMenu/SettingsPanel/Quality\nwait 20\nscreenshot settings.png\n"
                             "dump settings.json\nquit\n",
                             "--scene Arena");
  ASSERT_EQ(run.status, 0) << run.log;
  const json hud = readJson(dir / "hud.json"), body = readJson(dir / "body.json"), tools = readJson(dir / "tools.json"),
             settings = readJson(dir / "settings.json");
  const std::string hints = textAt(hud, "HUD/PlayPanel/KeyHints");
  EXPECT_NE(hints.find("W A S D 行走"), std::string::npos) << hints;
  EXPECT_NE(hints.find("Tab 下一个身体"), std::string::npos) << hints;
  // Catches an English hint left standing beside the translated ones.
  EXPECT_EQ(hints.find("next body"), std::string::npos) << hints;
  EXPECT_EQ(textAt(hud, "HUD/Lives"), "生命 3");
  const std::string bodyHints = textAt(body, "HUD/PlayPanel/KeyHints");
  EXPECT_NE(bodyHints.find("身体 2/5"), std::string::npos) << bodyHints;
  EXPECT_EQ(bodyHints.find("walk"), std::string::npos) << bodyHints;

  EXPECT_EQ(textAt(tools, "HUD/ToolMenu/Search/Placeholder"), "搜索");
  // Counts the captions checked, so that the loop cannot pass by matching nothing.
  int captions = 0;
  for (const auto& o : tools["objects"]) {
    const std::string path = o["path"].get<std::string>();
    // The length test must come first: for a path shorter than the 8 characters of "/Caption",
    // size() - 8 would wrap round and compare would throw.
    if (path.size() < 8 || path.compare(path.size() - 8, 8, "/Caption") != 0) continue;
    const std::string caption = textAt(tools, path);
    if (caption.empty()) continue;
    ++captions;
    // Three Latin letters in a row count as untranslated English; a shorter run, such as a unit
    // like "kg", passes.
    EXPECT_FALSE(std::regex_search(caption, std::regex("[A-Za-z]{3}"))) << path << ": " << caption;
  }
  EXPECT_GE(captions, 24);

  EXPECT_EQ(textAt(settings, "HUD/PauseMenu/SettingsPanel/Quality/List/Item0/Label"), "极低");
  EXPECT_EQ(textAt(settings, "HUD/PauseMenu/SettingsPanel/Quality/List/Item5/Label"), "极致");
  EXPECT_EQ(textAt(settings, "HUD/PauseMenu/SettingsPanel/Quality/Label"), "高");
  EXPECT_EQ(textAt(settings, "HUD/PauseMenu/SettingsPanel/GravityY/Value"), "-9.8 m/s²") << "values keep their units";
}

// A save named like a caption of the table keeps its name in the saves list.
TEST(Language, TheSavesListShowsTheSavesOwnNames) {
  auto dir = workDir("language-saves");
  std::ofstream(dir / "prefs.json") << R"({"Language": "zh"})";
  // An ofstream does not create folders, so without this the save would silently not be written.
  std::filesystem::create_directories(dir / "Assets/SavePc");
  // The file is called "Save" because that is also a button's caption, shown as "保存" in Chinese; a
  // list that translated its entries would change it.
  std::ofstream(dir / "Assets/SavePc/Save.xml") << "<Sandbox>\n</Sandbox>\n";
  RunResult run = runProgram(dir, "wait 5\nclick Canvas/MainPanel/Saves\nwait 40\ndump saves.json\nquit\n", "");
  ASSERT_EQ(run.status, 0) << run.log;
  const json saves = readJson(dir / "saves.json");
  int named = 0;
  for (const auto& o : saves["objects"]) {
    const std::string path = o["path"].get<std::string>();
    // rfind from position 0 can match only at the start, so this keeps active objects below the
    // list's content and skips the rest.
    if (path.rfind("Canvas/SavesPanel/List/Content/", 0) != 0 || !o["active"].get<bool>()) continue;
    const std::string text = textAt(saves, path);
    EXPECT_NE(text, "保存") << path;
    // The comparison adds 1 when true, so the final count also catches a save listed twice.
    named += text == "Save";
  }
  EXPECT_EQ(named, 1);
}

// A save name typed in Chinese mode is kept as typed, even one that is an
// English caption of the table.
TEST(Language, WhatThePlayerTypesIsNotTranslated) {
  auto dir = workDir("language-typed");
  std::ofstream(dir / "prefs.json") << R"({"Language": "zh"})";
  // "Close" is set through the input field's own method, and the wait before the dump gives a
  // translation time to show.
  RunResult run = runProgram(dir,
                             "wait 20\nkey press Escape\nwait 3\ncall HUD/PauseMenu/Box/SaveName InputField.SetText Close\n"
                             "wait 30\ndump typed.json\nquit\n",
                             "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  const json typed = readJson(dir / "typed.json");
  EXPECT_EQ(textAt(typed, "HUD/PauseMenu/Box/SaveName/Text"), "Close");
}

}  // namespace bw::e2e
