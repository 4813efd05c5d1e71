#include "hud/GUIManager.h"

#include "flow/GameManager.h"
#include "hud/RightPanel.h"
#include "services/ScriptHelper.h"
#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Event.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "input/PlatformManager.h"
#include "hud/CataloguePictures.h"
#include "services/HostServices.h"
#include "persistence/SaveAndLoad.h"
#include "player/PlayerControllerRigidbody.h"
#include "settings/Language.h"
#include "tools/ToolGun.h"

namespace bw {

BW_REFLECT_RECORD(MyObject, field("obj", &MyObject::obj), field("texture", &MyObject::texture))
BW_REFLECT_RECORD(Child_Category, field("name", &Child_Category::name), field("parent", &Child_Category::parent),
                  field("objects", &Child_Category::objects), field("objects_test", &Child_Category::objects_test),
                  field("image", &Child_Category::image))
BW_REFLECT_RECORD(Category, field("name", &Category::name), field("child_category", &Category::child_category))

BW_REFLECT(GUIManager, Component, field("controller_type", &GUIManager::controller_type),
           field("category", &GUIManager::category), field("rawImage", &GUIManager::rawImage).required(),
           field("saveAndLoad", &GUIManager::saveAndLoad).required(), field("right_panel", &GUIManager::right_panel).required(),
           field("additional_gui", &GUIManager::additional_gui).required(), field("play_gui", &GUIManager::play_gui).required(),
           field("car_gui", &GUIManager::car_gui).required(), field("toolsMenu", &GUIManager::toolsMenu).required(),
           field("pauseMenu", &GUIManager::pauseMenu).required(), readonly("file_save_name", &GUIManager::fileSaveName),
           readonly("save_status", &GUIManager::saveStatus),
           op("ToolMenu", &GUIManager::ToolMenu), op("Pause", &GUIManager::Pause),
           op("SetToolMode", &GUIManager::SetToolMode), op("SetFileName", &GUIManager::SetFileName),
           op("Save", &GUIManager::Save), op("Exit", &GUIManager::Exit),
           op("ChangeController", &GUIManager::ChangeController))

namespace {

GameManager* sceneGameManager() {
  ScriptHelper* helper = ScriptHelper::Instance();
  return helper ? helper->game_manager.get() : nullptr;
}

}  // namespace

void GUIManager::setActive(const Ref<GameObject>& obj, bool active) {
  if (GameObject* o = obj.get()) o->setActive(active);
}

void GUIManager::awake() { GenerationObjectPictures(); }

void GUIManager::update() {
  Input& input = Engine::current().input();
  // Keys typed into a field reach only the field (the input sees to that);
  // behind the pause menu Q does nothing: opening the tool menu there would
  // restart the clock under a menu that stays on screen.
  if (input.getKeyDown(Key::Q) && !pauseMenuOpen()) ToolMenu();
  if (input.getKeyDown(Key::Escape)) Pause();
}

// ---- spawn menu -------------------------------------------------------------

void GUIManager::GenerationObjectPictures() {
  RawImage* templ = rawImage.get();
  if (!templ) {
    if (!category.empty()) Log::warning("GUIManager on \"" + gameObject().path() + "\": no picture button template");
    return;
  }
  for (Category& cat : category) {
    for (Child_Category& sub : cat.child_category) {
      for (MyObject& entry : sub.objects_test) {
        Rigidbody* body = entry.obj.get();
        if (!body) {
          Log::warning("catalogue \"" + cat.name + "/" + sub.name + "\": an entry without a template is skipped");
          continue;
        }
        // A ragdoll's entry names one of its parts: the picture shows the whole template.
        GameObject& tmpl = *body->gameObject().transform().root();
        if (!entry.texture) entry.texture = CataloguePictures::pictureOf(tmpl);

        GameObject* clone = scene().instantiate(templ->gameObject());
        clone->setName("Picture-" + tmpl.name());
        if (auto* raw = clone->getComponent<RawImage>()) raw->texture = entry.texture;
        CataloguePictures::setCaption(*clone, CataloguePictures::captionOf(tmpl.name()));
        if (auto* button = clone->getComponent<Button>()) AddListener(*button, *body);
        sub.image.emplace_back(clone);
        if (GameObject* container = sub.parent.get()) {
          clone->transform().setParent(container, true);
          clone->transform().setLocalScale({1, 1, 1});
        }
      }
    }
  }
}

void GUIManager::AddListener(Button& picture, Rigidbody& entryBody) {
  // The whole template, also when the rigid body sits below its root (a
  // ragdoll's body parts): spawning a part alone would tear it off.
  Ref<GameObject> entryRoot(entryBody.gameObject().transform().root());
  picture.onClick.addListener([entryRoot] {
    GameManager* gm = sceneGameManager();
    GameObject* templateRoot = entryRoot.get();
    if (!gm || !templateRoot) {
      Log::warning(gm ? "spawn menu: the template is gone" : "spawn menu: no game manager in this scene");
      return;
    }
    gm->Buld(templateRoot);
  });
}

// ---- HUD states -------------------------------------------------------------

void GUIManager::resetRightPanel() {
  if (RightPanel* panel = right_panel.get()) panel->Reset();
}

bool GUIManager::pauseMenuOpen() const {
  const GameObject* menu = pauseMenu.get();
  return menu && menu->activeSelf();
}

void GUIManager::showSaveStatus(std::string status) {
  save_status_ = std::move(status);
  GameObject* menu = pauseMenu.get();
  GameObject* shown = menu ? menu->transform().find("Box/SaveStatus") : nullptr;
  if (Text* text = shown ? shown->getComponent<Text>() : nullptr) text->text = save_status_;
}

void GUIManager::stopRightPanel(GameManager& gm) {
  RightPanel* panel = right_panel.get();
  if (panel) {
    panel->Reset();  // drops a held object
    if (panel->rotating()) panel->RotateDown();  // rotating with nothing held ends too
  }
  // Both turn the look back on; while paused it stays off, so the mouse
  // travel to Resume does not swing the view. Resuming turns it on again.
  if (PlayerControllerRigidbody* player = gm.playerController.get()) player->rotate = false;
}

void GUIManager::ToolMenu() {
  GameManager* gm = sceneGameManager();
  if (!gm) {
    Log::warning("ToolMenu: no game manager in this scene");
    return;
  }
  gm->Pause(false);
  bool paused = gm->pause;
  setActive(toolsMenu, paused);
  // Seated, the driving panel stands in for the on-foot panels: closing the
  // menu must not bring those back under the seat.
  if (controller_type == Controller_Type::Car)
    setActive(car_gui, !paused);
  else
    for (auto& panel : play_gui) setActive(panel, !paused);
  // The held object may still be rotating behind the menu: the look then
  // stays with it, not with the view.
  RightPanel* panel = right_panel.get();
  if (!paused && panel && panel->rotating())
    if (PlayerControllerRigidbody* player = gm->playerController.get()) player->rotate = false;
}

void GUIManager::Pause() {
  GameManager* gm = sceneGameManager();
  if (!gm) {
    Log::warning("Pause: no game manager in this scene");
    return;
  }
  gm->Pause(true);
  bool paused = gm->pause;
  setActive(pauseMenu, paused);
  if (paused) {
    stopRightPanel(*gm);
    showSaveStatus("");
    // What the player types next is most likely a save name. Not on touch
    // screens, where a focused field brings up the on-screen keyboard.
    ScriptHelper* helper = ScriptHelper::Instance();
    PlatformManager* platform = helper ? helper->platform_manager.get() : nullptr;
    GameObject* menu = pauseMenu.get();
    if (menu && platform && platform->control == PlatformManager::Control::Pc)
      if (InputField* name = menu->getComponentInChildren<InputField>()) name->activateInputField();
  }
  for (auto& panel : additional_gui) setActive(panel, !paused);
  if (controller_type == Controller_Type::Car) {
    setActive(car_gui, !paused);
  } else {
    for (auto& panel : play_gui) setActive(panel, !paused);
  }
  HostServices::showNativeAd();
}

void GUIManager::SetToolMode(int mode) {
  GameManager* gm = sceneGameManager();
  ToolGun* gun = gm ? gm->toolGun.get() : nullptr;
  if (!gun) {
    Log::warning("SetToolMode: no tool gun in this scene");
    return;
  }
  gun->SetMode(mode);
}

void GUIManager::SetFileName(std::string file_name) {
  file_save_name_ = std::move(file_name);
  file_save_name_set_ = true;
}

void GUIManager::Save() {
  Log::info(file_save_name_);
  const std::string notSaved = translate("Not saved:") + " ";
  if (!file_save_name_set_ || file_save_name_.empty()) {
    showSaveStatus(notSaved + translate("type a name first"));
  } else if (GameObject* target = saveAndLoad.get(); SaveAndLoad* saves = target ? target->getComponent<SaveAndLoad>() : nullptr) {
    saves->Save(file_save_name_);
    if (saves->lastSaveWritten())
      showSaveStatus(translate("Saved") + " " + file_save_name_);
    else
      showSaveStatus(notSaved + saves->lastSaveFailure());
  } else {
    Log::warning("HUD: no SaveAndLoad to save with");
    showSaveStatus(notSaved + translate("this map cannot be saved"));
  }
  HostServices::showNativeAd();
}

void GUIManager::Exit() {
  Engine& engine = Engine::current();
  engine.time().setTimeScale(1);
  // Gravity is the engine's, not the map's: an X pressed on the map would
  // otherwise tip the menu's display props off the screen.
  engine.setGravity({0, -9.81f, 0});
  engine.scenes().loadScene(1);
  HostServices::showInterstitialThenLoading();
}

void GUIManager::ChangeController(Controller_Type t) {
  controller_type = t;
  if (t == Controller_Type::Car) {
    resetRightPanel();
    for (auto& panel : play_gui) setActive(panel, false);
    setActive(car_gui, true);
  } else {
    setActive(car_gui, false);
    for (auto& panel : play_gui) setActive(panel, true);
  }
}

}  // namespace bw
