#pragma once
// The tool gun, the second weapon of the first-person view. Each fire action
// casts one ray from the gun object along its forward direction, seeing only
// the layer "Object", and by the current tool mode welds objects into
// groups, deletes objects, attachments and ragdolls, duplicates objects, or
// places a thruster, a hover ball or a dynamite charge. Every object it
// creates and every weld goes into the undo history; deletions do not.
//
// What each mode acts on and does is its own small type (tools/ToolMode.h),
// one file each in tools/modes, listed once in tools/modes/ToolModeList.inc;
// the gun casts the ray, sorts the hit and hands it to the current mode.
//
// While it is in hand, its caption panel names the mode and says what the
// tool expects next; the object the tool would act on under the crosshair
// is tinted, in Weld mode the first pick (in Duplicate mode the source)
// glows until it is used or the mode changes, and a weld shows both parts
// it joined for a moment, with a sound of its own.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "tools/MeshMarks.h"
#include "tools/ToolMode.h"

namespace bw {

class ToolTips;
class BackManager;
class AudioSource;
class Animator;
class MeshRenderer;
struct RaycastHit;

class ToolGun : public Component {
  BW_COMPONENT(ToolGun)

 public:
  // The numbers of the modes the game was made with, as saves, settings and
  // key bindings know them. `mode` holds any number of the list of modes
  // (tools/ToolModes.h); a mode added later needs no name here.
  enum class Mode : int { None = 0, Weld = 1, Delete = 2, Duplicate = 3, Thruster = 4, HoverBall = 5, Dynamite = 6 };

  // ---- set in the scene ----
  float distance = 100;  // m: length of the ray
  Mode mode = Mode::None;
  Ref<ToolTips> tool_tips;
  Ref<BackManager> back_manager;
  Ref<Animator> animator;  // the gun model's animation, trigger "Fire"
  Ref<AudioSource> weld_sound;  // plays when a weld joins two groups; optional

  // ---- state ----
  Ref<GameObject> currentWeld;       // the weld's first pick
  Ref<GameObject> currentDuplicate;  // the duplicate source
  Ref<AudioSource> audio_source;     // the gun object's own, taken on the first frame
  int mask = 0;                      // layer mask of "Object"

  // m: the number of a mode of the list. Keeps both picks; the caption follows.
  void SetMode(int m);
  // The fire action.
  void GetObject();
  // Joins gam1's group into gam2's group and clears the weld pick.
  void WeldObjects(GameObject* gam1, GameObject* gam2);
  // Destroys gam with everything below it.
  void Delete(GameObject* gam);
  // Destroys the ragdoll that the part gam belongs to.
  void DeleteRagdoll(GameObject* gam);
  // Clones gam (its whole group) at pos with gam's rotation.
  void Duplicate(GameObject* gam, const Vec3& pos);
  // Attachment placers: true when something was placed, which the shot
  // then sounds for; without its template a placer places nothing.
  bool Thruster(GameObject* parent, const Vec3& hit, const Vec3& rotation);
  bool HoverBall(GameObject* parent, const Vec3& hit);
  bool Dynamite(const Vec3& hit);
  static GameObject* GetParentObject(GameObject* gam);
  // Half the vertical size, in metres, of the world bounds of tr's collider
  // (or of the first collider below it); 0 without a collider.
  static float HeightObject(GameObject* tr);
  void PlaySound();
  // What the current mode expects next, in English: the caption's second line.
  std::string nextStep() const;

  // The highlight of the weld's first pick (and of the duplicate source)
  // while it is marked.
  static constexpr Color kWeldPickMark{0.25f, 0.8f, 1.0f, 0.6f};
  // What the tool would act on under the crosshair: fainter than a pick.
  static constexpr Color kAimMark{1.0f, 1.0f, 0.72f, 0.28f};
  // Both parts of a weld just made, for kWeldShownFor seconds.
  static constexpr Color kWeldedMark{0.35f, 1.0f, 0.45f, 0.7f};
  static constexpr float kWeldShownFor = 0.8f;

  // The object the fire action would act on now (the group root, the
  // attachment or the ragdoll it would take), or null: none in the modes
  // None and Dynamite, or with a duplicate source set, which act on a spot.
  GameObject* aimedTarget();

  // This gun's object of the current mode; null while `mode` is a number no
  // mode has.
  ToolMode* currentMode() const;

  void start() override;
  void onEnable() override;
  void onDisable() override;
  void lateUpdate() override;

 private:
  void shoot();
  // Brings the caption's second line and the marks up to date.
  void showProgress();
  // What a ray from the gun hits on the layer "Object", if anything.
  bool castRay(RaycastHit& hit);
  static ToolHit toolHitOf(const RaycastHit& hit);

  MeshMarks marks_;
  // The gun's own object of each mode it has been in, by number: made on
  // first use, so that what a mode keeps between shots stays with this gun.
  mutable std::vector<std::pair<int, std::unique_ptr<ToolMode>>> modes_;
  // The two parts of the last weld, shown until weldedUntil_ (seconds of
  // the unscaled clock).
  Ref<GameObject> weldedA_, weldedB_;
  double weldedUntil_ = -1;
};
// A mode read from data is any number of the list of modes.
template <>
struct EnumRange<ToolGun::Mode> {
  static bool valid(long long v);
};

}  // namespace bw
