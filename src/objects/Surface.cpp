#include "objects/Surface.h"

#include <algorithm>
#include <cmath>

#include "engine/app/Engine.h"
#include "engine/audio/AudioSource.h"
#include "engine/log/Log.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Scene.h"
#include "objects/ObjectModel.h"

namespace bw {

BW_REFLECT(Surface, Component, field("paint", &Surface::paint), field("material", &Surface::material),
           readonly("knocks", &Surface::knocks), readonly("last_knock_speed", &Surface::lastKnockSpeed))

namespace Surfaces {

const std::vector<SurfaceKind>& materials() {
  // Against the ground's friction of 0.5: ice slides at 0.02, rubber grips
  // at 0.8. A bouncy block dropped on anything comes back at 0.9 of its
  // speed, about 80 % of the height.
  static const std::vector<SurfaceKind> kTable = {
      {"Wood", 0.6f, 0.15f, "ImpactWood"},     {"Metal", 0.4f, 0.2f, "ImpactMetal"},
      {"Rubber", 1.6f, 0.45f, "ImpactRubber"}, {"Ice", 0.04f, 0.05f, "ImpactIce"},
      {"Bouncy", 0.6f, 0.9f, "ImpactBouncy"},
  };
  return kTable;
}

const SurfaceKind* material(std::string_view name) {
  for (const SurfaceKind& k : materials())
    if (name == k.name) return &k;
  return nullptr;
}

const std::vector<Swatch>& palette() {
  static const std::vector<Swatch> kPalette = {
      {"White", Color::rgb8(240, 240, 236)}, {"Black", Color::rgb8(34, 34, 38)},
      {"Grey", Color::rgb8(128, 130, 134)},  {"Red", Color::rgb8(210, 40, 36)},
      {"Orange", Color::rgb8(240, 130, 30)}, {"Yellow", Color::rgb8(246, 208, 40)},
      {"Green", Color::rgb8(60, 170, 60)},   {"Teal", Color::rgb8(30, 160, 160)},
      {"Blue", Color::rgb8(40, 90, 210)},    {"Purple", Color::rgb8(130, 60, 190)},
      {"Pink", Color::rgb8(236, 120, 170)},  {"Brown", Color::rgb8(120, 78, 44)},
  };
  return kPalette;
}

}  // namespace Surfaces

namespace {

void collectRenderers(GameObject& obj, std::vector<MeshRenderer*>& out) {
  for (MeshRenderer* r : obj.getComponents<MeshRenderer>()) out.push_back(r);
  for (GameObject* child : obj.transform().children())
    if (!child->isDestroying() && !isMemberTag(child->tag())) collectRenderers(*child, out);
}

}  // namespace

std::vector<MeshRenderer*> Surface::paintRenderers(GameObject& part) {
  std::vector<MeshRenderer*> out;
  collectRenderers(part, out);
  return out;
}

void Surface::Paint(GameObject& part, const Color& color) {
  Surface* s = part.getComponent<Surface>();
  if (!s) s = part.addComponent<Surface>();
  s->paint = color;
  for (MeshRenderer* r : paintRenderers(part)) r->color = color;
}

bool Surface::SetMaterial(GameObject& obj, std::string_view name) {
  if (!Surfaces::material(name)) {
    Log::warning("Surface: no material \"" + std::string(name) + "\"; \"" + obj.name() + "\" keeps its surface");
    return false;
  }
  Surface* s = obj.getComponent<Surface>();
  if (!s) s = obj.addComponent<Surface>();
  s->material = std::string(name);
  s->applyMaterial();
  return true;
}

SurfaceLook Surface::lookOf(GameObject& obj) {
  SurfaceLook look;
  if (const Surface* s = obj.getComponent<Surface>()) {
    look.had = true;
    look.paint = s->paint;
    look.material = s->material;
  }
  for (MeshRenderer* r : paintRenderers(obj)) look.colors.push_back(r->color);
  return look;
}

void Surface::restore(GameObject& obj, const SurfaceLook& look) {
  std::vector<MeshRenderer*> renderers = paintRenderers(obj);
  for (size_t i = 0; i < renderers.size() && i < look.colors.size(); ++i) renderers[i]->color = look.colors[i];
  Surface* s = obj.getComponent<Surface>();
  if (!look.had) {
    if (s) {
      s->material.clear();
      s->paint = Color::clear();
      // Back to the template's surface, which every body starts with.
      if (Rigidbody* body = obj.getComponent<Rigidbody>()) {
        const RigidbodySettings plain;
        body->setSurface(plain.friction, plain.restitution);
      }
    }
    return;
  }
  if (!s) s = obj.addComponent<Surface>();
  s->paint = look.paint;
  s->material = look.material;
  if (look.material.empty()) {
    if (Rigidbody* body = obj.getComponent<Rigidbody>()) {
      const RigidbodySettings plain;
      body->setSurface(plain.friction, plain.restitution);
    }
  }
  s->applyMaterial();
}

void Surface::start() {
  applyMaterial();
  // A paint read from a file or copied by a clone shows on the renderers.
  if (paint.a > 0)
    for (MeshRenderer* r : paintRenderers(gameObject())) r->color = paint;
}

void Surface::applyMaterial() {
  const SurfaceKind* kind = Surfaces::material(material);
  if (!kind) return;
  Rigidbody* body = gameObject().getComponent<Rigidbody>();
  if (!body) return;
  if (body->friction() != kind->friction || body->restitution() != kind->restitution)
    body->setSurface(kind->friction, kind->restitution);
}

void Surface::fixedUpdate() {
  const SurfaceKind* kind = Surfaces::material(material);
  Rigidbody* body = kind ? gameObject().getComponent<Rigidbody>() : nullptr;
  if (!body || !body->isSimulated() || body->isKinematic()) {
    hasLastVelocity_ = false;
    return;
  }
  // A weld taken back or a clone's fresh body starts with the plain surface.
  applyMaterial();
  const Vec3 v = body->velocity();
  if (hasLastVelocity_) {
    // What the last step took off the motion it had, beyond what gravity
    // gave it: a contact's push. Only the part against the old direction of
    // travel is a hit (a blast or a thruster pushes along), and never more
    // than the speed it came in with (a bounce gives back on top).
    Vec3 change = v - lastVelocity_;
    if (body->useGravity()) change -= Physics::gravity() * Engine::current().time().fixedDeltaTime();
    const float before = lastVelocity_.length();
    if (before > kMinKnockSpeed) {
      const Vec3 along = lastVelocity_ * (1.0f / before);
      const float lost = std::min(before, -Vec3::dot(change, along));
      if (lost >= kMinKnockSpeed) knock(lost, *kind);
    }
  }
  lastVelocity_ = v;
  hasLastVelocity_ = true;
}

void Surface::knock(float speed, const SurfaceKind& kind) {
  const double now = Engine::current().time().time();
  if (now - lastKnockAt_ < kKnockInterval) return;
  // The scene's knocks within the last window, counted only when a hit
  // would sound: hits are a handful a second, the walk is cheap beside them.
  int recent = 0;
  for (const Surface* other : scene().findObjectsOfType<Surface>())
    if (now - other->lastKnockAt_ < kKnockWindow) ++recent;
  if (recent >= kKnocksPerWindow) return;
  lastKnockAt_ = now;
  ++knocks_;
  lastKnockSpeed_ = speed;
  if (!source_) {
    // Its own source, kept apart from any other sound of the object (a clone
    // copies it with the rest).
    for (AudioSource* a : gameObject().getComponents<AudioSource>())
      if (a->clip.rfind("Impact", 0) == 0) source_ = a;
    if (!source_) {
      source_ = gameObject().addComponent<AudioSource>();
      source_->playOnAwake = false;
      source_->spatialBlend = 1;
      source_->minDistance = 2;
      source_->maxDistance = 60;
    }
  }
  source_->clip = kind.sound;
  const float loud = std::clamp((speed - kMinKnockSpeed) / (kLoudKnockSpeed - kMinKnockSpeed), 0.0f, 1.0f);
  source_->volume = 0.15f + 0.85f * loud;
  source_->Play();
}

}  // namespace bw
