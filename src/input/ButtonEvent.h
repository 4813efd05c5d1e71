#pragma once
// The numbered-button hub of a map scene. The keypad raises `PressButton`
// every frame for each held key (0..9) and `UpButton` on release; thrusters,
// hover balls and dynamite subscribe to act on their own button numbers.
#include <functional>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/scene/Component.h"

// A multicast event of one button number. Handlers run in subscription order;
// a handler subscribed twice runs twice; removing a handler drops its most
// recent subscription. A handler whose component has been destroyed is skipped.
class ButtonSignal {
 public:
  template <class T>
  void add(T* owner, void (T::*method)(int)) {
    Handler h;
    h.owner = owner;
    h.methodType = &typeid(method);
    h.sameMethod = [method](const void* other) {
      return *static_cast<const decltype(method)*>(other) == method;
    };
    h.call = [owner, method](int num) { (owner->*method)(num); };
    if constexpr (std::is_base_of_v<bw::Component, T>) {
      h.alive.reset(owner);
      h.ownedByComponent = true;
    }
    handlers_.push_back(std::move(h));
  }
  template <class T>
  void remove(T* owner, void (T::*method)(int)) {
    for (size_t i = handlers_.size(); i-- > 0;) {
      const Handler& h = handlers_[i];
      if (h.owner == owner && h.methodType && *h.methodType == typeid(method) && h.sameMethod(&method)) {
        handlers_.erase(handlers_.begin() + static_cast<long>(i));
        return;
      }
    }
  }
  // A free handler; returns an id for removeById.
  int add(std::function<void(int)> handler);
  void removeById(int id);

  void raise(int num) const;
  size_t handlerCount() const { return handlers_.size(); }

 private:
  struct Handler {
    const void* owner = nullptr;
    const std::type_info* methodType = nullptr;
    std::function<bool(const void*)> sameMethod;
    std::function<void(int)> call;
    bw::Ref<bw::Component> alive;  // set for component owners
    bool ownedByComponent = false;
    int id = 0;
  };
  std::vector<Handler> handlers_;
  int nextId_ = 1;
};

class ButtonEvent : public bw::Component {
  BW_COMPONENT(ButtonEvent)

 public:
  ButtonSignal PressButton;  // a held button, every frame
  ButtonSignal UpButton;     // a released button

  void Press(int num);
  void Up(int num);
};
