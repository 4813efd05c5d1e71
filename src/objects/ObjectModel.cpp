#include "objects/ObjectModel.h"

#include <vector>

#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"

namespace bw {

BW_REFLECT_RECORD(Rigidbody_Properties, field("mass", &Rigidbody_Properties::mass))

bool isBuildableTag(std::string_view tag) { return tag == Tags::kWeldObject || tag == Tags::kNotWeldObject; }

bool isMemberTag(std::string_view tag) {
  return isBuildableTag(tag) || tag == Tags::kThruster || tag == Tags::kHoverBall;
}

GameObject* GetParentObject(GameObject* obj) {
  if (!obj) return nullptr;
  while (GameObject* parent = obj->transform().parent()) obj = parent;
  return obj;
}

GameObject* hitObjectOf(GameObject& colliderObject) {
  // As the physics attaches colliders: to the nearest enabled rigid body.
  for (GameObject* o = &colliderObject; o; o = o->transform().parent())
    for (Rigidbody* body : o->getComponents<Rigidbody>())
      if (body->enabled()) return o;
  return &colliderObject;
}

namespace {

void collectActiveMembers(GameObject& obj, std::vector<GameObject*>& out) {
  if (!obj.activeInHierarchy()) return;
  if (isMemberTag(obj.tag())) out.push_back(&obj);
  for (GameObject* child : obj.transform().children()) collectActiveMembers(*child, out);
}

// Runs the attachment's re-link to its group's new rigid body: the
// "ResetRigdbodyParent" operation of its Thruster or HoverBall, found by
// reflection so that the object model needs no contraption headers.
void relinkAttachment(GameObject& attachment) {
  for (const auto& c : attachment.components()) {
    if (c->isDestroyed()) continue;
    if (const OpInfo* op = c->type().findOp("ResetRigdbodyParent")) {
      op->call(*c, OpArg{});
      return;
    }
  }
  Log::warning("\"" + attachment.path() + "\" is tagged " + attachment.tag() + " but nothing on it re-links to a body");
}

float massOf(GameObject& obj) {
  const Rigidbody* body = obj.getComponent<Rigidbody>();
  return body ? body->mass() : 0.0f;
}

void appendChildren(GameObject& obj, std::vector<Ref<GameObject>>& out) {
  for (GameObject* child : obj.transform().children()) out.emplace_back(child);
}

}  // namespace

WeldRecord weldRecordOf(GameObject& a, GameObject& b) {
  WeldRecord r;
  r.rig_prop_1.mass = massOf(a);
  r.rig_prop_2.mass = massOf(b);
  r.obj_1.reset(&a);
  appendChildren(a, r.childrens_1);
  r.obj_2.reset(&b);
  appendChildren(b, r.childrens_2);
  return r;
}

std::optional<WeldRecord> WeldObjects(GameObject* a, GameObject* b) {
  if (!a || !b || a == b) return std::nullopt;
  GameObject* ra = GetParentObject(a);
  GameObject* rb = GetParentObject(b);
  // Only buildable objects join: welding the player, the camera or the map
  // would make them part of a falling body.
  for (GameObject* o : {a, b, ra, rb}) {
    if (!isBuildableTag(o->tag())) {
      Log::warning("\"" + o->path() + "\" is not a buildable object; nothing welded");
      return std::nullopt;
    }
  }
  if (ra == rb) {
    // Already one group: joining would strip the group's only rigid body.
    Log::info("\"" + a->name() + "\" and \"" + b->name() + "\" are already welded together");
    return std::nullopt;
  }
  WeldRecord record = weldRecordOf(*a, *b);

  std::vector<GameObject*> members;
  collectActiveMembers(*ra, members);
  for (GameObject* m : members) m->transform().setParent(rb, true);

  if (Rigidbody* body = ra->getComponent<Rigidbody>()) ra->scene().destroy(body);
  return record;
}

bool splitWeld(const WeldRecord& record) {
  GameObject* picks[2] = {record.obj_1.get(), record.obj_2.get()};
  for (GameObject* pick : picks)
    if (!pick || pick->isDestroying()) return false;  // destroyed since counts as gone
  const Rigidbody_Properties* props[2] = {&record.rig_prop_1, &record.rig_prop_2};
  const std::vector<Ref<GameObject>>* children[2] = {&record.childrens_1, &record.childrens_2};

  struct Kept {
    Rigidbody* body = nullptr;  // the body the pick had before the split
    bool kinematic = false;
    Vec3 velocity;
  };
  Kept kept[2];
  for (int i = 0; i < 2; ++i) {
    Rigidbody* body = picks[i]->getComponent<Rigidbody>();
    if (body) {
      kept[i] = {body, body->isKinematic(), body->velocity()};
      body->setKinematic(true);  // held still while its hierarchy changes
    } else {
      // A fresh body, dynamic, gravity on, at rest, with what its template
      // gives its kind (drag, rolling friction, interpolation): a ball taken
      // out of a group rolls as far as a ball from the catalogue.
      RigidbodyDesc desc;
      Engine* engine = Engine::currentOrNull();
      if (const GameObject* prefab = engine ? engine->templates().find(picks[i]->name()) : nullptr)
        if (const Rigidbody* own = prefab->getComponent<Rigidbody>()) static_cast<RigidbodySettings&>(desc) = own->settings();
      desc.isKinematic = false;
      desc.useGravity = true;
      Rigidbody* fresh = picks[i]->addComponent<Rigidbody>(desc);
      fresh->setMass(props[i]->mass);
    }
  }
  for (GameObject* pick : picks) pick->transform().setParent(nullptr, true);
  for (int i = 0; i < 2; ++i) {
    for (const Ref<GameObject>& ref : *children[i]) {
      GameObject* child = ref.get();
      if (!child || child->isDestroying()) continue;  // deleted since the weld
      child->transform().setParent(picks[i], true);
      if (child->compareTag(Tags::kThruster) || child->compareTag(Tags::kHoverBall)) relinkAttachment(*child);
    }
  }
  for (const Kept& k : kept) {
    if (!k.body) continue;
    k.body->setKinematic(false);
    k.body->setVelocity(k.velocity);
    k.body->setKinematic(k.kinematic);
  }
  return true;
}

}  // namespace bw
