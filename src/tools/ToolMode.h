#pragma once
// One mode of the tool gun: which hits a shot in it acts on, what such a hit
// does, and what the caption panel says of it. The gun does what every mode
// shares (the ray, the log lines, sorting the hit, the marks) and hands the
// mode the hits it asked for.
//
// Each gun has an object of each mode of its own, so a mode may keep what it
// needs between shots (the first of two hits, say). The picks of Weld and
// Duplicate are kept on the gun instead, as its fields `currentWeld` and
// `currentDuplicate`, which scene dumps show and undo reads.
#include <string>

#include "engine/math/Math.h"

namespace bw {

class GameObject;
class ToolGun;

// What a shot hit, sorted as the modes tell hits apart.
struct ToolHit {
  // Bits, so that a mode names the set it acts on (ToolTargets).
  enum Kind : unsigned {
    Attachment = 1u << 0,     // a thruster or a hover ball: the tag of the collider's own object
    WeldObject = 1u << 1,     // a buildable object that welds: the tag of the hit object
    NotWeldObject = 1u << 2,  // a buildable object that does not weld
    RagdollPart = 1u << 3,    // a body part of a ragdoll
    Surface = 1u << 4,        // anything else on the layer "Object": the ground, a wall, a prop
  };

  Kind kind;
  // The object of the collider's rigid body, else the collider's own object.
  GameObject& object;
  // The collider's own object; for an attachment, the attachment itself.
  GameObject& colliderObject;
  Vec3 point;   // world position, m
  Vec3 normal;  // world surface normal at the point, unit length
};

// A set of ToolHit kinds.
using ToolTargets = unsigned;
inline constexpr ToolTargets kNoTargets = 0;
inline constexpr ToolTargets kBuildable = ToolHit::WeldObject | ToolHit::NotWeldObject;
// Every spot a shot can hit but an attachment.
inline constexpr ToolTargets kAnySpot = kBuildable | ToolHit::RagdollPart | ToolHit::Surface;

class ToolMode {
 public:
  virtual ~ToolMode() = default;

  // The mode's name on the caption panel and on its button in the tool menu,
  // as the language table knows it: the modes the game was made with name
  // themselves in Chinese, later ones in English.
  virtual std::string caption() const = 0;
  // What the mode expects next, in English: the caption panel's second line.
  virtual std::string hint(const ToolGun& gun) const = 0;
  // The kinds of hit the next shot acts on; a shot that hits another kind
  // does nothing.
  virtual ToolTargets targets(const ToolGun& gun) const = 0;
  // A shot that hit one of targets(gun). The mode plays the shot when it
  // acts (ToolGun::PlaySound) and records what it makes in the undo history.
  virtual void hit(ToolGun& gun, const ToolHit& hit) = 0;
  // What a shot at `hit` (one of targets(gun)) would act on, tinted under
  // the crosshair; null where the mode acts on a spot. The hit object unless
  // the mode says otherwise.
  virtual GameObject* aimed(const ToolGun& gun, const ToolHit& hit) const;
  // A first hit kept for the next one, marked while the mode is on; none
  // unless the mode says otherwise.
  virtual GameObject* pick(const ToolGun& gun) const;
};

}  // namespace bw
