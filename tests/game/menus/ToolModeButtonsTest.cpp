// The tool menu's row of mode buttons, made from the list of modes at the
// HUD's creation: one button a mode, in the list's order, each choosing its
// mode through the scene's GUIManager.
#include <gtest/gtest.h>

#include <string>

#include "MenusFixture.h"
#include "hud/GUIManager.h"
#include "engine/scene/Event.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tools/ToolModes.h"

namespace bw::test {
namespace {

// A HUD with a tool menu that starts hidden, the button template kept in a
// hidden folder, and (with `services`) the scene's GUIManager.
std::string hud(bool services, const std::string& button = "HUD/Templates/ModeButton") {
  return std::string("[") +
         (services ? R"({"name": "Services", "components": [{"type": "GUIManager"}]},)" : "") +
         R"({"name": "HUD", "components": [{"type": "RectTransform"},
             {"type": "ToolModeButtons", "fields": {"row": "HUD/ToolMenu/Modes", "button": ")" +
         button + R"("}}],
           "children": [
             {"name": "ToolMenu", "active": false, "components": [{"type": "RectTransform"}], "children": [
               {"name": "Modes", "components": [{"type": "RectTransform"}, {"type": "ButtonGroup"}]}]},
             {"name": "Templates", "active": false, "components": [{"type": "RectTransform"}], "children": [
               {"name": "ModeButton", "components": [
                  {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0],
                     "anchoredPosition": [100, 40], "sizeDelta": [150, 46]}},
                  {"type": "Image"}, {"type": "Button"}],
                "children": [{"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]}]}]}])";
}

class ToolModeButtonsTest : public MenusTest {};

TEST_F(ToolModeButtonsTest, OneButtonAModeInTheListsOrderEachChoosingItsMode) {
  engine_.prefs().setString("Language", "zh");  // the labels are written in English whatever is shown
  build(hud(true));
  GameObject& row = at("HUD/ToolMenu/Modes");
  const auto& modes = ToolModes::all();
  ASSERT_EQ(row.transform().childCount(), static_cast<int>(modes.size()));
  const char* labels[] = {"None", "Weld", "Delete", "Duplicate", "Thruster", "Hover ball", "Dynamite"};
  ASSERT_GE(modes.size(), 7u);
  GameObject& services = at("Services");
  for (int i = 0; i < row.transform().childCount(); ++i) {
    GameObject& made = *row.transform().child(i);
    const int number = modes[static_cast<size_t>(i)].number;
    SCOPED_TRACE(made.path());
    EXPECT_EQ(made.name(), "Mode" + std::to_string(number));
    EXPECT_TRUE(made.activeSelf());
    EXPECT_EQ(made.getComponent<RectTransform>()->sizeDelta, (Vec2{150, 46}));
    if (i < 7) {
      EXPECT_EQ(made.getComponentInChildren<Text>(true)->text, labels[i]);
    }
    const auto& calls = made.getComponent<Button>()->onClick.persistentCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].target.get(), &services);
    EXPECT_EQ(calls[0].component, "GUIManager");
    EXPECT_EQ(calls[0].operation, "SetToolMode");
    EXPECT_EQ(calls[0].argument, number);
  }
  // The template stays as it was, out of sight.
  GameObject& templ = at("HUD/Templates/ModeButton");
  EXPECT_FALSE(templ.activeInHierarchy());
  EXPECT_TRUE(templ.getComponent<Button>()->onClick.persistentCalls().empty());
  EXPECT_EQ(templ.getComponentInChildren<Text>(true)->text, "");
}

TEST_F(ToolModeButtonsTest, WhatTheRowLacksIsLogged) {
  build(hud(false));
  EXPECT_TRUE(log_.contains("no GUIManager in the scene; the mode buttons choose no mode"));
  GameObject& row = at("HUD/ToolMenu/Modes");
  ASSERT_GT(row.transform().childCount(), 0) << "the buttons are there, choosing nothing";
  EXPECT_TRUE(row.transform().child(0)->getComponent<Button>()->onClick.persistentCalls().empty());

  log_.clear();
  scene().destroy(scene().find("HUD"));
  frames(1);
  build(hud(true, "HUD/Templates/NoSuchButton"));
  EXPECT_TRUE(log_.contains("no button template; the tool menu has no mode buttons"));
  EXPECT_EQ(at("HUD/ToolMenu/Modes").transform().childCount(), 0);
}

}  // namespace
}  // namespace bw::test
