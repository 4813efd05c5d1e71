#include "menus/ToolModeButtons.h"

#include <string>

#include "hud/GUIManager.h"
#include "engine/log/Log.h"
#include "engine/scene/Event.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "settings/Language.h"
#include "tools/ToolModes.h"

namespace bw {

BW_REFLECT(ToolModeButtons, Component, field("row", &ToolModeButtons::row),
           field("button", &ToolModeButtons::button))

void ToolModeButtons::awake() {
  GameObject* parent = row.get();
  Button* templ = button.get();
  if (!parent || !templ) {
    Log::warning("ToolModeButtons on \"" + gameObject().path() + "\": " +
                 (parent ? "no button template" : "no row for the buttons") + "; the tool menu has no mode buttons");
    return;
  }
  // The whole scene is built before anything in it wakes, so the services
  // are there, though the locator may not be set yet.
  GUIManager* gui = scene().findObjectOfType<GUIManager>();
  if (!gui)
    Log::warning("ToolModeButtons on \"" + gameObject().path() +
                 "\": no GUIManager in the scene; the mode buttons choose no mode");
  for (const ToolModes::Entry& mode : ToolModes::all()) {
    GameObject* made = scene().instantiate(templ->gameObject(), parent);
    if (!made) break;
    made->setName("Mode" + std::to_string(mode.number));
    made->setActive(true);  // the template may be hidden by its own flag too
    if (Text* label = made->getComponentInChildren<Text>(true))
      label->text = translate(mode.named->caption(), Language::English);
    if (auto* click = made->getComponent<Button>(); click && gui)
      click->onClick.persistentCalls().push_back(
          PersistentCall{Ref<GameObject>(&gui->gameObject()), "GUIManager", "SetToolMode", json(mode.number)});
  }
}

}  // namespace bw
