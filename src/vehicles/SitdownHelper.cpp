/*
 * Switches the player between walking and sitting, and keeps the sit button and the HUD's
 * controller in step with it. SitDown is a toggle: it hands the work on the player's body and the
 * view to the chosen Sitdown, then updates its own state, the caption and the HUD. When an
 * occupied seat is disabled, Sitdown::onDisable reaches seatLost instead, which brings the same
 * state back to on foot.
 */
#include "vehicles/SitdownHelper.h"

#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Text.h"
#include "services/HudState.h"
#include "settings/Language.h"
#include "vehicles/CarCamera.h"
#include "vehicles/Sitdown.h"

namespace bw {

BW_REFLECT(SitdownHelper, Component, field("car_camera", &SitdownHelper::car_camera).required(),
           field("sit_button", &SitdownHelper::sit_button).required(), field("player", &SitdownHelper::player).required(),
           field("last_sitdown", &SitdownHelper::last_sitdown), field("sit", &SitdownHelper::sit),
           field("gui_manager", &SitdownHelper::gui_manager), field("last_vehicle", &SitdownHelper::last_vehicle),
           op("SitDown", &SitdownHelper::SitDown), op("ActiveButton", &SitdownHelper::ActiveButton))

void SitdownHelper::awake() { gui_manager.reset(HudState::componentOn(gameObject())); }

void SitdownHelper::ActiveButton(bool active) {
  if (GameObject* button = sit_button.get()) button->setActive(active);
}

// Reads sit and last_sitdown, so callers update both first.
void SitdownHelper::showCaption() {
  GameObject* button = sit_button.get();
  Text* label = button ? button->getComponentInChildren<Text>(true) : nullptr;
  if (!label) return;
  const Sitdown* seat = sit ? last_sitdown.get() : nullptr;
  const char* caption = !seat ? "Sit" : seat->seat_type == Sitdown::Type::Car ? "Get out" : "Stand up";
  label->text = translate(caption);
}

void SitdownHelper::SitDown() {
  if (sit) {
    // The seat reference may be empty by now; the state below is cleared either way, so the player
    // is not left marked as seated.
    if (Sitdown* seat = last_sitdown.get()) seat->StandUp();
    last_sitdown.reset();
    sit = false;
    showCaption();
    if (HudState* hud = componentCast<HudState>(gui_manager.get())) hud->ChangeController(Controller_Type::Player);
    return;
  }
  GameObject* body = player.get();
  if (!body) return;
  const Vec3 from = body->transform().position();
  Sitdown* nearest = nullptr;
  float best = 0.0f;
  for (Sitdown* seat : scene().findObjectsOfType<Sitdown>()) {
    if (!seat->isActiveAndEnabled()) continue;
    // With seats at 2 m, 1.5 m and 1.5 m the second is taken. Distance has no upper limit here.
    const float d = Vec3::distance(seat->transform().position(), from);
    // Strictly nearer only: the first one found wins a tie.
    if (!nearest || d < best) {
      nearest = seat;
      best = d;
    }
  }
  if (!nearest) return;
  last_sitdown.reset(nearest);
  nearest->Sit();
  sit = true;
  showCaption();
  if (HudState* hud = componentCast<HudState>(gui_manager.get())) hud->ChangeController(Controller_Type::Car);
}

// Called by the seat after it has put the player back and switched its view off, so StandUp is not
// called again.
void SitdownHelper::seatLost(Sitdown& seat) {
  sit = false;
  if (last_sitdown.get() == &seat) last_sitdown.reset();
  showCaption();
  // Back on foot, so the on-foot panels come back too.
  if (Component* gui = gui_manager.get(); gui && !gui->gameObject().isDestroying())
    if (HudState* hud = componentCast<HudState>(gui)) hud->ChangeController(Controller_Type::Player);
}

}  // namespace bw
