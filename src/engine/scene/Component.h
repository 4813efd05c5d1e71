#pragma once
// Base of every behaviour attached to a scene object. Lifecycle, in the order
// the engine calls it: awake (at creation, once the object is active in the
// hierarchy), onEnable, start (before the first update or fixed step),
// fixedUpdate / update / lateUpdate (only for types that override them),
// onDisable, onDestroy.
#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/scene/Reflection.h"
#include "engine/scene/Ref.h"
#include "engine/time/Routine.h"

namespace bw {

class GameObject;
class Transform;
class Scene;
class Collider;

class Component {
 public:
  virtual ~Component() = default;
  static const TypeInfo& staticType();
  virtual const TypeInfo& type() const { return staticType(); }

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  Scene& scene() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // Enabled, on an object active in the hierarchy, and created.
  bool isActiveAndEnabled() const;
  bool isDestroyed() const { return destroyed_; }
  Liveness& liveness() { return liveness_; }

  // Waiting routines of this component; they stop with its object.
  void startRoutine(Routine routine);
  // Ends this component's routines and drops its delayed calls.
  void stopAllRoutines();
  // Calls the bound operation `operation` of this component after `delay`
  // scaled seconds (a delayed call by name). Unknown names are logged.
  void invoke(std::string_view operation, float delaySeconds);
  // Drops this component's delayed calls of `operation`; others stay.
  void cancelInvoke(std::string_view operation);

  // Lifecycle hooks.
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  virtual void update() {}
  virtual void fixedUpdate() {}
  virtual void lateUpdate() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  // Trigger contacts, delivered after the physics step to both objects.
  virtual void onTriggerEnter(Collider&) {}
  virtual void onTriggerStay(Collider&) {}
  virtual void onTriggerExit(Collider&) {}

 private:
  friend class GameObject;
  friend class Scene;
  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false;  // onEnable called and not yet onDisable
  bool destroyed_ = false;
  bool destroyQueued_ = false;
  bool inPhase_[3] = {false, false, false};
  Liveness liveness_;
};

// A type that declares its own registered type (every component class that
// names itself with BW_COMPONENT), not one it inherits.
template <class T>
concept OwnRegisteredType = requires {
  { &T::type } -> std::same_as<const TypeInfo& (T::*)() const>;
};

// `c` as a T, or null. Asked for every lookup of a component by its class:
// for a registered type the registry's chain of bases answers in a few
// pointer comparisons, where a dynamic_cast compares type names. Other types
// (an interface, a subclass that names no type of its own) take the cast.
template <class T, class C>
  requires std::derived_from<std::remove_const_t<C>, Component>
T* componentCast(C* c) {
  using U = std::remove_const_t<T>;
  if constexpr (OwnRegisteredType<U>)
    return c && c->type().isA(U::staticType()) ? static_cast<T*>(c) : nullptr;
  else
    return dynamic_cast<T*>(c);
}

}  // namespace bw
