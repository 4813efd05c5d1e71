#pragma once
// The map scene's service locator: one per map scene, on a scene object. Its
// static Instance lets any component reach the scene's managers from its
// first frame on (never at creation: the locator of a freshly loaded scene
// sets itself in its own awake).
#include <string_view>

#include "engine/scene/Component.h"

// The keypad hub lives outside the bw namespace.
class ButtonEvent;

namespace bw {

class GameManager;
class GUIManager;
class PlatformManager;
class Parameter;
class SitdownHelper;

// A weak reference to a scene service, found on its object by the type's
// registered name. The locator names services of every subsystem, so it
// must not need their definitions; a caller that uses one includes its
// header, and get() is only compiled there.
template <class T>
class ServiceRef {
 public:
  explicit ServiceRef(std::string_view typeName) : typeName_(typeName) {}

  T* get() const { return static_cast<T*>(ref_.get()); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return static_cast<bool>(ref_); }
  ServiceRef& operator=(T* target) {
    ref_.reset(target);
    return *this;
  }

  std::string_view typeName() const { return typeName_; }
  Component* component() const { return ref_.get(); }
  void resetComponent(Component* c) { ref_.reset(c); }

 private:
  std::string_view typeName_;  // a literal, lives for the program
  Ref<Component> ref_;
};

// Written like any component reference; read by resolving the path and
// taking the first component of the service's type on that object.
template <class T>
struct FieldCodec<ServiceRef<T>> {
  static json write(const ServiceRef<T>& r, const WriteContext& ctx) { return ctx.refOf(r.component()); }
  static void read(const json& j, ServiceRef<T>& r, const ReadContext& ctx) {
    const TypeInfo* type = TypeRegistry::instance().find(r.typeName());
    if (!type) {
      ctx.warn("unknown service type " + std::string(r.typeName()));
      r.resetComponent(nullptr);
      return;
    }
    r.resetComponent(ctx.resolveComponent(j, *type));
  }
};
// A service the scene must wire, like any other required reference.
template <class T>
struct IsReference<ServiceRef<T>> : std::true_type {};

class ScriptHelper : public Component {
  BW_COMPONENT(ScriptHelper)

 public:
  // All six are set in the scene.
  ServiceRef<GameManager> game_manager{"GameManager"};
  ServiceRef<GUIManager> gui_manager{"GUIManager"};
  ServiceRef<PlatformManager> platform_manager{"PlatformManager"};
  ServiceRef<Parameter> parameter{"Parameter"};
  ServiceRef<::ButtonEvent> button_event{"ButtonEvent"};
  ServiceRef<SitdownHelper> sitdown_helper{"SitdownHelper"};

  // The locator of the scene that is running; null before any map scene has
  // created one and once the last one has been destroyed (the handle is weak,
  // so it never dangles across a scene change).
  static ScriptHelper* Instance() { return instance_.get(); }

  // Sets Instance to this locator.
  void awake() override;

 private:
  static Ref<ScriptHelper> instance_;
};

}  // namespace bw
