/*
 * Turns a shot into one ray, sorts what it hits by tag and passes it to the current mode, which is
 * given the gun and so can call the weld, delete, clone and place methods below. Aiming goes
 * through the same ray, sorting and target test, so both sort a hit alike. Each frame, and after a
 * shot or a mode change, showProgress() rebuilds the hint and the marks from the gun's state.
 */
#include "tools/ToolGun.h"

#include <limits>

#include "contraptions/Balloon.h"
#include "contraptions/Dynamite.h"
#include "contraptions/HoverBall.h"
#include "contraptions/Parameter.h"
#include "contraptions/Thruster.h"
#include "objects/ObjectModel.h"
#include "objects/RagdollPart.h"
#include "services/ScriptHelper.h"
#include "engine/app/Engine.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/log/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Scene.h"
#include "tools/ToolModes.h"
#include "tools/ToolTips.h"
#include "undo/BackManager.h"

namespace bw {

BW_REFLECT(ToolGun, Component,
           field("distance", &ToolGun::distance),
           field("mode", &ToolGun::mode),
           field("tool_tips", &ToolGun::tool_tips).required(),
           field("back_manager", &ToolGun::back_manager).required(),
           field("animator", &ToolGun::animator),
           field("weld_sound", &ToolGun::weld_sound),
           field("currentWeld", &ToolGun::currentWeld),
           field("currentDuplicate", &ToolGun::currentDuplicate),
           field("audio_source", &ToolGun::audio_source),
           field("mask", &ToolGun::mask),
           op("SetMode", &ToolGun::SetMode),
           op("GetObject", &ToolGun::GetObject),
           op("PlaySound", &ToolGun::PlaySound))

void ToolGun::start() {
  audio_source.reset(gameObject().getComponent<AudioSource>());
  mask = static_cast<int>(Layers::mask(kObjectLayer));
}

void ToolGun::onEnable() {
  if (tool_tips) tool_tips->SetActive(true);
  showProgress();
}

void ToolGun::onDisable() {
  if (tool_tips) tool_tips->SetActive(false);
  // The pick is kept for when the gun is back in hand; its mark is not.
  marks_.clear();
}

// A pick may go without a shot (taken back, destroyed), and the aim moves
// with the view: follow both.
void ToolGun::lateUpdate() { showProgress(); }

ToolMode* ToolGun::currentMode() const {
  const int number = static_cast<int>(mode);
  // A mode taken out of the list (a test's own) is gone for every gun at once.
  if (!ToolModes::find(number)) return nullptr;
  // A linear search through the modes this gun has used. A returned pointer stays good when the
  // vector grows, since each pair owns its object through a unique_ptr.
  for (auto& [n, own] : modes_)
    if (n == number) return own.get();
  modes_.emplace_back(number, ToolModes::make(number));
  return modes_.back().second.get();
}

std::string ToolGun::nextStep() const {
  const ToolMode* m = currentMode();
  return m ? m->hint(*this) : std::string();
}

bool ToolGun::castRay(RaycastHit& hit) {
  const Transform& gun = transform();
  // Physics gets the current transforms before the cast, as objects may have moved since it last
  // took them.
  Physics::syncTransforms(scene());
  auto found = Physics::raycast(scene(), gun.position(), gun.forward(), distance, static_cast<uint32_t>(mask));
  if (!found || !found->collider) return false;
  // hit is written only on success and then has a collider, which toolHitOf() dereferences without
  // a test.
  hit = *found;
  return true;
}

ToolHit ToolGun::toolHitOf(const RaycastHit& hit) {
  GameObject& colliderObject = hit.collider->gameObject();
  GameObject& hitObject = hit.gameObject ? *hit.gameObject : colliderObject;
  // An attachment is told by its collider's own tag: it hangs below a group
  // root whose body owns its collider.
  ToolHit::Kind kind = ToolHit::Surface;
  const std::string& tag = hitObject.tag();
  if (colliderObject.compareTag(Tags::kThruster) || colliderObject.compareTag(Tags::kHoverBall))
    kind = ToolHit::Attachment;
  else if (tag == Tags::kWeldObject)
    kind = ToolHit::WeldObject;
  else if (tag == Tags::kNotWeldObject)
    kind = ToolHit::NotWeldObject;
  else if (tag == Tags::kRagdollPart)
    kind = ToolHit::RagdollPart;
  // The result refers to the objects without owning them, so it is good for the call at hand, not
  // for keeping between shots.
  return ToolHit{kind, hitObject, colliderObject, hit.point, hit.normal};
}

GameObject* ToolGun::aimedTarget() {
  RaycastHit ray;
  ToolMode* m = currentMode();
  if (!m || !castRay(ray)) return nullptr;
  const ToolHit hit = toolHitOf(ray);
  // Kinds are single bits: a mode with kBuildable (2 | 4 = 6) skips a ragdoll part, since 6 & 8 is
  // 0. shoot() makes the same test.
  return (m->targets(*this) & hit.kind) ? m->aimed(*this, hit) : nullptr;
}

void ToolGun::showProgress() {
  if (tool_tips) tool_tips->SetHint(nextStep());
  // SetMode() may be called while the gun is put away: the hint is still updated, but no mesh is
  // tinted.
  if (!isActiveAndEnabled()) {
    marks_.clear();
    return;
  }
  // The order is the priority, as MeshMarks keeps the first mark of a mesh: a fresh weld covers
  // the pick, and the pick covers the aim tint. Null objects may be pushed, because show() skips
  // them.
  std::vector<MeshMarks::Mark> marks;
  // A weld at 10.0 s is shown until 10.8 s; the initial -1 keeps this off before the first weld.
  if (Engine::current().time().unscaledTime() < weldedUntil_) {
    marks.push_back({weldedA_.get(), kWeldedMark});
    marks.push_back({weldedB_.get(), kWeldedMark});
  }
  if (const ToolMode* m = currentMode()) marks.push_back({m->pick(*this), kWeldPickMark});
  marks.push_back({aimedTarget(), kAimMark});
  marks_.show(marks);
}

void ToolGun::SetMode(int m) {
  if (!ToolModes::find(m))
    Log::warning("ToolGun: no tool mode " + std::to_string(m) + "; the gun will do nothing until another is set");
  // An unknown number is stored all the same: currentMode() then gives null, so a shot reaches no
  // mode and the caption is empty.
  mode = static_cast<Mode>(m);
  if (tool_tips) tool_tips->SetMode(m);
  showProgress();
}

void ToolGun::GetObject() {
  shoot();
  showProgress();
}

void ToolGun::shoot() {
  Log::info("GetObject");
  RaycastHit ray;
  if (!castRay(ray)) {
    Log::info("return");
    return;
  }
  // A balloon pops at any shot, whatever the mode.
  if (Balloon* balloon = ray.collider ? ray.collider->gameObject().getComponentInParent<Balloon>() : nullptr) {
    // Returning after the pop keeps the mode from seeing this hit, so it cannot also act on the
    // balloon or play the shot again.
    PlaySound();
    balloon->pop();
    return;
  }
  const ToolHit hit = toolHitOf(ray);
  ToolMode* m = currentMode();
  // The mode may destroy what hit refers to; afterwards only kind, a plain value, is read.
  if (m && (m->targets(*this) & hit.kind)) m->hit(*this, hit);
  // A surface that is no object to build with is a miss, whatever the mode
  // did at the spot.
  if (hit.kind == ToolHit::Surface) Log::info("return");
}

void ToolGun::WeldObjects(GameObject* gam1, GameObject* gam2) {
  if (gam1 == gam2) return;  // the same object again keeps the first pick
  // Both parts as they were picked: gam1's group moves under gam2's root.
  GameObject* partA = GetParentObject(gam1);
  GameObject* partB = GetParentObject(gam2);
  if (bw::WeldObjects(gam1, gam2, back_manager.get())) {  // refuses anything not buildable
    weldedA_.reset(partA);
    weldedB_.reset(partB);
    weldedUntil_ = Engine::current().time().unscaledTime() + kWeldShownFor;
    if (AudioSource* sound = weld_sound.get(); sound && sound->isActiveAndEnabled()) sound->Play();
  }
  // Also cleared when the weld is refused, so the next shot starts a new pair; only the early
  // return above keeps the pick.
  currentWeld.reset();
}

void ToolGun::Delete(GameObject* gam) {
  if (!gam) return;
  if (!isMemberTag(gam->tag())) {
    Log::warning("ToolGun: \"" + gam->path() + "\" is not a buildable object or an attachment; not deleted");
    return;
  }
  scene().destroy(gam);
}

void ToolGun::DeleteRagdoll(GameObject* gam) {
  if (!gam) return;
  auto* part = gam->getComponent<RagdollPart>();
  if (!part || !part->parent) {
    Log::warning("ToolGun: \"" + gam->path() + "\" names no ragdoll to delete");
    return;
  }
  scene().destroy(part->parent.get());
}

void ToolGun::Duplicate(GameObject* gam, const Vec3& pos) {
  // The source may have changed since it was picked. Without a rigid body or a buildable tag
  // nothing is cloned, and the pick is dropped so that another can be chosen.
  if (!gam || !gam->getComponent<Rigidbody>() || !isBuildableTag(gam->tag())) {
    currentDuplicate.reset();
    return;
  }
  GameObject* clone = scene().instantiate(*gam, pos, gam->transform().rotation());
  clone->setName(gam->name());
  // One pick makes one copy; a second copy needs a new pick.
  currentDuplicate.reset();
  if (back_manager) back_manager->AddDelete(clone);
}

namespace {

// The attachment's template from the store, or null (logged).
GameObject* attachmentTemplate(const char* name) {
  GameObject* t = Engine::current().templates().find(name);
  if (!t) Log::warning(std::string("ToolGun: no template named \"") + name + "\" to place");
  return t;
}

// The scene's parameter panel, or null (logged: the template's values stay).
Parameter* placementSettings(const char* what) {
  ScriptHelper* services = ScriptHelper::Instance();
  Parameter* p = services ? services->parameter.get() : nullptr;
  if (!p) Log::warning(std::string("ToolGun: no parameter panel in the scene; the ") + what + " keeps its template's settings");
  return p;
}

}  // namespace

bool ToolGun::Thruster(GameObject* parent, const Vec3& hit, const Vec3& rotation) {
  GameObject* t = attachmentTemplate("Thruster");
  if (!t) return false;
  GameObject* clone = scene().instantiate(*t, hit, Quat::euler(rotation));
  if (!clone) return false;
  clone->transform().setParent(GetParentObject(parent), true);
  clone->setName(t->name());
  // The bw:: is needed: inside this class the plain name Thruster means this method, not the
  // component type. The same holds for HoverBall and Dynamite below.
  if (auto* thruster = clone->getComponent<bw::Thruster>()) {
    if (Parameter* p = placementSettings("thruster")) {
      thruster->push_button = p->thrusterSettings.push_button;
      thruster->pull_button = p->thrusterSettings.pull_button;
      thruster->force = p->thrusterSettings.force;
    }
  } else {
    Log::warning("ToolGun: the template \"Thruster\" has no Thruster component");
  }
  // Reached without the component or the panel too: the clone still stands, can be undone and
  // counts as placed.
  if (back_manager) back_manager->AddDelete(clone);
  return true;
}

bool ToolGun::HoverBall(GameObject* parent, const Vec3& hit) {
  GameObject* t = attachmentTemplate("HoverBall");
  if (!t) return false;
  GameObject* clone = scene().instantiate(*t, hit, Quat::identity());
  if (!clone) return false;
  // The height is left as the template has it (0): the ball takes its own
  // height on its first frame.
  if (auto* ball = clone->getComponent<bw::HoverBall>()) {
    // Copied once at placing; nothing here ties the ball to the panel afterwards.
    if (Parameter* p = placementSettings("hover ball")) {
      ball->up_button = p->hoverSerttings.up_button;
      ball->down_button = p->hoverSerttings.down_button;
      ball->speed = p->hoverSerttings.speed;
      ball->air_resistance = p->hoverSerttings.air_resistance;
    }
  } else {
    Log::warning("ToolGun: the template \"HoverBall\" has no HoverBall component");
  }
  clone->setName(t->name());
  clone->transform().setParent(GetParentObject(parent), true);
  if (back_manager) back_manager->AddDelete(clone);
  return true;
}

bool ToolGun::Dynamite(const Vec3& hit) {
  GameObject* t = attachmentTemplate("Dynamite");
  if (!t) return false;
  // A root object of its own, in the template's own rotation.
  GameObject* clone = scene().instantiate(*t, hit, t->transform().rotation());
  if (!clone) return false;
  if (auto* charge = clone->getComponent<bw::Dynamite>()) {
    if (Parameter* p = placementSettings("dynamite")) {
      charge->butNum = p->dynamiteSettings.button;
      charge->time = p->dynamiteSettings.time;
    }
  } else {
    Log::warning("ToolGun: the template \"Dynamite\" has no Dynamite component");
  }
  clone->setName(t->name());
  if (back_manager) back_manager->AddDelete(clone);
  return true;
}

// The qualified name matters: a plain call would find this method again and recurse without end.
GameObject* ToolGun::GetParentObject(GameObject* gam) { return bw::GetParentObject(gam); }

bool EnumRange<ToolGun::Mode>::valid(long long v) {
  // The range is tested before the cast, and && stops there if it fails. Otherwise 4294967297
  // would narrow to 1 in a 32-bit int and pass as Weld.
  return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max() &&
         ToolModes::find(static_cast<int>(v));
}

float ToolGun::HeightObject(GameObject* tr) {
  if (!tr) return 0;
  Collider* collider = tr->getComponent<Collider>();
  if (!collider) collider = tr->getComponentInChildren<Collider>();
  if (!collider) return 0;
  Bounds b = collider->bounds();
  // World bounds from y = 1 to y = 3 give 1, the distance from their centre to the top or bottom.
  return (b.max.y - b.min.y) * 0.5f;
}

void ToolGun::PlaySound() {
  if (audio_source) audio_source->Play();
  if (animator) animator->SetTrigger("Fire");
}

}  // namespace bw
