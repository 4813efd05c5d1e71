// Joints of PhysicsWorld: registration, anchoring, Bullet constraints, breaking.
#include <algorithm>
#include <string>

#include "engine/log/Log.h"
#include "engine/physics/BallJoint.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/DistanceConstraint.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/RopeJoint.h"
#include "engine/physics/SliderJoint.h"
#include "engine/physics/SpringJoint.h"

namespace bw {

using namespace physics_detail;

// Ties two bodies, or a body and the world, together with Bullet constraints that are remade when
// something changes. Registering or changing a joint marks its slot dirty, and buildJoint turns
// the slot into a constraint. dirtyJoints holds a slot at most once, guarded by inDirtyList. The
// slot keeps its anchor frames across rebuilds, so a new constraint has the old rest pose unless
// re-anchoring is asked for or the partner changes.
void PhysicsWorld::Impl::markDirty(JointSlot& j) {
  j.dirty = true;
  anyPending = true;
  if (!j.inDirtyList) {
    j.inDirtyList = true;
    dirtyJoints.push_back(&j);
  }
}

void PhysicsWorld::Impl::addJoint(Joint& j) {
  if (j.slotId_) return;
  auto [id, js] = jointPool.create();
  js->id = id;
  js->joint = &j;
  j.slotId_ = id;
  joints.push_back(js);
  markDirty(*js);
}

void PhysicsWorld::Impl::removeJoint(Joint& j) {
  JointSlot* js = slotOf(j);
  if (!js) return;
  // joints, dirtyJoints and the bodies' own lists hold raw pointers to this slot, so they are
  // cleared before the pool takes it back.
  dropConstraint(*js);
  std::erase(joints, js);
  if (js->inDirtyList) std::erase(dirtyJoints, js);
  j.slotId_ = {};
  jointPool.destroy(js->id);
}

void PhysicsWorld::Impl::jointChanged(Joint& j, bool reanchor) {
  JointSlot* js = slotOf(j);
  if (!js) return;
  // Without reanchor the captured frames stay, so the present pose does not become the new rest
  // pose.
  if (reanchor) js->anchored = false;
  markDirty(*js);
}

void PhysicsWorld::Impl::jointSettingsChanged(Joint& j) {
  JointSlot* js = slotOf(j);
  if (!js) return;
  if (!js->constraint) {
    markDirty(*js);
    return;
  }
  applyJointSettings(*js, lastStep);
  stirred = true;
  js->constraint->getRigidBodyA().activate(true);
  js->constraint->getRigidBodyB().activate(true);
}

void PhysicsWorld::Impl::dropConstraint(JointSlot& j) {
  stirred = true;
  if (j.constraint) {
    world.removeConstraint(j.constraint.get());
    j.constraint.reset();
  }
  if (j.a) std::erase(j.a->joints, &j);
  if (j.b) std::erase(j.b->joints, &j);
  j.a = j.b = nullptr;
}

namespace {
// A frame whose `primary` axis (0 x, 1 y, 2 z) runs along `dir`, with
// `hint` (if usable) giving the direction of the next axis.
btMatrix3x3 basisAlong(const Vec3& dirIn, int primary, const Vec3& hintIn) {
  btVector3 d = toBt(dirIn.sqrLength() > 1e-12f ? dirIn.normalized() : Vec3::right());
  btVector3 h = toBt(hintIn);
  // Keeps the part of the hint at right angles to d. A zero or parallel hint leaves almost
  // nothing, and Bullet then picks a perpendicular.
  h -= d * d.dot(h);
  if (h.length2() < 1e-10f) {
    btVector3 p, q;
    btPlaneSpace1(d, p, q);
    h = p;
  }
  h.normalize();
  btVector3 third = d.cross(h);
  btVector3 cols[3];
  // The cyclic order keeps the frame right-handed: with primary 2, z is d, x is h and y is d cross
  // h.
  cols[primary] = d;
  cols[(primary + 1) % 3] = h;
  cols[(primary + 2) % 3] = third;
  return btMatrix3x3(cols[0].x(), cols[1].x(), cols[2].x(), cols[0].y(), cols[1].y(), cols[2].y(), cols[0].z(),
                     cols[1].z(), cols[2].z());
}
}  // namespace

void PhysicsWorld::Impl::buildJoint(JointSlot& js) {
  stirred = true;
  js.dirty = false;
  dropConstraint(js);
  if (js.broken) return;
  Joint& j = *js.joint;
  Rigidbody* ownRb = j.body();
  if (!ownRb && !js.warnedNoBody) {
    Log::warning("joint on \"" + j.gameObject().name() + "\" has no rigid body on its object; it waits for one");
    js.warnedNoBody = true;
  }
  Body* a = ownRb ? bodyOf(*ownRb) : nullptr;
  if (!a || !a->rigid) return;  // waits for its body
  Rigidbody* other = j.connectedBody();
  Body* otherBody = other ? bodyOf(*other) : nullptr;
  Body* bb = otherBody && otherBody->rigid ? otherBody : nullptr;
  if (bb == a) {
    Log::warning("joint on \"" + j.gameObject().name() + "\" is connected to its own body; ignored");
    return;
  }
  bool toWorld = bb == nullptr;
  if (!js.anchored || js.anchoredToWorld != toWorld || js.anchoredTo.get() != other) {
    Vec3 scale = j.transform().lossyScale();
    btTransform frame;
    frame.setIdentity();
    switch (j.kind()) {
      case Joint::Kind::Fixed: break;
      case Joint::Kind::Hinge: frame.setBasis(basisAlong(j.axis(), 2, Vec3::up())); break;
      case Joint::Kind::Cone: {
        // Cone twist: x twists, z carries swing 1 (the swing axis), y swing 2.
        auto& cj = static_cast<CharacterJoint&>(j);
        frame.setBasis(basisAlong(j.axis(), 0, Vec3::cross(cj.swingAxis(), j.axis())));
        break;
      }
      case Joint::Kind::Ball:
      case Joint::Kind::Slider: frame.setBasis(basisAlong(j.axis(), 0, Vec3::up())); break;
      case Joint::Kind::Rope:
      case Joint::Kind::Spring: break;
    }
    if (j.kind() != Joint::Kind::Fixed) frame.setOrigin(toBt(Vec3::scale(scale, j.anchor())));
    Vec3 pa;
    Quat qa;
    objectPoseOf(*a, pa, qa);
    btTransform worldFrame = toBt(pa, qa) * frame;
    js.frameA = frame;
    btTransform poseB = btTransform::getIdentity();
    Vec3 scaleB{1, 1, 1};
    if (!toWorld) {
      Vec3 pb;
      Quat qb;
      objectPoseOf(*bb, pb, qb);
      poseB = toBt(pb, qb);
      scaleB = other->transform().lossyScale();
    }
    js.frameB = poseB.inverse() * worldFrame;
    if (j.autoConnectedAnchor()) {
      // Where the anchor is now, as the other side's own point.
      Vec3 local = fromBt(js.frameB.getOrigin());
      j.connectedAnchor_ = toWorld ? local : Vec3{local.x / scaleB.x, local.y / scaleB.y, local.z / scaleB.z};
    } else {
      js.frameB.setOrigin(toBt(toWorld ? j.connectedAnchor() : Vec3::scale(scaleB, j.connectedAnchor())));
    }
    float distance = (worldFrame.getOrigin() - poseB * js.frameB.getOrigin()).length();
    if (j.kind() == Joint::Kind::Rope) {
      auto& rope = static_cast<RopeJoint&>(j);
      if (rope.maxLength_ < 0.0f) rope.maxLength_ = distance;
    } else if (j.kind() == Joint::Kind::Spring) {
      auto& spring = static_cast<SpringJoint&>(j);
      if (spring.restLength_ < 0.0f) spring.restLength_ = distance;
    }
    js.anchored = true;
    js.anchoredToWorld = toWorld;
    js.anchoredTo = other;
  }
  btTransform fa = btTransform(btQuaternion::getIdentity(), -a->com) * js.frameA;
  btTransform fb = toWorld ? js.frameB : btTransform(btQuaternion::getIdentity(), -bb->com) * js.frameB;
  btRigidBody& ra = *a->rigid;
  btRigidBody& rbody = toWorld ? btTypedConstraint::getFixedBody() : *bb->rigid;
  std::unique_ptr<btTypedConstraint> c;
  switch (j.kind()) {
    case Joint::Kind::Fixed: c = std::make_unique<btFixedConstraint>(ra, rbody, fa, fb); break;
    case Joint::Kind::Hinge: {
      auto& hj = static_cast<HingeJoint&>(j);
      auto h = std::make_unique<btHingeConstraint>(ra, rbody, fa, fb, false);
      if (hj.useLimits()) h->setLimit(hj.minAngle() * kDegToRad, hj.maxAngle() * kDegToRad);
      c = std::move(h);
      break;
    }
    case Joint::Kind::Cone: {
      auto& cj = static_cast<CharacterJoint&>(j);
      // Bullet's twist limit is symmetric about the rest pose and measures
      // frame A's turn from frame B: turning frame A back by the middle of our
      // range centres Bullet's limit on it: our body then twists between low
      // and high, right-handed about the axis.
      float mid = 0.5f * (cj.lowTwistLimit() + cj.highTwistLimit());
      float half = std::max(0.5f * (cj.highTwistLimit() - cj.lowTwistLimit()), 0.5f);
      btTransform turned = fa * btTransform(btQuaternion(btVector3(1, 0, 0), -mid * kDegToRad));
      auto k = std::make_unique<btConeTwistConstraint>(ra, rbody, turned, fb);
      k->setLimit(std::max(cj.swing1Limit(), 0.5f) * kDegToRad, std::max(cj.swing2Limit(), 0.5f) * kDegToRad,
                  half * kDegToRad);
      c = std::move(k);
      break;
    }
    case Joint::Kind::Ball: {
      auto& bj = static_cast<BallJoint&>(j);
      if (bj.useLimits()) {
        // The cone is round (both swing spans alike); twist either way.
        float cone = std::max(bj.coneAngle(), 0.5f) * kDegToRad;
        auto k = std::make_unique<btConeTwistConstraint>(ra, rbody, fa, fb);
        k->setLimit(cone, cone, std::max(bj.twistAngle(), 0.5f) * kDegToRad);
        c = std::move(k);
      } else {
        c = std::make_unique<btPoint2PointConstraint>(ra, rbody, fa.getOrigin(), fb.getOrigin());
      }
      break;
    }
    case Joint::Kind::Slider: {
      // The other side first: the 6-dof joint measures the second body's
      // frame in the first's, so its x offset is the own body's position
      // along our axis. Bullet's own slider drives its motor and its limit in
      // one row: at a limit the motor then pushes away from it with no bound
      // on its force (a weak piston would lift any load off its stop). The
      // 6-dof joint keeps them apart.
      auto d = std::make_unique<btGeneric6DofSpring2Constraint>(rbody, ra, fb, fa);
      for (int i = 0; i < 3; ++i) d->setLimit(i + 3, 0, 0);  // no turning
      d->setLimit(1, 0, 0);
      d->setLimit(2, 0, 0);
      c = std::move(d);
      break;
    }
    case Joint::Kind::Rope:
      c = std::make_unique<DistanceConstraint>(DistanceConstraint::Mode::Rope, ra, rbody, fa.getOrigin(),
                                               fb.getOrigin());
      break;
    case Joint::Kind::Spring:
      c = std::make_unique<DistanceConstraint>(DistanceConstraint::Mode::Spring, ra, rbody, fa.getOrigin(),
                                               fb.getOrigin());
      break;
  }
  js.pivotA = fa;
  js.pivotB = fb;
  js.axisInA = fa.getBasis().getColumn(0);
  js.axisInB = fb.getBasis().getColumn(0);
  js.strained = 0;
  world.addConstraint(c.get(), !j.enableCollision());
  js.constraint = std::move(c);
  js.a = a;
  js.b = bb;
  a->joints.push_back(&js);
  if (bb) bb->joints.push_back(&js);
  js.revA = a->revision;
  js.revB = bb ? bb->revision : 0;
  ra.activate(true);
  if (bb) bb->rigid->activate(true);
}

void PhysicsWorld::Impl::applyJointSettings(JointSlot& js, float dt) {
  js.settingsStep = dt;
  Joint& j = *js.joint;
  btTypedConstraint& c = *js.constraint;
  // Bullet breaks a constraint on an impulse within one step.
  c.setBreakingImpulseThreshold(j.breakForce() < Joint::kUnbreakable ? j.breakForce() * dt : SIMD_INFINITY);
  switch (j.kind()) {
    case Joint::Kind::Hinge: {
      auto& hj = static_cast<HingeJoint&>(j);
      auto& h = static_cast<btHingeConstraint&>(c);
      h.enableAngularMotor(hj.useMotor(), hj.motorSpeed() * kDegToRad, hj.motorTorque() * dt);
      break;
    }
    case Joint::Kind::Slider: {
      auto& sj = static_cast<SliderJoint&>(j);
      auto& sl = static_cast<btGeneric6DofSpring2Constraint&>(c);
      // Bullet reads a lower limit above the upper one as free.
      if (sj.useLimits())
        sl.setLimit(0, sj.minPosition(), sj.maxPosition());
      else
        sl.setLimit(0, 1, -1);
      sl.enableMotor(0, sj.useMotor());
      // Its motor drives the first body's frame along the second's: the
      // other side's, so our speed goes in turned round.
      sl.setTargetVelocity(0, -sj.motorSpeed());
      sl.setMaxMotorForce(0, sj.motorForce());
      break;
    }
    case Joint::Kind::Rope:
      static_cast<DistanceConstraint&>(c).setLength(std::max(static_cast<RopeJoint&>(j).maxLength(), 0.0f));
      break;
    case Joint::Kind::Spring: {
      auto& sj = static_cast<SpringJoint&>(j);
      auto& d = static_cast<DistanceConstraint&>(c);
      d.setLength(std::max(sj.restLength(), 0.0f));
      d.setSpring(sj.stiffness(), sj.damping());
      break;
    }
    default: break;
  }
}

float PhysicsWorld::Impl::jointSeparation(const JointSlot& js) const {
  if (!js.constraint) return 0.0f;
  const btTypedConstraint& c = *js.constraint;
  const btRigidBody& ra = js.joint->kind() == Joint::Kind::Slider ? c.getRigidBodyB() : c.getRigidBodyA();
  const btRigidBody& rb = js.joint->kind() == Joint::Kind::Slider ? c.getRigidBodyA() : c.getRigidBodyB();
  btTransform a = ra.getCenterOfMassTransform() * js.pivotA;
  btTransform b = rb.getCenterOfMassTransform() * js.pivotB;
  btVector3 gap = b.getOrigin() - a.getOrigin();
  switch (js.joint->kind()) {
    case Joint::Kind::Spring: return 0.0f;  // any length is a spring's to take
    case Joint::Kind::Rope: {
      float over = gap.length() - static_cast<const RopeJoint&>(*js.joint).maxLength();
      return std::max(over, 0.0f);
    }
    case Joint::Kind::Slider: {
      btVector3 along = b.getBasis().getColumn(0);
      return (gap - along * along.dot(gap)).length();
    }
    default: return gap.length();
  }
}

// Bullet's solver works joint by joint: between bodies of very different
// mass (a 100 kg crate on a 1 kg link, a chain of light links holding a
// weight) it converges so slowly that joints sag and chains stretch until
// they fly apart, and a taut chain of light links shakes itself apart once
// it swings (the pull along it turns each link faster than a step can
// follow). So for the step, every awake body tied by joints (directly or
// through others) to a body more than kJointMassRatio times heavier weighs
// in at that fraction of the heaviest, its inertia kJointTurnWeight times
// more again, and the joints of such a group get
// kHeavyJointIterations solver passes (the rest of the world keeps the
// world's 10). Its own mass is back after the step. The price: a light part
// tied to a heavy one carries more momentum than its own in that group (a
// shoved weight on a chain swings less far; a light link hit by something
// else moves less). Gravity, applied from the mass it then has, stays an
// acceleration, so a build falls at g; the forces the game puts on the body
// stay their own: scaled with the mass, a balloon on a crate or a thruster
// on a light wheel would push its build ten times harder.
// Measured on bench/mechanisms' chain (50 ball-jointed 1 kg links holding
// 100 kg, 60 s): bare Bullet's largest joint error 63.5 cm hanging still and
// 21.7 m swinging (flying apart); ours 0.90 cm and 0.94 cm. Without the turn
// weight the swinging chain flew apart; with 50 passes it hung at 4.4 cm.
// A 100 kg crate on a 1 kg link sagged 0.36 m at Bullet's 10 passes.
void PhysicsWorld::Impl::weighJointedBodies() {
  weighed.clear();
  if (joints.empty()) return;
  // Groups of moving bodies joined by joints: union-find over the bodies'
  // indices (-1: a root).
  std::vector<int>& parent = jointGroupScratch;
  parent.assign(bodies.size(), -1);
  auto find = [&](int i) {
    while (parent[i] >= 0) {
      if (parent[parent[i]] >= 0) parent[i] = parent[parent[i]];
      i = parent[i];
    }
    return i;
  };
  auto moving = [](const Body* b) { return b && b->rigid->getInvMass() != 0; };
  bool any = false;
  for (JointSlot* js : joints) {
    if (!js->constraint || !moving(js->a) || !moving(js->b)) continue;
    int ra = find(js->a->index), rb = find(js->b->index);
    if (ra != rb) parent[ra] = rb;
    any = true;
  }
  if (any) {
    // The heaviest of each group, at its root.
    std::vector<btScalar> heaviest(bodies.size(), 0);
    for (JointSlot* js : joints) {
      if (!js->constraint) continue;
      for (Body* b : {js->a, js->b})
        if (moving(b)) heaviest[find(b->index)] = std::max(heaviest[find(b->index)], 1 / b->rigid->getInvMass());
    }
    std::vector<char> heavy(bodies.size(), 0), weighedFlag(bodies.size(), 0);
    for (JointSlot* js : joints) {
      if (!js->constraint) continue;
      for (Body* b : {js->a, js->b}) {
        if (!moving(b)) continue;
        btRigidBody& r = *b->rigid;
        btScalar inv = r.getInvMass();
        btScalar floor = heaviest[find(b->index)] / kJointMassRatio;
        if (1 / inv >= floor) continue;
        heavy[find(b->index)] = 1;
        if (!r.isActive()) continue;
        if (weighedFlag[b->index]) continue;  // a body of several joints
        weighedFlag[b->index] = 1;
        btScalar scale = floor * inv;
        weighed.push_back({&r, inv, r.getInvInertiaDiagLocal()});
        btVector3 inertia = r.getInvInertiaDiagLocal();
        const btScalar turnScale = scale * kJointTurnWeight;
        for (int i = 0; i < 3; ++i) inertia[i] = inertia[i] > 0 ? turnScale / inertia[i] : 0;
        r.setMassProps(floor, inertia);
        r.updateInertiaTensor();
      }
    }
    for (JointSlot* js : joints)
      if (js->constraint)
        js->constraint->setOverrideNumSolverIterations(
            moving(js->a) && heavy[find(js->a->index)] ? kHeavyJointIterations : -1);
  } else {
    for (JointSlot* js : joints)
      if (js->constraint) js->constraint->setOverrideNumSolverIterations(-1);
  }
}

void PhysicsWorld::Impl::unweighJointedBodies() {
  for (Weighed& w : weighed) {
    btRigidBody& r = *w.body;
    btVector3 inertia;
    for (int i = 0; i < 3; ++i) inertia[i] = w.invInertia[i] > 0 ? 1 / w.invInertia[i] : 0;
    r.setMassProps(1 / w.invMass, inertia);
    r.updateInertiaTensor();
  }
  weighed.clear();
}

void PhysicsWorld::Impl::releaseTornJoints() {
  // A joint found pulled far open before the step (a part moved away by the
  // game, a body teleported) would yank its bodies together at several
  // metres a second: it gives way at once instead.
  for (JointSlot* js : joints) {
    if (!js->constraint || !js->constraint->isEnabled()) continue;
    if (jointSeparation(*js) <= kJointGiveWay) continue;
    Log::info("joint on \"" + js->joint->gameObject().name() + "\" could not hold");
    js->constraint->setEnabled(false);
  }
}

void PhysicsWorld::Impl::checkBrokenJoints() {
  std::vector<JointSlot*> broke;
  for (JointSlot* js : joints) {
    if (!js->constraint) continue;
    if (js->constraint->isEnabled()) {
      // A joint held far open for a while cannot be satisfied (its bodies
      // pinned or wedged elsewhere): the solver would only fight on and
      // fling them. It gives way instead.
      if (jointSeparation(*js) > kJointGiveWay) {
        js->strained += lastStep;
        if (js->strained < kJointGiveWayTime) continue;
        Log::info("joint on \"" + js->joint->gameObject().name() + "\" could not hold");
        js->constraint->setEnabled(false);
      } else {
        js->strained = 0;
        continue;
      }
    }
    broke.push_back(js);
  }
  if (broke.empty()) return;
  // Marked first, then told: a listener may destroy other joints (or
  // objects) of the same list.
  std::vector<Ref<Joint>> told;
  for (JointSlot* js : broke) {
    Log::info("joint on \"" + js->joint->gameObject().name() + "\" broke");
    js->broken = true;
    dropConstraint(*js);
    told.emplace_back(js->joint);
  }
  for (Ref<Joint>& j : told)
    if (Joint* joint = j.get()) joint->broke.invoke();
  for (Ref<Joint>& j : told)
    if (Joint* joint = j.get()) owner.scene().destroy(joint);
}

}  // namespace bw
