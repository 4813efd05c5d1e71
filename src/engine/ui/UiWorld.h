#pragma once
// Per-scene lists of what the UI system works on: the enabled canvases and
// shortcuts. Components join when enabled and leave when disabled, so the UI
// system never walks the whole scene. The lists are handed out in hierarchy
// order (depth first, an object's components in order), sorted again only
// when the members or the scene's hierarchy changed.
#include <cstdint>
#include <vector>

#include "engine/scene/Scene.h"

namespace bw {

class Canvas;
class Shortcut;

class UiWorld : public SceneExtension {
 public:
  explicit UiWorld(Scene& scene) : scene_(scene) {}

  void add(Canvas& c);
  void remove(Canvas& c);
  void add(Shortcut& s);
  void remove(Shortcut& s);

  // Pointers valid until the next enable or disable in this scene.
  const std::vector<Canvas*>& canvases();
  const std::vector<Shortcut*>& shortcuts();

 private:
  template <class T>
  struct Members {
    std::vector<T*> list;
    bool ordered = true;
    uint64_t orderedAt = 0;  // the scene's hierarchy version when sorted
  };
  template <class T>
  static void addTo(Members<T>& m, T& item);
  template <class T>
  static void removeFrom(Members<T>& m, T& item);
  template <class T>
  const std::vector<T*>& inOrder(Members<T>& m);

  Scene& scene_;
  Members<Canvas> canvases_;
  Members<Shortcut> shortcuts_;
};

}  // namespace bw
