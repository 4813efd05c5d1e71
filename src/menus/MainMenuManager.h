#pragma once
// The menu scene's manager: shows one of its four panels (main, maps, saves,
// information), opens a map empty or with a save, and opens two outside pages.
// Escape on the maps, saves or information panel goes back to the main panel;
// the main panel's Quit ends the program on the desktop (touch builds have no
// Quit: it is hidden there).
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class MainMenuManager : public Component {
  BW_COMPONENT(MainMenuManager)

 public:
  // The manager of the running menu scene; set at its creation. Weak, so it
  // reads null once that menu is gone.
  static MainMenuManager* Instance() { return instance_.get(); }

  // Set in the scene.
  Ref<GameObject> main_menu;
  Ref<GameObject> load_menu;   // the maps panel
  Ref<GameObject> saves_menu;  // holds the saves list's entries
  Ref<GameObject> info_menu;
  Ref<GameObject> settings_menu;  // the settings panel, shown over the main panel; Escape closes it
  Ref<GameObject> quit_button;  // hidden on touch builds

  static constexpr const char* kFullVersionUrl = "https://play.google.com/store/apps/details?id=com.brasswick.full";
  static constexpr const char* kCommunityUrl = "https://vk.com/brasswick";

  void awake() override;
  void update() override;

  void MainMenu();
  void LoadMenu();
  void SavesMenu();
  void InfoMenu();
  // Stores `namesave` under "Level" and opens the map scene `map`, when the
  // Maps page has a button that starts `map`; otherwise logs and does nothing.
  void LoadLevelFile(std::string namesave, std::string map);
  // Stores the empty string under "Level" and opens the map scene `map`.
  void LoadLevelEmptry(std::string map);
  void OpenURLFullVersion();
  void OpenVk();
  // Ends the program with status 0.
  void Quit();

 private:
  void show(const Ref<GameObject>& panel);
  static void openMap(const std::string& level, const std::string& map);
  // Whether a button of the Maps page starts `map` (LoadLevelEmptry with it).
  bool mapsPageOffers(const std::string& map) const;

  // The saves list on our own object (the saves panel's entries); rebuilt by
  // SavesMenu. Reached by its bound operation, as it is the persistence
  // code's component.
  Ref<Component> savesList;
  static Ref<MainMenuManager> instance_;
};

}  // namespace bw
