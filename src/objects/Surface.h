#pragma once
// What the paint and material tools give an object: its colour and the
// surface it is made of.
//
// Paint belongs to one part: the object hit, with its visual children, but
// not the members and attachments below it (a car's wheels keep their own
// colour when its plate is painted). A material belongs to a rigid body: a
// weld group is one body to the physics, so the whole group slides, grips
// and bounces as its root's material says. A material on a member waits
// there and applies again when the member is a body of its own (a weld
// taken back).
//
// A body with a material knocks when it hits something hard enough: the
// material's sound, louder the faster the hit, at most once per
// kKnockInterval a body, and not while kKnocksPerWindow bodies of the scene
// have knocked within the last kKnockWindow, so a pile coming down does not
// roar.
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class AudioSource;

// One entry of the material table.
struct SurfaceKind {
  const char* name;      // as saves and the tool name it: "Wood"
  float friction;        // Coulomb coefficient, multiplied with the other side's
  float restitution;     // 0..1, the livelier side of a hit counts
  const char* sound;     // the knock, a name in AudioClips
};

namespace Surfaces {
// Wood, Metal, Rubber, Ice, Bouncy, in the order of the parameter panel.
const std::vector<SurfaceKind>& materials();
// Null for a name not in the table.
const SurfaceKind* material(std::string_view name);
// The paint tool's palette, in the order of the parameter panel.
struct Swatch {
  const char* name;
  Color color;
};
const std::vector<Swatch>& palette();
}  // namespace Surfaces

// An object's renderer colours and its paint and material, as the undo
// history keeps them for taking a tool's change back.
struct SurfaceLook {
  bool had = false;            // the object had a Surface
  Color paint = Color::clear();
  std::string material;
  std::vector<Color> colors;   // the renderers of the part, in paintRenderers order
};

class Surface : public Component {
  BW_COMPONENT(Surface)

 public:
  // clear: not painted. Set through Paint; the renderers follow.
  Color paint = Color::clear();
  // A name of the material table; empty: the template's surface.
  std::string material;

  static constexpr float kMinKnockSpeed = 1.5f;   // m/s: a slower hit is silent
  static constexpr float kLoudKnockSpeed = 8.0f;  // m/s: full volume from here
  static constexpr float kKnockInterval = 0.15f;  // s, a body
  static constexpr float kKnockWindow = 0.5f;     // s, a scene
  static constexpr int kKnocksPerWindow = 6;      // bodies knocking at once

  // Paints `part` (its renderers and those of its visual children).
  static void Paint(GameObject& part, const Color& color);
  // Gives the body of `obj` the material `name` (of the table); false,
  // changing nothing, for a name the table lacks.
  static bool SetMaterial(GameObject& obj, std::string_view name);
  // The renderers a paint of `part` colours: its own and those of children
  // that are not members or attachments, depth first.
  static std::vector<class MeshRenderer*> paintRenderers(GameObject& part);
  static SurfaceLook lookOf(GameObject& obj);
  static void restore(GameObject& obj, const SurfaceLook& look);

  // Knocks played, and the speed of the last one (m/s): for dumps and tests.
  int knocks() const { return knocks_; }
  float lastKnockSpeed() const { return lastKnockSpeed_; }

  void start() override;
  void fixedUpdate() override;

 private:
  // The body's surface follows the material when the object is a body.
  void applyMaterial();
  void knock(float speed, const SurfaceKind& kind);

  Vec3 lastVelocity_;
  bool hasLastVelocity_ = false;
  double lastKnockAt_ = -1e9;
  int knocks_ = 0;
  float lastKnockSpeed_ = 0;
  AudioSource* source_ = nullptr;
};

}  // namespace bw
