// Joints of PhysicsWorld: registration, anchoring, Bullet constraints, breaking.
#include <algorithm>
#include <string>

#include "engine/log/Log.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"

namespace bw {

using namespace physics_detail;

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
  dropConstraint(*js);
  std::erase(joints, js);
  if (js->inDirtyList) std::erase(dirtyJoints, js);
  j.slotId_ = {};
  jointPool.destroy(js->id);
}

void PhysicsWorld::Impl::jointChanged(Joint& j, bool reanchor) {
  JointSlot* js = slotOf(j);
  if (!js) return;
  if (reanchor) js->anchored = false;
  markDirty(*js);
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
  h -= d * d.dot(h);
  if (h.length2() < 1e-10f) {
    btVector3 p, q;
    btPlaneSpace1(d, p, q);
    h = p;
  }
  h.normalize();
  btVector3 third = d.cross(h);
  btVector3 cols[3];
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
    if (j.kind() != Joint::Kind::Fixed) {
      frame.setOrigin(toBt(Vec3::scale(scale, j.anchor())));
      if (j.kind() == Joint::Kind::Hinge) {
        frame.setBasis(basisAlong(j.axis(), 2, Vec3::up()));
      } else {
        // Cone twist: x twists, z carries swing 1 (the swing axis), y swing 2.
        auto& cj = static_cast<CharacterJoint&>(j);
        frame.setBasis(basisAlong(j.axis(), 0, Vec3::cross(cj.swingAxis(), j.axis())));
      }
    }
    Vec3 pa;
    Quat qa;
    objectPoseOf(*a, pa, qa);
    btTransform worldFrame = toBt(pa, qa) * frame;
    js.frameA = frame;
    if (toWorld) {
      js.frameB = worldFrame;
    } else {
      Vec3 pb;
      Quat qb;
      objectPoseOf(*bb, pb, qb);
      js.frameB = toBt(pb, qb).inverse() * worldFrame;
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
  }
  if (j.breakForce() < Joint::kUnbreakable) c->setBreakingImpulseThreshold(j.breakForce() * lastStep);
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

void PhysicsWorld::Impl::checkBrokenJoints() {
  for (JointSlot* js : joints)
    if (js->constraint && !js->constraint->isEnabled()) {
      Log::info("joint on \"" + js->joint->gameObject().name() + "\" broke");
      js->broken = true;
      dropConstraint(*js);
      owner.scene().destroy(js->joint);
    }
}

}  // namespace bw
