/*
 * Registers the component with its scene's RenderWorld while enabled and turns its mesh name into
 * an id, cached until the name changes.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/log/Log.h"
#include "engine/render/RenderWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace bw {

BW_REFLECT(MeshRenderer, Component,
           field("mesh", &MeshRenderer::mesh),
           field("color", &MeshRenderer::color),
           field("texture", &MeshRenderer::texture),
           field("textureScale", &MeshRenderer::textureScale),
           field("emission", &MeshRenderer::emission),
           field("castShadows", &MeshRenderer::castShadows),
           readonly("highlight", &MeshRenderer::highlightColor))

MeshId MeshRenderer::meshId() {
  // An unknown name is cached as None too, so the warning isn't repeated for each draw. The flag
  // forces the first lookup even for an empty name, which would equal the initial resolvedName_.
  if (!resolved_ || resolvedName_ != mesh) {
    resolved_ = true;
    resolvedName_ = mesh;
    resolvedId_ = meshIdFromName(mesh);
    if (resolvedId_ == MeshId::None)
      Log::warning("MeshRenderer on '" + gameObject().path() + "': unknown mesh '" + mesh +
                   "' (cube, sphere, cylinder, capsule, plane, wedge); nothing is drawn");
  }
  return resolvedId_;
}

void MeshRenderer::awake() { meshId(); }

void MeshRenderer::onEnable() { scene().extension<RenderWorld>().add(*this); }

void MeshRenderer::onDisable() {
  if (auto* world = scene().findExtension<RenderWorld>()) world->remove(*this);
}

}  // namespace bw
