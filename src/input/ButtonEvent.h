#pragma once
// The numbered-button hub of a map scene. The keypad raises `PressButton`
// every frame for each held key (0..9) and `UpButton` on release; thrusters,
// hover balls and dynamite subscribe to act on their own button numbers.
#include <deque>
#include <functional>
#include <type_traits>
#include <typeinfo>

#include "engine/scene/Component.h"

// A multicast event of one button number. Handlers run in subscription order;
// a handler subscribed twice runs twice; removing a handler drops its most
// recent subscription. A handler whose component has been destroyed is skipped.
// Handlers may subscribe and unsubscribe while the event runs: one added then
// first runs on the next raise, one removed then (itself or a later one) does
// not run again. The list is walked in place, never copied.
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
      if (!h.removed && h.owner == owner && h.methodType && *h.methodType == typeid(method) && h.sameMethod(&method)) {
        drop(i);
        return;
      }
    }
  }
  // A free handler; returns an id for removeById.
  int add(std::function<void(int)> handler);
  void removeById(int id);

  void raise(int num);
  size_t handlerCount() const { return handlers_.size() - removedCount_; }

 private:
  struct Handler {
    const void* owner = nullptr;
    const std::type_info* methodType = nullptr;
    std::function<bool(const void*)> sameMethod;
    std::function<void(int)> call;
    bw::Ref<bw::Component> alive;  // set for component owners
    bool ownedByComponent = false;
    bool removed = false;  // unsubscribed while the event ran; erased when it ends
    int id = 0;
  };
  // Erases handler i, or only marks it while a raise walks the list.
  void drop(size_t i);

  std::deque<Handler> handlers_;
  int nextId_ = 1;
  int raising_ = 0;        // raises under way (a handler may raise again)
  size_t removedCount_ = 0;  // handlers marked removed, waiting for the raise to end
};

class ButtonEvent : public bw::Component {
  BW_COMPONENT(ButtonEvent)

 public:
  ButtonSignal PressButton;  // a held button, every frame
  ButtonSignal UpButton;     // a released button

  void Press(int num);
  void Up(int num);
};
