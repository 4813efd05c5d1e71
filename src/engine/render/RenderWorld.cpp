/*
 * Keeps the per-scene lists and stores in each item its own slot, worldIndex_, with -1 for
 * unlisted. Renderers and cameras are removed by swapping, which is quick but shuffles them;
 * lights and settings are removed in order.
 */
#include "engine/render/RenderWorld.h"

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"

namespace bw {

template <class T>
void RenderWorld::addTo(std::vector<T*>& list, T& item) {
  // A second add of a listed item does nothing.
  if (item.worldIndex_ >= 0) return;
  item.worldIndex_ = static_cast<int>(list.size());
  list.push_back(&item);
}

template <class T>
void RenderWorld::removeFrom(std::vector<T*>& list, T& item) {
  int i = item.worldIndex_;
  // An unlisted item, or one whose slot holds something else, is left alone.
  if (i < 0 || i >= static_cast<int>(list.size()) || list[static_cast<size_t>(i)] != &item) return;
  T* last = list.back();
  // Removing A from [A, B, C] gives [C, B] with C at 0. The item's own index is cleared last
  // because it may itself be the last element.
  list[static_cast<size_t>(i)] = last;
  last->worldIndex_ = i;
  list.pop_back();
  item.worldIndex_ = -1;
}

template <class T>
void RenderWorld::removeOrdered(std::vector<T*>& list, T& item) {
  int i = item.worldIndex_;
  if (i < 0 || i >= static_cast<int>(list.size()) || list[static_cast<size_t>(i)] != &item) return;
  list.erase(list.begin() + i);
  for (size_t k = static_cast<size_t>(i); k < list.size(); ++k) list[k]->worldIndex_ = static_cast<int>(k);
  item.worldIndex_ = -1;
}

void RenderWorld::add(MeshRenderer& r) { addTo(renderers_, r); }
void RenderWorld::remove(MeshRenderer& r) { removeFrom(renderers_, r); }
void RenderWorld::add(Camera& c) { addTo(cameras_, c); }
void RenderWorld::remove(Camera& c) { removeFrom(cameras_, c); }
void RenderWorld::add(Light& l) { addTo(lights_, l); }
void RenderWorld::remove(Light& l) { removeOrdered(lights_, l); }
void RenderWorld::add(RenderSettings& s) { addTo(settings_, s); }
void RenderWorld::remove(RenderSettings& s) { removeOrdered(settings_, s); }

Camera* RenderWorld::activeCamera() const {
  Camera* best = nullptr;
  for (Camera* c : cameras_) {
    // Equal depths go to the camera enabled later; list order can't decide, since removal shuffles
    // it.
    if (!best || c->depth > best->depth || (c->depth == best->depth && c->enableSerial() > best->enableSerial()))
      best = c;
  }
  return best;
}

// Lights and settings keep enable order (they are few), so the last is the newest.
Light* RenderWorld::sun() const { return lights_.empty() ? nullptr : lights_.back(); }

RenderSettings* RenderWorld::settings() const { return settings_.empty() ? nullptr : settings_.back(); }

}  // namespace bw
