#pragma once
// A headless scene to fire the guns in: a ground slab and boxes on the layer
// "Object", a player stand-in whose camera carries the gun object (looking
// along +z from 0.5 m above the ground), and the scene services the guns
// reach: the locator, the input switch, the game manager, the undo history.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "flow/GameManager.h"
#include "objects/ObjectModel.h"
#include "services/ScriptHelper.h"
#include "engine/EngineFixture.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "input/ButtonEvent.h"
#include "input/PlatformManager.h"
#include "player/PlayerControllerRigidbody.h"
#include "tools/GraviPushka.h"
#include "undo/BackManager.h"

namespace bw::test {

class ToolsFixture : public EngineTest {
 protected:
  static constexpr float kDt = 1.0f / 60.0f;

  ToolsFixture() : EngineTest(headlessConfig(), "ToolRange", 2) {
    engine_.addSystem(&physics_);
    Scene& s = scene();
    s.beginBatch();

    ground_ = s.createObject("Ground");
    ground_->setLayer(kObjectLayer);
    ground_->transform().setPosition({0, -0.5f, 0});
    ground_->addComponent<BoxCollider>(Vec3{200, 1, 200});

    player_ = s.createObject("Player");
    player_->setTag("Player");
    camera_ = s.createObject("Camera", player_);
    camera_->transform().setLocalPosition({0, 0.5f, 0});
    gun_ = s.createObject("Gun", camera_);
    player_controller_ = player_->addComponent<PlayerControllerRigidbody>();
    player_controller_->setEnabled(false);  // a stand-in: the tests turn the camera themselves
    player_controller_->camera.reset(camera_);
    player_controller_->rotate = true;

    services_ = s.createObject("Services");
    helper_ = services_->addComponent<ScriptHelper>();
    platform_ = services_->addComponent<PlatformManager>();
    hub_ = services_->addComponent<::ButtonEvent>();
    back_manager_ = services_->addComponent<BackManager>();
    game_manager_ = services_->addComponent<GameManager>();
    game_manager_->setEnabled(false);  // only its player reference is read here
    game_manager_->playerController.reset(player_controller_);
    game_manager_->back_manager.reset(back_manager_);
    helper_->platform_manager = platform_;
    helper_->game_manager = game_manager_;
    helper_->button_event = hub_;

    gravi_ = gun_->addComponent<GraviPushka>();
    gravi_->player_controller.reset(player_controller_);
    s.endBatch();
  }

  // The scene goes while the physics system still runs.
  ~ToolsFixture() override { engine_.scenes().setActive(nullptr); }

  void frames(int n = 1) { EngineTest::frames(n, kDt); }

  // A 1 m buildable box (10 kg) with its collider on itself.
  GameObject* box(const std::string& name, const Vec3& position, const std::string& tag = "WeldObject",
                  float mass = 10) {
    GameObject* b = scene().createObject(name);
    b->setTag(tag);
    b->setLayer(kObjectLayer);
    b->transform().setPosition(position);
    RigidbodyDesc desc;
    desc.mass = mass;
    b->addComponent<Rigidbody>(desc);
    b->addComponent<BoxCollider>(Vec3{1, 1, 1});
    return b;
  }
  // A member-shaped child: a tagged box collider without a body below `parent`.
  GameObject* member(const std::string& name, GameObject* parent, const Vec3& localPosition,
                     const std::string& tag = "WeldObject") {
    GameObject* m = scene().createObject(name, parent);
    m->setTag(tag);
    m->setLayer(kObjectLayer);
    m->transform().setLocalPosition(localPosition);
    m->addComponent<BoxCollider>(Vec3{1, 1, 1});
    return m;
  }
  // Turns the view to yaw `degrees` about the world's vertical axis.
  void lookYaw(float degrees) { camera_->transform().setRotation(Quat::euler(0, degrees, 0)); }
  Rigidbody* bodyOf(GameObject* obj) { return obj ? obj->getComponent<Rigidbody>() : nullptr; }

  PhysicsSystem physics_;
  GameObject* ground_ = nullptr;
  GameObject* player_ = nullptr;
  GameObject* camera_ = nullptr;
  GameObject* gun_ = nullptr;
  GameObject* services_ = nullptr;
  PlayerControllerRigidbody* player_controller_ = nullptr;
  ScriptHelper* helper_ = nullptr;
  PlatformManager* platform_ = nullptr;
  ::ButtonEvent* hub_ = nullptr;
  BackManager* back_manager_ = nullptr;
  GameManager* game_manager_ = nullptr;
  GraviPushka* gravi_ = nullptr;
};

}  // namespace bw::test
