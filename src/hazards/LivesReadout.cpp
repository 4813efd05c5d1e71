/*
 * Polls the player's life count and rewrites the text only when the number or the language version
 * has changed. start() decides whether this map counts lives and takes the first number as the
 * baseline; update() compares against it, and a rise plays the chime and starts the flash routine,
 * which then runs across frames by itself.
 */
#include "hazards/LivesReadout.h"

#include <algorithm>
#include <string>

#include "flow/GameManager.h"
#include "services/ScriptHelper.h"
#include "engine/app/Engine.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "hazards/EnemyController.h"
#include "hazards/life.h"
#include "player/PlayerControllerRigidbody.h"
#include "settings/Language.h"

namespace bw {

BW_REFLECT(LivesReadout, Component, field("pickup_flash", &LivesReadout::pickup_flash),
           readonly("shown_lives", &LivesReadout::shownLives))

namespace {

PlayerControllerRigidbody* regularPlayer() {
  ScriptHelper* services = ScriptHelper::Instance();
  GameManager* game = services ? services->game_manager.get() : nullptr;
  return game ? game->playerController.get() : nullptr;
}

}  // namespace

void LivesReadout::start() {
  text_.reset(gameObject().getComponent<Text>());
  // Looked up once, so a hunter or pack that appears later does not bring the readout up.
  counting_ = scene().findObjectOfType<EnemyController>() || scene().findObjectOfType<life>();
  if (Text* t = text_.get()) t->setEnabled(counting_);
  if (Image* flash = pickup_flash.get()) flashColour_ = flash->color;
  if (PlayerControllerRigidbody* player = regularPlayer()) shown_ = player->lives();
  shown_ = std::max(shown_, 0);
  if (Text* t = text_.get(); t && counting_) t->text = translate("Lives") + " " + std::to_string(shown_);
  language_ = languageVersion();
}

void LivesReadout::update() {
  if (!counting_) return;
  PlayerControllerRigidbody* player = regularPlayer();
  if (!player) return;
  // Lives go on counting down after the death panel; none left is 0.
  const int lives = std::max(player->lives(), 0);
  // A language change alone also gets past this test; the text is then rewritten with no chime or
  // flash, as the number has not risen.
  if (lives == shown_ && language_ == languageVersion()) return;
  language_ = languageVersion();
  if (lives > shown_) {
    if (AudioSource* chime = gameObject().getComponent<AudioSource>()) chime->Play();
    startRoutine(flashPickup());
  }
  shown_ = lives;
  if (Text* t = text_.get()) t->text = translate("Lives") + " " + std::to_string(shown_);
}

Routine LivesReadout::flashPickup() {
  if (!pickup_flash) co_return;
  pickup_flash->color = flashColour_;
  pickup_flash->gameObject().setActive(true);
  float left = kFlashSeconds;
  while (left > 0) {
    co_await WaitFrame{};
    // Unscaled time lets the fade run out even while the pause menu holds the time scale at 0.
    left -= Engine::current().time().unscaledDeltaTime();
    // The image may have gone while the routine was suspended, so the reference is tested again
    // after each wait.
    if (!pickup_flash) co_return;
    // With 0.3 s of the 0.5 s left, the image has 0.6 of its own alpha.
    const float alpha = std::clamp(left / kFlashSeconds, 0.0f, 1.0f);
    pickup_flash->color = Color{flashColour_.r, flashColour_.g, flashColour_.b, flashColour_.a * alpha};
  }
  pickup_flash->color = flashColour_;
  pickup_flash->gameObject().setActive(false);
}

}  // namespace bw
