#pragma once
// How the objects the player spawns, carries and builds with hang together:
// the tags and layer the tools test, the root of an object, the hit object
// of a ray, and joining and splitting weld groups.
//
// A weld group is a root object with a rigid body (the group root) and its
// members: objects welded to it, direct children of the root, tagged
// "WeldObject" or "NotWeldObject", without rigid bodies of their own, so the
// physics engine counts their colliders as parts of the root's body.
// Attachments ("Thruster", "HoverBall") are direct children of the root too.
#include <optional>
#include <string_view>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Reflection.h"

namespace bw {

namespace Tags {
inline constexpr std::string_view kWeldObject = "WeldObject";
inline constexpr std::string_view kNotWeldObject = "NotWeldObject";
inline constexpr std::string_view kThruster = "Thruster";
inline constexpr std::string_view kHoverBall = "HoverBall";
inline constexpr std::string_view kRagdoll = "Ragdoll";
inline constexpr std::string_view kRagdollPart = "RagdollPart";
inline constexpr std::string_view kPlayer = "Player";
}  // namespace Tags

// Buildable templates, attachments and ragdolls are on this layer.
inline constexpr int kObjectLayer = Layers::kObject;

// "WeldObject" or "NotWeldObject": a buildable object.
bool isBuildableTag(std::string_view tag);
// The tags that a weld moves into the other group and saving writes as
// members: the two buildable tags and the two attachment tags.
bool isMemberTag(std::string_view tag);

// The root of an object: follow the parent link up to an object without a
// parent. An object without a parent is its own root; null gives null.
GameObject* GetParentObject(GameObject* obj);

// The hit object of a collider on `colliderObject`: the object carrying the
// nearest enabled rigid body on it or above it, else the collider's own
// object.
GameObject* hitObjectOf(GameObject& colliderObject);

struct Rigidbody_Properties {
  BW_RECORD(Rigidbody_Properties)
  float mass = 0;  // kg; 0 when the object had no rigid body
};

// What it takes to split a weld again, as it stood before the weld: the two
// picks, their rigid bodies' masses and their direct children. The undo
// history keeps it.
struct WeldRecord {
  Ref<GameObject> obj_1;  // the first pick
  Ref<GameObject> obj_2;  // the second pick
  Rigidbody_Properties rig_prop_1;  // a's rigid body at the weld
  Rigidbody_Properties rig_prop_2;  // b's rigid body at the weld
  std::vector<Ref<GameObject>> childrens_1;  // a's direct children at the weld
  std::vector<Ref<GameObject>> childrens_2;  // b's direct children at the weld
};

// The record of welding first pick a to second pick b, taken now.
WeldRecord weldRecordOf(GameObject& a, GameObject& b);

// Joins a's group into b's group (the tool gun's weld of first pick a and
// second pick b): every active object of a's root hierarchy (the root
// included) with a member tag becomes a direct child of b's root at its
// unchanged world pose, and a's root loses its rigid body. Objects with
// other tags stay under their parents. Returns the weld's record, taken
// before anything changed; nothing, changing nothing, when a and b are the
// same object, either is missing or not buildable, or both are in one group.
std::optional<WeldRecord> WeldObjects(GameObject* a, GameObject* b);

// Takes back a weld record: obj_1 and obj_2 become root objects again
// (world pose kept); a pick without a rigid body gets a fresh one with the
// recorded mass; each takes back its recorded children that still exist;
// thrusters and hover balls among them are re-linked to the new body at
// once (their "ResetRigdbodyParent" operation). A pick that kept its rigid
// body keeps its velocity and kinematic flag. False when a pick is gone.
bool splitWeld(const WeldRecord& record);

}  // namespace bw
