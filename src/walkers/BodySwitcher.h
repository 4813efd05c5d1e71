#pragma once
// Tries the alternate walkers on a map: Tab (or the HUD's body button on a
// touch screen) moves the player into the next body of the cycle — the
// regular player, then each of `bodies` — and back round. Only the body in
// use is active, so only its camera renders; the new body takes the old
// one's place and heading. A body that keeps no height of its own (one
// without physics) is set on the ground below; an animated one starts from
// its animator's rest state.
//
// Lives on the root of the "Walkers" template, which a map instances beside
// the regular "Player"; the regular player is found by that name when
// `player` is not set. While the player sits in a seat the switch waits.
//
// The HUD's buttons bound to the regular player (jump, fly, ragdoll) follow
// the body: while another body is in use they call its operation of the
// same name, or nothing when it has none, so the hidden player neither
// flies nor jumps behind its back. The key hints show the body's own keys.
// The hidden regular player is kept where the body in use stands, facing its
// way, so what goes by the player's view (spawning from the tool menu)
// happens in front of the body.
#include <string>
#include <vector>

#include "engine/scene/Event.h"

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class Button;
class Text;

class BodySwitcher : public Component {
  BW_COMPONENT(BodySwitcher)

 public:
  Ref<GameObject> player;               // the regular player; the root "Player" when unset
  std::vector<Ref<GameObject>> bodies;  // the alternate bodies in Tab order; kept inactive until used
  // Beside each body, an object shown with it and kept at its offset from
  // it (a camera that trails the body); null for none.
  std::vector<Ref<GameObject>> views;
  Ref<GameObject> switch_button;  // the HUD's touch button; "HUD/PlayPanel/BodySwitch" when unset
  std::vector<std::string> hints;  // the key hints of each body of `bodies`, shown while it is in use
  Ref<Text> key_hints;             // the HUD's key hints; "HUD/PlayPanel/KeyHints" when unset

  // Bound: the next body of the cycle.
  void Switch();
  // Bound: body `index` (0 the regular player, k the k-th of `bodies`).
  // An index outside the cycle, or a body that is gone, is logged and
  // changes nothing.
  void SwitchTo(int index);

  int currentIndex() const { return current; }
  int bodyCount() const { return 1 + static_cast<int>(bodies.size()); }

  void start() override;
  void update() override;
  void lateUpdate() override;
  // Switched off or destroyed in another body, it hands the player back.
  void onDisable() override;

 private:
  GameObject* bodyAt(int index) const;
  GameObject* viewAt(int index) const;
  bool seated() const;
  void followPlayerButtons();

  // A button's calls as the scene set them, for those aimed at the regular player.
  struct PlayerCalls {
    Ref<Button> button;
    std::vector<PersistentCall> calls;
  };
  std::vector<PlayerCalls> playerCalls_;
  std::string playerHints_;  // the key hints as the HUD had them

  int current = 0;
  std::vector<Vec3> viewOffsets_;  // world offset of each view from its body, taken on the first frame
};

// The heading (yaw, degrees) a body faces: where its camera looks, or its
// own forward when it carries no camera.
float bodyHeading(const GameObject& body);

}  // namespace bw
