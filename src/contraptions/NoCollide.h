#pragma once
// Two buildable objects that do not collide with each other and still with
// everything else. Sits on an object of its own under the first of the two
// (the tool gun's first pick), naming the second; each side is the body of
// its object's group, so a welded group is a side as a whole, and a weld
// made later takes the pair to the group it joins. The pair ends with this
// object: when either of the two goes (deleted, or the pick taken back),
// the pair goes too.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class Rigidbody;

class NoCollide : public Component {
  BW_COMPONENT(NoCollide)

 public:
  static constexpr const char* kObjectName = "NoCollide";

  Ref<GameObject> other;  // the second object

  // Makes the pair of `first` and `second` on a new object under `first`;
  // null (nothing made) when either has no body or both share one.
  static GameObject* make(GameObject& first, GameObject& second);
  // The object under `first` that holds its pair with `second`, if any.
  static GameObject* between(GameObject& first, GameObject& second);

  void onEnable() override;
  void update() override;
  void onDisable() override;

  // The two bodies the pair keeps apart now; null where a side has none.
  Rigidbody* firstBody() const;
  Rigidbody* secondBody() const;

 private:
  void lay();
  void lift();

  Ref<Rigidbody> laidA_, laidB_;
};

}  // namespace bw
