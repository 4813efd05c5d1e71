#include "menus/MainMenuManager.h"

#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/ui/Button.h"
#include "services/HostServices.h"

namespace bw {

BW_REFLECT(MainMenuManager, Component, field("main_menu", &MainMenuManager::main_menu),
           field("load_menu", &MainMenuManager::load_menu), field("saves_menu", &MainMenuManager::saves_menu),
           field("info_menu", &MainMenuManager::info_menu),
           field("settings_menu", &MainMenuManager::settings_menu), field("quit_button", &MainMenuManager::quit_button),
           op("MainMenu", &MainMenuManager::MainMenu),
           op("LoadMenu", &MainMenuManager::LoadMenu), op("SavesMenu", &MainMenuManager::SavesMenu),
           op("InfoMenu", &MainMenuManager::InfoMenu), op("LoadLevelEmptry", &MainMenuManager::LoadLevelEmptry),
           op("OpenURLFullVersion", &MainMenuManager::OpenURLFullVersion), op("OpenVk", &MainMenuManager::OpenVk),
           op("Quit", &MainMenuManager::Quit))

Ref<MainMenuManager> MainMenuManager::instance_;

void MainMenuManager::awake() {
  instance_.reset(this);
  // The menu's display props fall straight down, whatever gravity the map
  // that was left had (however it was left).
  Engine::current().setGravity({0, -9.81f, 0});
  savesList.reset(gameObject().getComponent("SavesList"));
  // A phone leaves through its own back and home keys.
  if (Engine::current().config().mobile)
    if (GameObject* quit = quit_button.get()) quit->setActive(false);
}

void MainMenuManager::update() {
  if (!Engine::current().input().getKeyDown(Key::Escape)) return;
  // The settings panel stands over the main panel: Escape closes it first.
  if (GameObject* settings = settings_menu.get(); settings && settings->activeSelf()) {
    settings->setActive(false);
    return;
  }
  const GameObject* main = main_menu.get();
  if (main && !main->activeSelf()) MainMenu();
}

// Turns the wanted panel on, then the other three off. Comparing the objects keeps the wanted one
// from being switched off again in the loop.
void MainMenuManager::show(const Ref<GameObject>& panel) {
  if (GameObject* p = panel.get()) p->setActive(true);
  for (const Ref<GameObject>* other : {&main_menu, &load_menu, &saves_menu, &info_menu})
    if (other->get() != panel.get())
      if (GameObject* o = other->get()) o->setActive(false);
}

void MainMenuManager::MainMenu() { show(main_menu); }
void MainMenuManager::LoadMenu() { show(load_menu); }
void MainMenuManager::InfoMenu() { show(info_menu); }

void MainMenuManager::SavesMenu() {
  show(saves_menu);
  Component* list = savesList.get();
  if (!list) return;
  // The list is rebuilt on every visit, so saves made or removed since the last one are taken into
  // account. The empty monostate stands for "no argument".
  if (const OpInfo* rebuild = list->type().findOp("GetListSaves")) rebuild->call(*list, std::monostate{});
}

void MainMenuManager::openMap(const std::string& level, const std::string& map) {
  Engine& engine = Engine::current();
  // A name that is no scene would leave "Level" pointing at a save for a map
  // that never opens; check first.
  if (!engine.scenes().findByName(map)) {
    Log::error("menu: no map scene named \"" + map + "\"");
    return;
  }
  // Stored before the load is requested, so the name is already in place when the map starts.
  engine.prefs().setString("Level", level);
  engine.scenes().loadScene(map);
}

bool MainMenuManager::mapsPageOffers(const std::string& map) const {
  const GameObject* page = load_menu.get();
  if (!page) return false;
  for (const Button* b : page->getComponentsInChildren<Button>(true))
    for (const PersistentCall& call : b->onClick.persistentCalls())
      if (call.operation == "LoadLevelEmptry" && call.argument.is_string() && call.argument.get<std::string>() == map)
        return true;
  return false;
}

void MainMenuManager::LoadLevelFile(std::string namesave, std::string map) {
  // A save names its map in its own first line, which anyone can edit: only
  // the maps a player can start from the Maps page open, never the menu,
  // the start scene or a test scene.
  if (!mapsPageOffers(map)) {
    Log::warning("menu: the save \"" + namesave + "\" names \"" + map + "\", which is not a map of the Maps page; not opened");
    return;
  }
  openMap(namesave, map);
}

// The empty name replaces one left by an earlier game, so the map does not open with that save.
void MainMenuManager::LoadLevelEmptry(std::string map) { openMap("", map); }

void MainMenuManager::OpenURLFullVersion() { HostServices::openUrl(kFullVersionUrl); }

void MainMenuManager::OpenVk() { HostServices::openUrl(kCommunityUrl); }

void MainMenuManager::Quit() {
  Log::info("menu: quit");
  Engine::current().requestQuit(0);
}

}  // namespace bw
