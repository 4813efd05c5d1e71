/*
 * Holds two bodies, or a body and the world, together with one engine joint, drives that joint
 * from two numbered buttons and draws a line for the kinds that have a length. The static tie and
 * restore only build the object and fill its fields; start then reads those fields to make the
 * joint and subscribe to the hub. Presses leave frame stamps that fixedUpdate turns into motor
 * speed or rope length, while lateUpdate first follows welded ends, then removes the constraint if
 * an end or the joint is gone, and otherwise redraws the line. Points and axis are kept in the
 * local frames of their objects, so they move with them.
 */
#include "mechanisms/Constraint.h"

#include <algorithm>
#include <cmath>

#include "engine/app/Engine.h"
#include "engine/audio/AudioSource.h"
#include "engine/log/Log.h"
#include "engine/physics/BallJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/RopeJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SliderJoint.h"
#include "engine/physics/SpringJoint.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Scene.h"
#include "input/ButtonEvent.h"
#include "services/ScriptHelper.h"

namespace bw {

BW_REFLECT(Constraint, Component,
           field("kind", &Constraint::kind),
           field("settings", &Constraint::settings),
           field("connected", &Constraint::connected),
           field("to_world", &Constraint::to_world),
           field("own_point", &Constraint::own_point),
           field("connected_point", &Constraint::connected_point),
           field("own_axis", &Constraint::own_axis),
           field("current_length", &Constraint::current_length),
           field("joint", &Constraint::joint),
           field("line", &Constraint::line),
           op("Press", &Constraint::Press),
           op("Up", &Constraint::Up))

namespace {

// An object already being destroyed counts as having no body, even while its Rigidbody can still
// be found on it.
Rigidbody* liveBody(GameObject* obj) {
  if (!obj || obj->isDestroying()) return nullptr;
  Rigidbody* body = obj->getComponent<Rigidbody>();
  return body && !body->isDestroyed() ? body : nullptr;
}

// Signed, so that it can be subtracted from and compared with the negative kNotPressed.
long long frameNow() { return static_cast<long long>(Engine::current().time().frameCount()); }

}  // namespace

namespace {

// The checks tie and restore share; false (logged) when the ends do not make a constraint.
bool endsHold(const char* name, GameObject& own, GameObject* other) {
  // The own end must have a live body. A null `other` passes every check here, since it stands for
  // the world.
  if (!liveBody(&own)) {
    Log::warning(std::string("Constraint: \"") + own.name() + "\" has no rigid body to tie a " + name + " to");
    return false;
  }
  if (other == &own) {
    Log::warning(std::string("Constraint: a ") + name + " needs two different objects; both ends are on \"" +
                 own.name() + "\"");
    return false;
  }
  if (other && !liveBody(other)) {
    Log::warning(std::string("Constraint: \"") + other->name() + "\" has no rigid body; the " + name +
                 " is not tied");
    return false;
  }
  return true;
}

}  // namespace

// Makes no joint itself: the fields set here are what start() reads later, so they must be in
// place before it runs. The ends are checked first, so a refused constraint leaves no object
// behind.
GameObject* Constraint::restore(ConstraintKind kind, GameObject& own, GameObject* other, const Vec3& ownPoint,
                                const Vec3& connectedPoint, const Vec3& ownAxis, float currentLength,
                                const ConstraintSettings& settings) {
  const char* name = constraintKindName(kind);
  if (!endsHold(name, own, other)) return nullptr;
  GameObject* obj = own.scene().createObject(name, &own);
  obj->transform().setLocalPosition(ownPoint);
  Constraint* c = obj->addComponent<Constraint>();
  c->kind = kind;
  c->settings = settings;
  c->to_world = other == nullptr;
  c->connected.reset(other);
  c->own_point = ownPoint;
  c->connected_point = connectedPoint;
  // An axis too short to have a direction cannot be normalized, so it falls back to local x.
  c->own_axis = ownAxis.length() > 1e-6f ? ownAxis.normalized() : Vec3{1, 0, 0};
  c->current_length = currentLength;
  return obj;
}

// Works out the points, axis and length from world values, then hands them to restore in the local
// frames it expects. The ends are checked here as well because `other` and `own` are used for the
// conversion before restore sees them.
GameObject* Constraint::tie(ConstraintKind kind, GameObject& own, GameObject* other, const Vec3& ownPoint,
                            const Vec3& otherPoint, const Vec3& pivot, const Vec3& worldAxis,
                            const ConstraintSettings& settings) {
  const char* name = constraintKindName(kind);
  if (!endsHold(name, own, other)) return nullptr;
  const bool link = isLink(kind);
  // A link keeps its two separate points; the other kinds put both anchors on the one pivot, so
  // the joint starts with its ends together.
  const Vec3 ownAt = link ? ownPoint : pivot, otherAt = link ? otherPoint : pivot;
  const Transform& ownFrame = own.transform();
  const Vec3 axis = worldAxis.length() > 1e-6f ? worldAxis.normalized() : Vec3::up();
  // A length of 0 or less in the settings means as long as the ends are apart: points 3 m apart
  // with no length set give 3, with 5 set they give 5.
  float length = settings.length > 0 ? settings.length : Vec3::distance(ownPoint, otherPoint);
  if (kind == ConstraintKind::Winch) length = std::clamp(length, kMinWinchLength, kMaxWinchLength);
  // With no other object the point stays in world coordinates, which is how connectedWorldPoint
  // reads it when to_world is set.
  GameObject* obj = restore(kind, own, other, ownFrame.inverseTransformPoint(ownAt),
                            other ? other->transform().inverseTransformPoint(otherAt) : otherAt,
                            ownFrame.inverseTransformDirection(axis), length, settings);
  if (obj)
    Log::info(std::string(name) + " tied from \"" + own.name() + "\" to " +
              (other ? "\"" + other->name() + "\"" : std::string("the world")));
  return obj;
}

// The body is looked up on the parent at each call, so moving the constraint below another object
// is enough to change its own end.
Rigidbody* Constraint::ownBody() const {
  GameObject* parent = const_cast<Constraint*>(this)->transform().parent();
  return liveBody(parent);
}

// Null means either the world or a lost end, so a caller that must tell them apart checks to_world
// as well.
Rigidbody* Constraint::connectedBody() const { return to_world ? nullptr : liveBody(connected.get()); }

Vec3 Constraint::ownWorldPoint() const {
  GameObject* parent = const_cast<Constraint*>(this)->transform().parent();
  return parent ? parent->transform().transformPoint(own_point) : own_point;
}

// With the connected object gone, the stored local point is returned unconverted; lateUpdate
// checks for a lost end before it draws.
Vec3 Constraint::connectedWorldPoint() const {
  if (to_world) return connected_point;
  GameObject* other = connected.get();
  return other ? other->transform().transformPoint(connected_point) : connected_point;
}

bool Constraint::isLink(ConstraintKind kind) {
  return kind == ConstraintKind::Rope || kind == ConstraintKind::Winch || kind == ConstraintKind::Elastic;
}

// The joint comes first: without both ends the whole object is destroyed, and neither a line nor a
// hub listener is made for it.
void Constraint::start() {
  if (!makeJoint()) {
    Log::warning("Constraint \"" + gameObject().path() + "\": an end is missing; it goes");
    scene().destroy(&gameObject());
    return;
  }
  // A line that is already set is kept, so no second one is made.
  if (isLink(kind) && !line) {
    GameObject* l = scene().createObject("Line", &gameObject());
    MeshRenderer* r = l->addComponent<MeshRenderer>();
    r->mesh = "cylinder";
    r->color = kind == ConstraintKind::Elastic ? Color{0.85f, 0.3f, 0.2f, 1} : Color{0.55f, 0.42f, 0.25f, 1};
    r->castShadows = false;
    line.reset(r);
  }
  drawLine();
  // A kind that no key drives stops here; hub_ stays unset and onDisable then has nothing to take
  // back.
  if (!settings.keyed(kind)) return;
  ScriptHelper* services = ScriptHelper::Instance();
  ::ButtonEvent* hub = services ? services->button_event.get() : nullptr;
  if (!hub) {
    Log::warning("Constraint \"" + gameObject().path() + "\": the scene has no numbered-button hub; no key drives it");
    return;
  }
  hub->PressButton.addListener(this, &Constraint::Press);
  hub->UpButton.addListener(this, &Constraint::Up);
  hub_.reset(hub);
}

bool Constraint::makeJoint() {
  Rigidbody* own = ownBody();
  Rigidbody* other = connectedBody();
  // Only a constraint meant for the world may lack the other body; otherwise a missing one is a
  // lost end.
  if (!own || (!to_world && !other)) return false;
  GameObject& bodyObject = own->gameObject();
  // A rope never starts shorter than its ends are apart: tied again after
  // its crate fell (redo), copied elsewhere (duplicate) or tied with a
  // shorter length set, it would otherwise be torn at once.
  if (kind == ConstraintKind::Rope || kind == ConstraintKind::Winch) {
    // The 1 cm of slack keeps small rounding from lengthening the rope. With a length of 2 and
    // ends 5 m apart it becomes 5; a winch with ends 120 m apart gets its maximum of 100.
    const float apart = Vec3::distance(ownWorldPoint(), connectedWorldPoint());
    if (apart > current_length + 0.01f) {
      Log::info(std::string(constraintKindName(kind)) + " on \"" + bodyObject.name() + "\" starts " +
                std::to_string(apart) + " m long, as far as its ends are apart");
      current_length = kind == ConstraintKind::Winch ? std::clamp(apart, kMinWinchLength, kMaxWinchLength) : apart;
    }
  }
  // A duplicate copies the joint with the body's object: take that one on.
  if (Joint* copied = joint.get(); copied && !copied->isDestroyed() && &copied->gameObject() == &bodyObject) {
    // The adopted joint gets all its values written again from this component, including the
    // connected body and a length that may just have grown.
    configure(*copied);
    made_ = true;
    return true;
  }
  Joint* j = nullptr;
  switch (kind) {
    case ConstraintKind::Rope:
    case ConstraintKind::Winch: j = bodyObject.addComponent<RopeJoint>(); break;
    case ConstraintKind::Axis: j = bodyObject.addComponent<HingeJoint>(); break;
    case ConstraintKind::BallSocket: j = bodyObject.addComponent<BallJoint>(); break;
    case ConstraintKind::Slider: j = bodyObject.addComponent<SliderJoint>(); break;
    case ConstraintKind::Elastic: j = bodyObject.addComponent<SpringJoint>(); break;
  }
  if (!j) return false;
  joint.reset(j);
  configure(*j);
  made_ = true;
  return true;
}

// The player's settings read the way the player sees the constraint: an
// axis's angles and motor as the connected side turning right-handed about
// the axis relative to the own side, a slider's limits and piston as the two
// points moving apart along its line. The engine's hinge and slider move the
// own body relative to the other side, so both are the other way round.
void Constraint::configure(Joint& j) {
  // Both anchors are handed over as stored: the own one in the body's frame, the connected one in
  // the other object's frame, or in the world when there is no connected body.
  j.setConnectedBody(connectedBody());
  j.setAnchor(own_point);
  j.setConnectedAnchor(connected_point);
  j.setAxis(own_axis);
  // A break force of 0 or less means the joint never breaks.
  j.setBreakForce(settings.break_force > 0 ? settings.break_force : Joint::kUnbreakable);
  // Both limits at 0 mean no limits at all; one of them alone being set is enough to switch them
  // on.
  const bool limited = settings.min_limit != 0 || settings.max_limit != 0;
  if (auto* rope = dynamic_cast<RopeJoint*>(&j)) {
    rope->setMaxLength(current_length);
  } else if (auto* hinge = dynamic_cast<HingeJoint*>(&j)) {
    hinge->setUseLimits(limited);
    // Negating turns the range round, so the two also swap places to keep the lower one first: -30
    // to 90 becomes -90 to 30.
    if (limited) hinge->setLimits(-settings.max_limit, -settings.min_limit);
    hinge->setMotorTorque(settings.torque);
    // The axis turns freely until a key is held; drive switches the motor on and off.
    hinge->setUseMotor(false);
  } else if (auto* ball = dynamic_cast<BallJoint*>(&j)) {
    const bool swingLimited = settings.cone > 0 || settings.twist > 0;
    ball->setUseLimits(swingLimited);
    if (swingLimited) {
      // Limits are switched on for cone and twist together, so the one that is not set is opened
      // to 180 degrees. A cone of 40 with no twist gives 40 and 180.
      ball->setConeAngle(settings.cone > 0 ? settings.cone : 180.0f);
      ball->setTwistAngle(settings.twist > 0 ? settings.twist : 180.0f);
    }
  } else if (auto* slider = dynamic_cast<SliderJoint*>(&j)) {
    slider->setUseLimits(limited);
    if (limited) slider->setLimits(-settings.max_limit, -settings.min_limit);
    // A piston holds where it stands between presses.
    slider->setMotorForce(settings.force);
    slider->setMotorSpeed(0);
    // With no force the motor stays off, and the slider runs freely between its limits.
    slider->setUseMotor(settings.force > 0);
  } else if (auto* spring = dynamic_cast<SpringJoint*>(&j)) {
    spring->setStiffness(settings.stiffness);
    spring->setDamping(settings.damping);
    // Without a length the spring keeps the rest length the joint already has.
    if (current_length > 0) spring->setRestLength(current_length);
  }
}

// Only stamps the current frame; drive compares the stamp with its own frame. The hub repeats the
// press each frame while the key is held, which keeps the stamp fresh. If both settings name the
// same button, both stamps are set and cancel out.
void Constraint::Press(int button) {
  if (button == settings.forward_button) forwardFrame_ = frameNow();
  if (button == settings.back_button) backFrame_ = frameNow();
}

// Clearing the stamp ends the drive at once; left alone, it would count for one more frame.
void Constraint::Up(int button) {
  if (button == settings.forward_button) forwardFrame_ = kNotPressed;
  if (button == settings.back_button) backFrame_ = kNotPressed;
}

// Both ends on the same body also count as lost, since a joint cannot hold a body to itself. The
// joint is only asked about once it has been made, so one not yet built is not taken for a broken
// one.
bool Constraint::lostAnEnd() const {
  if (!ownBody()) return true;
  if (!to_world && (!connectedBody() || connectedBody() == ownBody())) return true;
  return made_ && (!joint || joint->isDestroyed());
}

void Constraint::fixedUpdate() {
  if (!made_) return;
  if (lostAnEnd()) return;  // lateUpdate removes it
  drive();
}

void Constraint::drive() {
  if (!settings.keyed(kind)) return;
  // A press drives every physics step of the frame after it, as a thruster's does.
  const long long now = frameNow();
  // A press in frame 10 counts in frames 10 and 11. kNotPressed is -2 because in frame 0 the
  // difference is then 2, which is not a press; -1 would read as one. Both keys held give 0.
  const int direction = (now - forwardFrame_ <= 1 ? 1 : 0) - (now - backFrame_ <= 1 ? 1 : 0);
  Joint* j = joint.get();
  if (!j) return;
  switch (kind) {
    case ConstraintKind::Axis:
      if (auto* hinge = dynamic_cast<HingeJoint*>(j)) {
        hinge->setUseMotor(direction != 0);
        // Minus for the same reason as in configure: the hinge turns the own body, while the
        // player's direction is that of the connected side.
        if (direction != 0) hinge->setMotorSpeed(-direction * settings.speed);
      }
      break;
    case ConstraintKind::Slider:
      if (auto* slider = dynamic_cast<SliderJoint*>(j)) {
        // Driven at its speed, but never past a limit within one step: the
        // piston comes to rest on its stop instead of pressing through it.
        float speed = direction * settings.speed;
        if (slider->useLimits()) {
          const float dt = Engine::current().time().fixedDeltaTime();
          // The joint's position is turned back into the player's sense, where a positive
          // extension means the points have moved apart, to match the unswapped limits.
          const float extension = -slider->position();
          // The most it may move is what is left to the stop, spread over one step. With a limit
          // of 2, an extension of 1.99 and steps of 0.02 s, a speed of 3 is cut to 0.5. Already
          // past the stop, the result is 0 rather than a push backwards.
          if (direction > 0) speed = std::clamp((settings.max_limit - extension) / dt, 0.0f, speed);
          if (direction < 0) speed = std::clamp((settings.min_limit - extension) / dt, speed, 0.0f);
        }
        // Set with no key held too: the speed is then 0, which stops the piston when the key is
        // let go.
        slider->setMotorSpeed(-speed);
      }
      break;
    case ConstraintKind::Winch:
      if (direction != 0) {
        // Forward winds in: the rope gets shorter.
        const float step = settings.speed * Engine::current().time().fixedDeltaTime();
        // At speed 2 and steps of 0.02 s, each step changes the length by 0.04 m, so 5 becomes
        // 4.96 when winding in. The result is kept in current_length, from which configure sets
        // the rope when the joint is made again.
        current_length = std::clamp(current_length - direction * step, kMinWinchLength, kMaxWinchLength);
        if (auto* rope = dynamic_cast<RopeJoint*>(j)) rope->setMaxLength(current_length);
      }
      break;
    default: break;
  }
}

// Looks for an end whose object has lost its body but has a parent that carries one. The points
// and axis are read in the world through the old object and rewritten in the carrier's frame, then
// the joint is made again there. An end that still has its own body, or finds no carrier, is left
// as it is.
bool Constraint::followWelds() {
  // The body that now carries `obj`: its own, or its new group root's.
  auto carrierOf = [](GameObject* obj) -> GameObject* {
    if (!obj || obj->isDestroying() || liveBody(obj)) return nullptr;
    Rigidbody* body = obj->getComponentInParent<Rigidbody>();
    return body && !body->isDestroyed() && !body->gameObject().isDestroying() ? &body->gameObject() : nullptr;
  };
  bool moved = false;
  GameObject* own = transform().parent();
  if (GameObject* carrier = carrierOf(own)) {
    // Point and axis are taken through the old object before anything is moved; own_point and
    // own_axis mean nothing in the carrier's frame until they are rewritten.
    const Vec3 point = own->transform().transformPoint(own_point);
    const Vec3 axis = own->transform().transformDirection(own_axis);
    transform().setParent(carrier, true);
    own_point = carrier->transform().inverseTransformPoint(point);
    own_axis = carrier->transform().inverseTransformDirection(axis).normalized();
    moved = true;
  }
  GameObject* other = to_world ? nullptr : connected.get();
  if (GameObject* carrier = carrierOf(other)) {
    const Vec3 point = other->transform().transformPoint(connected_point);
    connected.reset(carrier);
    connected_point = carrier->transform().inverseTransformPoint(point);
    moved = true;
  }
  if (!moved) return false;
  if (Joint* old = joint.get(); old && !old->isDestroyed()) old->scene().destroy(old);
  // Unset so that makeJoint builds a new joint rather than adopting this one.
  joint.reset();
  if (transform().parent() == connected.get()) return true;  // welded into one group: lostAnEnd removes it
  made_ = makeJoint();
  return true;
}

void Constraint::lateUpdate() {
  if (!made_) return;
  // Must come before lostAnEnd: an end that was just welded has no body of its own, and would
  // otherwise be taken for a lost one and the constraint removed.
  followWelds();
  if (lostAnEnd()) {
    // It broke only if the joint is gone while both ends are still there and differ. A deleted
    // object or two ends welded into one group is reported as a lost end and makes no sound.
    const bool broke = joint.get() == nullptr && ownBody() && (to_world || (connectedBody() && connectedBody() != ownBody()));
    Log::info(std::string(broke ? "A " : "An end of a ") + constraintKindName(kind) +
              (broke ? " broke" : " went; the constraint goes with it"));
    if (broke) soundTheBreak();
    scene().destroy(&gameObject());
    return;
  }
  drawLine();
}

// A snap of metal where the joint gave way, from an object of its own that
// outlives the constraint for as long as the sound lasts.
void Constraint::soundTheBreak() {
  GameObject* sound = scene().createObject("JointBreak");
  if (!sound) return;
  GameObject* own = transform().parent();
  // The sound is placed where the constraint was tied on its body, or at the constraint itself
  // when it has no parent.
  sound->transform().setPosition(own ? own->transform().transformPoint(own_point) : transform().position());
  auto* source = sound->addComponent<AudioSource>();
  source->clip = "ImpactMetal";
  source->spatialBlend = 1;
  source->Play();
  scene().destroy(sound, 1.0f);
}

void Constraint::drawLine() {
  MeshRenderer* r = line.get();
  if (!r) return;
  const Vec3 a = ownWorldPoint(), b = connectedWorldPoint();
  const Vec3 along = b - a;
  const float length = along.length();
  Transform& t = r->gameObject().transform();
  // With the ends on the same spot there is no direction to turn to, and dividing by the length
  // would fail, so the line stays unturned.
  const Quat turn = length > 1e-5f ? Quat::fromToRotation(Vec3::up(), along / length) : Quat::identity();
  t.setPositionAndRotation((a + b) * 0.5f, turn);
  // Its parents' scale is taken out, so the line keeps its width on a scaled object.
  const Vec3 parentScale = t.parent() ? t.parent()->transform().lossyScale() : Vec3{1, 1, 1};
  auto over = [](float v, float s) { return std::fabs(s) > 1e-6f ? v / std::fabs(s) : v; };
  // A width of 0 or a very small one is drawn 5 mm wide, so the line stays visible.
  const float w = std::max(settings.width, 0.005f);
  t.setLocalScale({over(w, parentScale.x), over(length, parentScale.y), over(w, parentScale.z)});
}

// Undoes the subscription made in start. Unsetting hub_ makes a second call do nothing.
void Constraint::onDisable() {
  ::ButtonEvent* hub = hub_.get();
  if (!hub) return;
  hub->PressButton.removeListener(this, &Constraint::Press);
  hub->UpButton.removeListener(this, &Constraint::Up);
  hub_.reset();
}

void Constraint::onDestroy() {
  // The joint goes with the constraint (deleted, taken back, broken away),
  // and what it held wakes: a crate hanging still on a rope falls.
  if (Joint* j = joint.get(); j && !j->isDestroyed()) j->scene().destroy(j);
  joint.reset();
  // Either can be null here: the world has no body, and an object that is itself being destroyed
  // gives none.
  for (Rigidbody* body : {ownBody(), connectedBody()})
    if (body) body->wakeUp();
}

}  // namespace bw
