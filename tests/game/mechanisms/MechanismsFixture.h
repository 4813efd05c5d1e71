#pragma once
// The tool gun on the range, ready to tie constraints: the range's ground
// and services (tools/ToolsFixture.h), a parameter panel for the tools'
// settings, and a gun in hand that shoots from wherever the test puts the
// view. Objects are blocks of any size and mass; a frozen one (a kinematic
// body) stands still in the air as a beam would.
#include <gtest/gtest.h>

#include <string>

#include "contraptions/Parameter.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Joint.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Text.h"
#include "game/tools/ToolsFixture.h"
#include "mechanisms/Constraint.h"
#include "tools/ToolGun.h"
#include "tools/ToolTips.h"

namespace bw::test {

class MechanismsFixture : public ToolsFixture {
 protected:
  void SetUp() override {
    Scene& s = scene();
    s.beginBatch();
    GameObject* tips = s.createObject("Tips");
    GameObject* panel = s.createObject("Panel", tips);
    tips_ = tips->addComponent<ToolTips>();
    tips_->panel.reset(panel);
    tips_->main_name.reset(s.createObject("Caption", panel)->addComponent<Text>());
    hint_ = s.createObject("Hint", panel)->addComponent<Text>();
    tips_->hint.reset(hint_);
    parameter_ = services_->addComponent<Parameter>();
    helper_->parameter = parameter_;

    GameObject* gunObject = s.createObject("ToolGun", camera_);
    AudioSource* shot = gunObject->addComponent<AudioSource>();
    shot->clip = "ToolGunShot";
    shot->playOnAwake = false;
    gun_tool_ = gunObject->addComponent<ToolGun>();
    gun_tool_->distance = 100;
    gun_tool_->tool_tips.reset(tips_);
    gun_tool_->back_manager.reset(back_manager_);
    s.endBatch();
    frames(1);
  }

  // A block of `size` metres and `mass` kg, buildable; frozen: kinematic.
  GameObject* block(const std::string& name, const Vec3& position, const Vec3& size, float mass, bool frozen = false) {
    GameObject* b = scene().createObject(name);
    b->setTag("WeldObject");
    b->setLayer(kObjectLayer);
    b->transform().setPosition(position);
    RigidbodyDesc desc;
    desc.mass = mass;
    desc.isKinematic = frozen;
    b->addComponent<Rigidbody>(desc);
    b->addComponent<BoxCollider>(size);
    return b;
  }

  // Puts the view at `from` looking at `at` and fires the tool gun, as a
  // player aiming there would.
  void shoot(const Vec3& from, const Vec3& at) {
    camera_->transform().setPosition(from);
    const Vec3 dir = (at - from).normalized();
    const Vec3 up = std::fabs(dir.y) > 0.9f ? Vec3::forward() : Vec3::up();
    camera_->transform().setRotation(Quat::lookRotation(dir, up));
    gun_tool_->GetObject();
  }
  // Chooses the mode by its number, as the tool menu's button does.
  void choose(int mode) { gun_tool_->SetMode(mode); }

  // The one constraint of the scene, or null.
  Constraint* onlyConstraint() {
    auto all = scene().findObjectsOfType<Constraint>();
    return all.size() == 1 ? all.front() : nullptr;
  }
  // Holds numbered key `button` for `seconds`, the hub raising it every frame as the keypad does.
  void hold(int button, float seconds) {
    const int n = static_cast<int>(seconds / kDt + 0.5f);
    for (int i = 0; i < n; ++i) {
      hub_->Press(button);
      frames(1);
    }
    hub_->Up(button);
  }
  void seconds(float s) { frames(static_cast<int>(s / kDt + 0.5f)); }

  static constexpr int kRope = 7, kAxis = 8, kBallSocket = 9, kSlider = 10, kWinch = 11, kElastic = 12;

  ToolTips* tips_ = nullptr;
  Text* hint_ = nullptr;
  Parameter* parameter_ = nullptr;
  ToolGun* gun_tool_ = nullptr;
};

}  // namespace bw::test
