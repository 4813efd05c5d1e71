#pragma once
// Per-scene lists of what the renderer draws: the enabled mesh renderers,
// cameras, lights and render settings. Components join when enabled and
// leave when disabled, so the renderer never walks the whole scene.
#include <cstdint>
#include <vector>

#include "engine/scene/Scene.h"

namespace bw {

class MeshRenderer;
class Camera;
class Light;
class RenderSettings;

class RenderWorld : public SceneExtension {
 public:
  explicit RenderWorld(Scene&) {}

  void add(MeshRenderer& r);
  void remove(MeshRenderer& r);
  void add(Camera& c);
  void remove(Camera& c);
  void add(Light& l);
  void remove(Light& l);
  void add(RenderSettings& s);
  void remove(RenderSettings& s);

  // Pointers valid until the next enable or disable in this scene.
  const std::vector<MeshRenderer*>& renderers() const { return renderers_; }
  Camera* activeCamera() const;
  Light* sun() const;
  RenderSettings* settings() const;
  uint64_t nextSerial() { return ++serial_; }

 private:
  template <class T>
  static void addTo(std::vector<T*>& list, T& item);
  template <class T>
  static void removeFrom(std::vector<T*>& list, T& item);
  template <class T>
  static void removeOrdered(std::vector<T*>& list, T& item);

  std::vector<MeshRenderer*> renderers_;
  std::vector<Camera*> cameras_;
  std::vector<Light*> lights_;
  std::vector<RenderSettings*> settings_;
  uint64_t serial_ = 0;
};

}  // namespace bw
