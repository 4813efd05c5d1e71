#pragma once
// What the game keeps of a rope, axis, ball socket, slider, winch or
// elastic the tool gun tied: its kind, the two objects (its own, whose body
// it hangs below, and the connected one, or the world), the points it was
// tied at, its settings and keys, and the drawn line of a rope, winch or
// elastic. The physics is the engine's joint of the matching kind, which
// this component makes on its body's object and takes away with itself.
//
// It sits on an object of its own below the body's object, so that deleting
// or duplicating that object takes it along; it removes itself when the
// connected object goes, when its joint breaks, or when it is taken back.
// An end welded into another group hands the constraint to that group's body.
#include <cstdint>

#include "contraptions/ConstraintSettings.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

class ButtonEvent;

namespace bw {

class Joint;
class Rigidbody;
class MeshRenderer;

class Constraint : public Component {
  BW_COMPONENT(Constraint)

 public:
  ConstraintKind kind = ConstraintKind::Rope;
  ConstraintSettings settings;
  // The other end's object (its body's object), unset for the world.
  Ref<GameObject> connected;
  bool to_world = false;  // tied to the world: `connected` is meant unset
  // Where it was tied: on its body's object (local metres) and on the
  // connected object (its local metres) or, tied to the world, in the world.
  Vec3 own_point;
  Vec3 connected_point;
  // The axis of an axis (the first hit's surface normal) or the line of a
  // slider (from the first point to the second), in the frame of its body's
  // object, unit length; the other way round where its body's object is the
  // second end (the first was the world).
  Vec3 own_axis{1, 0, 0};
  // The rope's or winch's current longest length, metres (the winch changes
  // it); set when it is tied.
  float current_length = 0;
  Ref<Joint> joint;                  // made on its body's object
  Ref<MeshRenderer> line;            // the drawn line, on a child object; may be unset

  // Ties `own` (an object with a rigid body) to `other` (the same, or null
  // for the world). A rope, winch or elastic runs between the world points
  // `ownPoint` and `otherPoint`; an axis, ball socket or slider holds both
  // at the one world point `pivot` (the point the mode chose), an axis turning about
  // and a slider running along `worldAxis` (unit). The constraint's object
  // is made below `own`, named after the kind. Null, logged, when the two
  // ends are the same body or `own` has none.
  static GameObject* tie(ConstraintKind kind, GameObject& own, GameObject* other, const Vec3& ownPoint,
                         const Vec3& otherPoint, const Vec3& pivot, const Vec3& worldAxis,
                         const ConstraintSettings& settings);
  // Ties a constraint again as a save file holds it: the points and axis
  // already in the frames `Constraint` keeps them in, its current length.
  // Null, logged, on the same terms as tie.
  static GameObject* restore(ConstraintKind kind, GameObject& own, GameObject* other, const Vec3& ownPoint,
                             const Vec3& connectedPoint, const Vec3& ownAxis, float currentLength,
                             const ConstraintSettings& settings);
  // A rope, winch or elastic: a length between two points, drawn as a line.
  static bool isLink(ConstraintKind kind);

  // The body it hangs below, and its other end's (null: the world).
  Rigidbody* ownBody() const;
  Rigidbody* connectedBody() const;
  // The two points in the world now, metres.
  Vec3 ownWorldPoint() const;
  Vec3 connectedWorldPoint() const;

  // Handlers of the numbered-button hub.
  void Press(int button);
  void Up(int button);

  void start() override;
  void fixedUpdate() override;
  void lateUpdate() override;
  void onDisable() override;
  void onDestroy() override;

  // The shortest and longest a winch may wind to, metres.
  static constexpr float kMinWinchLength = 0.1f, kMaxWinchLength = 100.0f;

 private:
  // Makes the joint when there is none (or adopts the copied one of a
  // duplicate); false while the ends are not there.
  bool makeJoint();
  void configure(Joint& j);
  void drive();
  void soundTheBreak();
  void drawLine();
  // An end welded into another group has no body of its own any more: the
  // constraint moves onto the group's body at the same points, its joint
  // made again there. False when nothing changed.
  bool followWelds();
  // The connected end went, or the joint broke: the constraint goes too.
  bool lostAnEnd() const;

  static constexpr long long kNotPressed = -2;
  long long forwardFrame_ = kNotPressed, backFrame_ = kNotPressed;
  bool made_ = false;       // the joint was made once (so a missing one broke)
  Ref<::ButtonEvent> hub_;  // where it listens; unset while it keys nothing
};

}  // namespace bw
