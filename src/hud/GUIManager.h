#pragma once
// The heads-up display of a map scene: it switches between the play panels,
// the tool menu and the pause menu, between the on-foot panels and the
// driving panel, carries the save name typed by the player, saves, and leaves
// for the menu scene. At creation it builds the spawn menu from the scene's
// catalogue: one picture button per entry, in the container of its
// sub-category.
//
// One per map scene, on the services object beside PlatformManager and
// SitdownHelper, which take it from there at creation.
#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Reflection.h"
#include "services/HudState.h"

namespace bw {

class Rigidbody;
class RawImage;
class Button;
class RightPanel;
class GameManager;

// One catalogue entry: a template and its picture.
struct MyObject {
  BW_RECORD(MyObject)
  // The rigid body on the root of the entry's template; the template is the
  // object that carries it (a template-store object, "$Name" in scene files).
  Ref<Rigidbody> obj;
  // The entry's picture. Left empty in the scene, it is rendered from the
  // template (and cached) when the menu is built.
  TextureRef texture;
};

struct Child_Category {
  BW_RECORD(Child_Category)
  std::string name;  // for the scene's author only
  // The UI container that receives this sub-category's picture buttons; its
  // own layout arranges them.
  Ref<GameObject> parent;
  std::vector<Ref<Rigidbody>> objects;  // not read by the game
  std::vector<MyObject> objects_test;   // the entries, in menu order
  // Receives each picture button made for this sub-category, in order.
  std::vector<Ref<GameObject>> image;
};

struct Category {
  BW_RECORD(Category)
  std::string name;  // for the scene's author only
  std::vector<Child_Category> child_category;  // in menu order
};

class GUIManager : public Component, public HudState {
  BW_COMPONENT(GUIManager)

 public:
  // What the player controls.
  using Controller_Type = bw::Controller_Type;

  // ---- set in the scene ----
  Controller_Type controller_type = Controller_Type::Player;  // read by PlatformManager
  std::vector<Category> category;  // the catalogue
  Ref<RawImage> rawImage;          // template of a picture button (a raw image with a button)
  // The object carrying the scene's SaveAndLoad, which performs saving.
  Ref<GameObject> saveAndLoad;
  // The touch action panel; reset when the game pauses and when the player
  // sits down.
  Ref<RightPanel> right_panel;
  std::vector<Ref<GameObject>> additional_gui;  // hidden while the pause menu is open
  std::vector<Ref<GameObject>> play_gui;        // the on-foot HUD panels
  Ref<GameObject> car_gui;                      // the driving panel
  Ref<GameObject> toolsMenu;
  Ref<GameObject> pauseMenu;

  void awake() override;
  void update() override;

  // ---- spawn menu ----
  void GenerationObjectPictures();
  // Adds to the picture's click event a listener that spawns the template
  // whose rigid body is `entryBody`.
  void AddListener(Button& picture, Rigidbody& entryBody);

  // ---- bound to keys, buttons and input fields ----
  void ToolMenu();   // key Q
  void Pause();      // key Escape
  void SetToolMode(int mode);
  void SetFileName(std::string file_name);
  void Save();
  void Exit();
  // Called by SitdownHelper when the player sits down (Car) and stands up (Player).
  void ChangeController(Controller_Type t) override;
  Controller_Type controllerType() const override { return controller_type; }

  // Whether the pause menu is on screen. Behind it the keys that change the
  // world or the hand do nothing: undo, redo, the weapon switch, the tool
  // menu; the first two also come from the gamepad's Back.
  bool pauseMenuOpen() const override;

  // What the pause menu's text "SaveStatus" shows after Save: "Saved NAME",
  // or "Not saved: " and why. Empty until a save is tried in this pause.
  const std::string& saveStatus() const { return save_status_; }

  // The save name as last given by SetFileName; empty until then.
  const std::string& fileSaveName() const { return file_save_name_; }

 private:
  void showSaveStatus(std::string status);
  void resetRightPanel();
  // Pausing: the action panel to rest, rotating off, the look off.
  void stopRightPanel(GameManager& gm);
  static void setActive(const Ref<GameObject>& obj, bool active);

  std::string file_save_name_;
  bool file_save_name_set_ = false;
  std::string save_status_;
};

}  // namespace bw
