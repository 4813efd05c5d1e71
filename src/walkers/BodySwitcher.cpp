/*
 * Moves the player between the regular body and the alternates by switching objects on and off and
 * carrying position and heading across. `current` ties it together: 0 means the regular player, k
 * means bodies[k - 1], and bodyAt and viewAt turn it into objects. start must run first, since it
 * fills the view offsets, saved button calls and hint text used later. Switch picks an index and
 * passes it to SwitchTo, which makes the handover and then has followPlayerButtons redirect the
 * HUD. In between, lateUpdate drags the hidden regular player along, and onDisable undoes the
 * switch.
 */
#include "walkers/BodySwitcher.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "services/ScriptHelper.h"
#include "engine/anim/Animator.h"
#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "input/PlatformManager.h"
#include "player/PlayerControllerRigidbody.h"
#include "vehicles/SitdownHelper.h"
#include "walkers/CharacterControllerSimple.h"
#include "walkers/GravityFPSWalker.h"
#include "walkers/PlayerController.h"
#include "walkers/PlayerControllerRigidbody1.h"

namespace bw {

BW_REFLECT(BodySwitcher, Component, field("player", &BodySwitcher::player), field("bodies", &BodySwitcher::bodies),
           field("views", &BodySwitcher::views), field("switch_button", &BodySwitcher::switch_button),
           field("hints", &BodySwitcher::hints), field("key_hints", &BodySwitcher::key_hints),
           field("current", &BodySwitcher::current), op("Switch", &BodySwitcher::Switch),
           op("SwitchTo", &BodySwitcher::SwitchTo))

namespace {

constexpr const char* kPlayerName = "Player";
constexpr const char* kButtonPath = "HUD/PlayPanel/BodySwitch";
constexpr const char* kHintsPath = "HUD/PlayPanel/KeyHints";
// A body without physics is set this far above the ground it stands on:
// every body has its origin at the middle of a 1.8 m figure.
constexpr float kOriginAboveFeet = 0.9f;  // m
// With the origin 0.9 m above the feet, this reaches about 2.1 m below them; ground deeper than
// that is not found and the old height stays.
constexpr float kGroundSearch = 3.0f;     // m below the old body's origin

bool keepsItsOwnHeight(const GameObject& body) {
  return body.getComponent<Rigidbody>() || body.getComponent<CharacterController>();
}

// A walker that stores its own yaw has to be told through face(): PlayerController, for one, turns
// back toward its stored yaw every frame, so a bare rotation would not last. The first component
// found takes the heading; the transform is turned directly only when there is none of them.
void turnTo(GameObject& body, float yaw) {
  if (auto* c = body.getComponent<PlayerControllerRigidbody>()) return c->face(yaw);
  if (auto* c = body.getComponent<PlayerControllerRigidbody1>()) return c->face(yaw);
  if (auto* c = body.getComponent<PlayerController>()) return c->face(yaw);
  if (auto* c = body.getComponent<GravityFPSWalker>()) return c->face(yaw);
  body.transform().setRotation(Quat::euler(0, yaw, 0));
}

}  // namespace

// The camera comes before the body because a walker may turn only its look pivot, as
// GravityFPSWalker does, leaving the body's own forward behind.
float bodyHeading(const GameObject& body) {
  const Camera* camera = body.getComponentInChildren<Camera>(true);
  const Transform& view = camera ? camera->transform() : body.transform();
  Vec3 forward = view.forward();
  forward.y = 0;
  if (forward.sqrLength() < 1e-10f) {
    // Straight up or down: the view's up points where it faces.
    forward = view.up() * (view.forward().y > 0 ? -1.0f : 1.0f);
    forward.y = 0;
  }
  if (forward.sqrLength() < 1e-10f) return 0;
  // Yaw counts from +z toward +x: a forward of (1, 0, 0) gives 90, and (-1, 0, 0) gives -90, which
  // wraps to 270.
  return wrapAngle360(std::atan2(forward.x, forward.z) * kRadToDeg);
}

void BodySwitcher::start() {
  if (!player) player.reset(scene().find(kPlayerName));
  if (!player) Log::warning("BodySwitcher on \"" + gameObject().path() + "\": no regular player (no object \"Player\")");
  // One slot per body, left at zero where the body or its view is missing, so SwitchTo can index
  // it by body number.
  viewOffsets_.assign(bodies.size(), Vec3{});
  for (size_t i = 0; i < bodies.size(); ++i) {
    GameObject* body = bodies[i].get();
    if (!body) {
      Log::warning("BodySwitcher on \"" + gameObject().path() + "\": body " + std::to_string(i + 1) + " is not set");
      continue;
    }
    body->setActive(false);
    if (GameObject* view = viewAt(static_cast<int>(i) + 1)) {
      // Measured along the world's axes from the layout in the scene. SwitchTo adds it unrotated,
      // so the view starts on the same world side of the body whatever the heading.
      viewOffsets_[i] = view->transform().position() - body->transform().position();
      view->setActive(false);
    }
  }
  current = 0;

  if (!switch_button) switch_button.reset(scene().find(kButtonPath));
  if (GameObject* button = switch_button.get()) {
    // The HUD may outlive the walkers: the listener holds a handle, not us.
    if (Button* b = button->getComponent<Button>())
      b->onClick.addListener([self = Ref<BodySwitcher>(this)] {
        if (BodySwitcher* switcher = self.get()) switcher->Switch();
      });
    // The desktop has Tab; the button is drawn for touch play only.
    ScriptHelper* services = ScriptHelper::Instance();
    PlatformManager* platform = services ? services->platform_manager.get() : nullptr;
    // Without services or a platform manager the button stays hidden too.
    button->setActive(platform && platform->control == PlatformManager::Control::Mobile);
  }

  if (!key_hints) {
    GameObject* hintsObject = scene().find(kHintsPath);
    key_hints.reset(hintsObject ? hintsObject->getComponent<Text>() : nullptr);
  }
  if (Text* text = key_hints.get()) {
    // The regular body's hints gain the key that leaves it.
    playerHints_ = text->text + "   Tab next body";
    text->text = playerHints_;
  }

  // These copies must be taken while the buttons still hold the scene's own calls, because
  // followPlayerButtons overwrites the live lists.
  playerCalls_.clear();
  if (GameObject* regular = player.get()) {
    for (Button* b : scene().findObjectsOfType<Button>(true)) {
      const auto& calls = b->onClick.persistentCalls();
      const bool aimed = std::any_of(calls.begin(), calls.end(),
                                     [&](const PersistentCall& c) { return c.target.get() == regular; });
      // The whole list is kept, including calls aimed elsewhere, since it later replaces the
      // button's list as one piece.
      if (aimed) playerCalls_.push_back({Ref<Button>(b), calls});
    }
  }
}

// Rebuilds each list from the saved calls, not from the live ones, so going from body 1 to 2 never
// reroutes an already routed call, and index 0 restores the originals. Changes made to these
// persistent calls since start are overwritten.
void BodySwitcher::followPlayerButtons() {
  GameObject* body = bodyAt(current);
  GameObject* regular = player.get();
  for (PlayerCalls& entry : playerCalls_) {
    Button* button = entry.button.get();
    if (!button) continue;
    std::vector<PersistentCall> calls;
    for (const PersistentCall& call : entry.calls) {
      if (current == 0 || !body || call.target.get() != regular) {
        calls.push_back(call);
        continue;
      }
      // The first component offering the operation gets the call, and the break keeps one press
      // from firing twice. If GravityFPSWalker is the only one with operations, "Jump" goes to it
      // and "Fly" is left out.
      for (const auto& c : body->components()) {
        if (!c->type().findOp(call.operation)) continue;
        PersistentCall routed = call;
        routed.target.reset(body);
        routed.component = c->type().name;
        calls.push_back(routed);
        break;
      }
    }
    button->onClick.persistentCalls() = std::move(calls);
  }
  if (Text* text = key_hints.get()) {
    const size_t k = static_cast<size_t>(current);
    // A body with no entry in `hints`, or an empty one, shows the regular player's hints.
    text->text = (current > 0 && k <= hints.size() && !hints[k - 1].empty()) ? hints[k - 1] : playerHints_;
  }
}

void BodySwitcher::update() {
  if (Engine::current().input().getKeyDown(Key::Tab)) Switch();
}

void BodySwitcher::lateUpdate() {
  if (current == 0) return;
  GameObject* regular = player.get();
  GameObject* body = bodyAt(current);
  // If something else has switched the regular player on, it is left where it is and not pulled to
  // the body.
  if (!regular || !body || regular->activeSelf()) return;
  // A body off the map comes back where the map put the player, as the
  // regular body does (the map keeps the bodies that fall below its depth).
  if (body->transform().position().y < scene().fallDepth()) {
    // The spawn point comes from this component, so without it the body is not brought back.
    if (auto* own = regular->getComponent<PlayerControllerRigidbody>()) {
      Log::info("player: fell below " + std::to_string(static_cast<int>(scene().fallDepth())) +
                " m and is back at the map's spawn point");
      body->transform().setPosition(own->spawnPosition());
      if (auto* rb = body->getComponent<Rigidbody>()) {
        // Otherwise the speed gathered in the fall would carry on at the spawn point.
        rb->setVelocity({});
        rb->setAngularVelocity({});
      }
    }
  }
  // Copied after the fall check, so the regular player follows to the spawn point in the same
  // call.
  regular->transform().setPosition(body->transform().position());
  if (auto* look = regular->getComponent<PlayerControllerRigidbody>()) look->face(bodyHeading(*body));
}

void BodySwitcher::onDisable() {
  if (current == 0) return;
  GameObject* regular = player.get();
  // The scene is ending: there is nobody to hand back.
  if (!regular || regular->isDestroying()) return;
  GameObject* body = bodyAt(current);
  if (body) {
    regular->transform().setPosition(body->transform().position());
    if (auto* look = regular->getComponent<PlayerControllerRigidbody>()) look->face(bodyHeading(*body));
    if (!body->isDestroying()) body->setActive(false);
  }
  if (GameObject* view = viewAt(current); view && !view->isDestroying()) view->setActive(false);
  // Cleared before followPlayerButtons, which reads it and at 0 puts the saved calls and hints
  // back.
  current = 0;
  regular->setActive(true);
  followPlayerButtons();
  Log::info("BodySwitcher: gone; back in \"" + regular->name() + "\"");
}

// With no services or seat helper nobody counts as seated, so switching still works.
bool BodySwitcher::seated() const {
  ScriptHelper* services = ScriptHelper::Instance();
  SitdownHelper* seats = services ? services->sitdown_helper.get() : nullptr;
  return seats && seats->sit;
}

GameObject* BodySwitcher::bodyAt(int index) const {
  if (index == 0) return player.get();
  if (index < 0 || index > static_cast<int>(bodies.size())) return nullptr;
  return bodies[static_cast<size_t>(index - 1)].get();
}

// Index 0 has no view, and `views` may be shorter than `bodies`; both cases give null.
GameObject* BodySwitcher::viewAt(int index) const {
  if (index < 1 || index > static_cast<int>(views.size())) return nullptr;
  return views[static_cast<size_t>(index - 1)].get();
}

// With three bodies bodyCount() is 4, so from body 3 the first step gives (3 + 1) % 4 = 0, the
// regular player. From body 1 with body 2 gone, step 1 finds null and step 2 reaches body 3. The
// last step lands on `current` itself, which SwitchTo ignores.
void BodySwitcher::Switch() {
  // The next body that is still there; the regular player closes the cycle.
  for (int step = 1; step <= bodyCount(); ++step) {
    const int next = (current + step) % bodyCount();
    if (bodyAt(next)) {
      SwitchTo(next);
      return;
    }
  }
}

// All refusals come before the first change, so a rejected switch leaves the old body in use.
void BodySwitcher::SwitchTo(int index) {
  if (index == current) return;
  GameObject* to = bodyAt(index);
  if (!to || to->isDestroying()) {
    Log::warning("BodySwitcher: no body " + std::to_string(index) + " to switch to (0 to " +
                 std::to_string(bodyCount() - 1) + ")");
    return;
  }
  if (seated()) {
    Log::info("BodySwitcher: seated; the body stays");
    return;
  }
  GameObject* from = bodyAt(current);
  // Used only when the old body is gone: the new one then appears at its own place and heading.
  Vec3 position = to->transform().position();
  float heading = bodyHeading(*to);
  if (from) {
    position = from->transform().position();
    heading = bodyHeading(*from);
    from->setActive(false);
    if (GameObject* view = viewAt(current)) view->setActive(false);
    if (current == 0) {
      // Seats answer the regular body only: its sit button goes with it.
      ScriptHelper* services = ScriptHelper::Instance();
      if (SitdownHelper* seats = services ? services->sitdown_helper.get() : nullptr) seats->ActiveButton(false);
    }
  }

  if (!keepsItsOwnHeight(*to)) {
    // Triggers are ignored so that a trigger volume does not count as floor. Ground at y = 2 puts
    // the origin at 2.9.
    if (auto ground = Physics::raycast(scene(), position, Vec3::down(), kGroundSearch, Layers::kDefaultRaycastMask,
                                       QueryTriggers::Ignore))
      position.y = ground->point.y + kOriginAboveFeet;
  }
  to->transform().setPosition(position);
  if (Rigidbody* body = to->getComponent<Rigidbody>()) {
    // Clears any motion left over from the body's last use.
    body->setVelocity({});
    body->setAngularVelocity({});
  }
  // Place and heading are set before activation, so the body does not come on at its old pose.
  turnTo(*to, heading);
  to->setActive(true);
  // A figure left lying after its fall gets up again as a fresh body.
  if (Animator* anim = to->getComponent<Animator>()) {
    const AnimatorController* controller = anim->controllerAsset();
    if (controller && !controller->layers.empty()) {
      const AnimLayer& base = controller->layers.front();
      // A default state outside the list plays nothing.
      if (base.defaultState >= 0 && base.defaultState < static_cast<int>(base.states.size()))
        anim->Play(base.states[static_cast<size_t>(base.defaultState)].name);
    }
  }
  if (GameObject* view = viewAt(index)) {
    // Uses `position` after the ground adjustment, so the view keeps its height relative to the
    // body.
    view->transform().setPosition(position + viewOffsets_[static_cast<size_t>(index - 1)]);
    view->setActive(true);
  }
  // Set before followPlayerButtons, which routes by it.
  current = index;
  followPlayerButtons();
  Log::info("BodySwitcher: now \"" + to->name() + "\"");
}

}  // namespace bw
