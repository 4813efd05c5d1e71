// The settings panel through the real program: its quality list opens over
// the rows below it, in the main menu as on the maps, so that every entry
// is picked where the player sees it.
#include <gtest/gtest.h>

#include <string>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

using nlohmann::json;

struct Panel {
  const char* name;
  const char* open;  // the script that shows the panel
  const char* path;  // the panel's path, with a slash
  const char* args;
};

const Panel kPanels[] = {
    {"menu", "wait 3\nclick Canvas/MainPanel/Settings\nwait 2\n", "Canvas/SettingsPanel/", "--frames 2000"},
    {"pause", "wait 30\nkey press Escape\nwait 2\nclick HUD/PauseMenu/SettingsButton\nwait 2\n",
     "HUD/PauseMenu/SettingsPanel/", "--scene Sandbox --frames 2000"},
};

}  // namespace

// In the main menu the list reaches down over the dead zone, the language
// buttons and the back button: a click on "Very High" or "Ultra" must pick
// the level, not the button beneath it.
TEST(SettingsPanelList, EveryEntryIsPickedWhereItIsShownOnBothPanels) {
  for (const Panel& panel : kPanels) {
    auto dir = workDir(std::string("settings-list-") + panel.name);
    std::string script = panel.open;
    for (int entry : {4, 5, 1}) {
      const std::string item = std::string(panel.path) + "Quality/List/Item" + std::to_string(entry);
      script += std::string("click ") + panel.path + "Quality\nwait 2\nclick " + item + "\nwait 2\ndump picked" +
                std::to_string(entry) + ".json\n";
    }
    script += "quit\n";
    RunResult run = runProgram(dir, script, panel.args);
    ASSERT_EQ(run.status, 0) << panel.name << "\n" << run.log;
    for (int entry : {4, 5, 1}) {
      const json picked = readJson(dir / ("picked" + std::to_string(entry) + ".json"));
      ASSERT_FALSE(picked.is_discarded()) << panel.name;
      const char* names[] = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
      EXPECT_EQ(textAt(picked, std::string(panel.path) + "Quality/Label"), names[entry]) << panel.name << " " << entry;
      EXPECT_TRUE(activeAt(picked, std::string(panel.path).substr(0, std::string(panel.path).size() - 1)))
          << panel.name << ": the panel stays open after entry " << entry;
    }
    const json prefs = readJson(dir / "prefs.json");
    EXPECT_EQ(prefs.value("QualityLevel", -1), 1) << panel.name << " " << prefs.dump();
    EXPECT_FALSE(prefs.contains("Language")) << panel.name << ": no language button was pressed " << prefs.dump();
  }
}

}  // namespace bw::e2e
