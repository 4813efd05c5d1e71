/*
 * Switches collision off between the bodies of two objects and back on when the pair ends. Making,
 * enabling and every update go through lay, which compares the bodies found now with those last
 * switched off, so the exception follows a side whose body changes. lift undoes it, and laidA_ and
 * laidB_ remember what there is to undo.
 */
#include "contraptions/NoCollide.h"

#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"

namespace bw {

BW_REFLECT(NoCollide, Component, field("other", &NoCollide::other))

namespace {

Rigidbody* bodyOf(GameObject* obj) { return obj ? obj->getComponentInParent<Rigidbody>() : nullptr; }

}  // namespace

GameObject* NoCollide::make(GameObject& first, GameObject& second) {
  Rigidbody* a = bodyOf(&first);
  Rigidbody* b = bodyOf(&second);
  if (!a || !b || a == b) return nullptr;
  GameObject* holder = first.scene().createObject(kObjectName, &first);
  if (!holder) return nullptr;
  auto* pair = holder->addComponent<NoCollide>();
  pair->other.reset(&second);
  pair->lay();
  return holder;
}

GameObject* NoCollide::between(GameObject& first, GameObject& second) {
  for (int i = 0; i < first.transform().childCount(); ++i) {
    GameObject* child = first.transform().child(i);
    auto* pair = child ? child->getComponent<NoCollide>() : nullptr;
    if (pair && !child->isDestroying() && pair->other.get() == &second) return child;
  }
  return nullptr;
}

Rigidbody* NoCollide::firstBody() const {
  return bodyOf(gameObject().transform().parent());
}
Rigidbody* NoCollide::secondBody() const { return bodyOf(other.get()); }

void NoCollide::onEnable() { lay(); }

void NoCollide::update() {
  GameObject* second = other.get();
  if (!second || second->isDestroying() || !gameObject().transform().parent()) {
    // The second object went (or the pair lost its first): so does the pair.
    lift();
    scene().destroy(&gameObject());
    return;
  }
  lay();
}

void NoCollide::onDisable() { lift(); }

void NoCollide::lay() {
  Rigidbody* a = firstBody();
  Rigidbody* b = secondBody();
  // The last test keeps two missing bodies, null equal to null, from counting as a laid pair.
  if (a == laidA_.get() && b == laidB_.get() && a) return;
  // The old pair must collide again before the new one is recorded, or its exception would stay
  // behind.
  lift();
  if (!a || !b || a == b) return;
  Physics::ignoreCollision(*a, *b, true);
  laidA_.reset(a);
  laidB_.reset(b);
}

void NoCollide::lift() {
  // With either body gone there is no pair left to switch back.
  if (Rigidbody* a = laidA_.get(); a && laidB_) Physics::ignoreCollision(*a, *laidB_, false);
  laidA_.reset();
  laidB_.reset();
}

}  // namespace bw
