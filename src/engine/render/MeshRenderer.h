#pragma once
// Draws one of the built-in meshes (see Mesh.h) with a simple material.
// Composite models are child objects, each with its own MeshRenderer.
#include <string>

#include "engine/meshes/Mesh.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"

namespace bw {

class MeshRenderer : public Component {
  BW_COMPONENT(MeshRenderer)

 public:
  std::string mesh = "cube";  // "cube", "sphere", "cylinder", "capsule", "plane", "wedge"
  Color color = Color::white();  // albedo as authored (display colour)
  TextureRef texture;            // optional; multiplies the colour
  Vec2 textureScale{1, 1};       // repeats of the texture across the mesh
  Color emission = Color::black();  // light of its own, added after lighting
  bool castShadows = true;
  // The mark of an object the game points out (the tool gun's weld pick):
  // the colour is drawn pulled towards this one by its alpha (0: unmarked).
  // Never saved nor copied by clones; the scene dump shows it.
  Color highlight = Color::clear();
  Color highlightColor() const { return highlight; }

  // The mesh the `mesh` name stands for; None (logged once per name change)
  // when the name is unknown.
  MeshId meshId();

  void awake() override;
  void onEnable() override;
  void onDisable() override;

 private:
  friend class RenderWorld;
  std::string resolvedName_;
  MeshId resolvedId_ = MeshId::None;
  bool resolved_ = false;
  int worldIndex_ = -1;
};

}  // namespace bw
