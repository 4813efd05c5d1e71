#pragma once
// A scene object: name, one tag, one layer, an own active flag, a transform
// and components. Owned by its Scene; refer to it across frames by Ref.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

namespace bw {

class Scene;

class GameObject {
 public:
  GameObject(Scene& scene, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  uint32_t id() const { return id_; }
  Scene& scene() const { return *scene_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  bool compareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void setLayer(int layer);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  // Activation creates components not yet created (Awake), then enables them.
  void setActive(bool active);
  // Destruction is queued to the end of the frame.
  bool isDestroying() const { return destroying_; }
  // A template object (held by the template store) never runs.
  bool isTemplate() const;

  template <class T, class... Args>
  T* addComponent(Args&&... args) {
    return static_cast<T*>(attach(std::unique_ptr<Component>(new T(std::forward<Args>(args)...))));
  }
  Component* addComponent(const TypeInfo& type);
  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (auto* t = componentCast<T>(c.get()); t && !c->destroyed_) return t;
    return nullptr;
  }
  Component* getComponent(std::string_view typeName) const;
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = componentCast<T>(c.get()); t && !c->destroyed_) out.push_back(t);
    return out;
  }
  // Searches this object, then its ancestors.
  template <class T>
  T* getComponentInParent() const {
    for (const GameObject* o = this; o; o = o->transform_.parent())
      if (T* t = o->getComponent<T>()) return t;
    return nullptr;
  }
  // Depth first, this object first; inactive objects only when asked.
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    collectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    auto all = getComponentsInChildren<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  int componentIndex(const Component* c) const;

  // "A/B/C" path from the scene root, as the automation script and dumps name it.
  std::string path() const;
  Liveness& liveness() { return liveness_; }

 private:
  friend class Scene;
  friend class Component;
  friend class Transform;
  Component* attach(std::unique_ptr<Component> c);
  template <class T>
  void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (auto& c : components_)
      if (auto* t = componentCast<T>(c.get()); t && !c->destroyed_) out.push_back(t);
    for (GameObject* child : transform_.children()) child->collectInChildren<T>(out, includeInactive);
  }

  Scene* scene_;
  uint32_t id_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool destroying_ = false;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  Liveness liveness_;
};

}  // namespace bw
