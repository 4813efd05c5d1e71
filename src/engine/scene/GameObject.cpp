/*
 * Keeps a scene object's components, active state and path. Components come in through attach,
 * which takes ownership, sets the owner and only then tells the scene, so the scene sees a
 * component that knows its object. An object counts as active only if it and its ancestors all
 * have their own flag set.
 */
#include "engine/scene/GameObject.h"

#include <atomic>

#include "engine/log/Log.h"
#include "engine/scene/Scene.h"

namespace bw {

namespace {
std::atomic<uint32_t> nextObjectId{1};
}  // namespace

GameObject::GameObject(Scene& scene, std::string name)
    : scene_(&scene), id_(nextObjectId++), name_(std::move(name)), transform_(*this) {}

// Clears the components while the other members still exist; left to member destruction, liveness_
// would go before them.
GameObject::~GameObject() { components_.clear(); }

void GameObject::setLayer(int layer) {
  // Layers::mask shifts a 32-bit one by this number, so only 0 to 31 fit; a refused value leaves
  // the old layer.
  if (layer < 0 || layer > 31) {
    Log::warning("layer " + std::to_string(layer) + " refused for \"" + name_ + "\"");
    return;
  }
  layer_ = layer;
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->transform_.parent())
    if (!o->activeSelf_) return false;
  return true;
}

bool GameObject::isTemplate() const { return scene_->holdsTemplates(); }

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  bool was = activeInHierarchy();
  activeSelf_ = active;
  // Under an inactive parent both results are false, so only the flag changes and the scene is not
  // told.
  if (was != activeInHierarchy()) scene_->syncTree(*this);
}

Component* GameObject::attach(std::unique_ptr<Component> c) {
  c->owner_ = this;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  scene_->componentAdded(*raw);
  return raw;
}

Component* GameObject::addComponent(const TypeInfo& type) {
  if (!type.create) {
    Log::warning("component type \"" + type.name + "\" cannot be created");
    return nullptr;
  }
  return attach(type.create());
}

Component* GameObject::getComponent(std::string_view typeName) const {
  for (auto& c : components_)
    if (!c->destroyed_)
      for (const TypeInfo* t = &c->type(); t; t = t->base)
        if (t->name == typeName) return c.get();
  return nullptr;
}

int GameObject::componentIndex(const Component* c) const {
  for (size_t i = 0; i < components_.size(); ++i)
    if (components_[i].get() == c) return static_cast<int>(i);
  return -1;
}

std::string GameObject::path() const {
  // Siblings of the same name get "[k]" so that the path finds this one.
  auto segment = [](const GameObject& o) {
    const auto& siblings = o.transform_.parent() ? o.transform_.parent()->transform().children() : o.scene().roots();
    int index = 0, same = 0;
    for (GameObject* s : siblings) {
      // For the second of three live siblings named Wheel, index is 1 and same is 3, giving
      // "Wheel[1]". Expired siblings do not count, except this object itself.
      if (s->name_ != o.name_ || (s != &o && !s->liveness_.alive())) continue;
      if (s == &o) index = same;
      ++same;
    }
    return same > 1 ? o.name_ + "[" + std::to_string(index) + "]" : o.name_;
  };
  std::string p = segment(*this);
  for (const GameObject* o = transform_.parent(); o; o = o->transform_.parent()) p = segment(*o) + "/" + p;
  return p;
}

}  // namespace bw
