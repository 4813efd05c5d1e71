#pragma once
// Events with listeners of two kinds: persistent calls set in data files
// (target object, component type, operation, argument), which stay, and
// listeners the game adds at run time, which removeAllListeners drops.
//
// In data files:  "onClick": [{"target": "HUD/Menu", "component": "GUIManager",
//                              "operation": "CloseMenu", "argument": 2}]
// A call without "argument" on an event that carries a value passes that value.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Reflection.h"

namespace bw {

struct PersistentCall {
  Ref<GameObject> target;
  std::string component;
  std::string operation;
  json argument;  // null: pass the event's own value, or none
  // Calls the operation; logs and does nothing if it cannot.
  void invoke(const OpArg& eventValue) const;
};

// The one event type of the engine and the game: UI events (a button's
// click, a slider's change) and the game's own (the numbered-button hub).
//
// Listeners run in the order they were added, persistent calls first; one
// added twice runs twice. A listener is a free function (removed by the id
// addListener returns) or a method of an owner (removed by owner and method;
// the most recent matching one goes). A method of a component is skipped
// once the component is destroyed.
//
// The listener list may change while the event runs (a listener adds,
// removes, clears or raises the same event again). The rule, for every call:
//  - a call runs the listeners present when it started, in order;
//  - one removed during the call (itself, or another one) is not called from
//    then on, in this call or any call still under way further out;
//  - one added during the call first runs on the next call;
//  - a call from inside a listener (a nested call) follows the same rule
//    with the list as it is when the nested call starts;
//  - the event may be destroyed by one of its own listeners: the call stops
//    there and touches nothing of it.
// This is the rule Qt's signals keep (the emission stops at the last slot
// connected when it began and skips slots disconnected meanwhile). Of the
// other choices, a copy of the list calls a listener after it asked not to
// be (a disabled thruster pushing once more, a menu button's old action
// running after the game replaced it), and a plain walk of the live list
// calls newcomers in the middle of a call or skips listeners when an earlier
// one is erased. Removed listeners are only marked while a call runs and are
// erased when the outermost call ends, so no index moves under a call.
template <class... Args>
class Event {
  static_assert(sizeof...(Args) <= 1, "events carry at most one value");

 public:
  using Listener = std::function<void(Args...)>;

  Event() = default;
  // An event belongs to its component; a listener refers to that place.
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  ~Event() {
    for (CallFrame* f = calling_; f; f = f->outer) f->eventGone = true;
  }

  // A free listener; returns the id that removeListener takes.
  int addListener(Listener l) {
    auto slot = std::make_shared<Slot>();
    slot->call = std::move(l);
    return insert(std::move(slot));
  }
  // A method of `owner`; a component owner is skipped once destroyed.
  template <class T>
  int addListener(T* owner, void (T::*method)(Args...)) {
    auto slot = std::make_shared<Slot>();
    slot->owner = owner;
    slot->methodType = &typeid(method);
    slot->sameMethod = [method](const void* other) {
      return *static_cast<const decltype(method)*>(other) == method;
    };
    slot->call = [owner, method](Args... args) { (owner->*method)(args...); };
    if constexpr (std::is_base_of_v<Component, T>) {
      slot->alive.reset(owner);
      slot->ownedByComponent = true;
    }
    return insert(std::move(slot));
  }
  void removeListener(int id) {
    if (id == 0) return;
    for (size_t i = listeners_.size(); i-- > 0;)
      if (listeners_[i]->id == id && !listeners_[i]->removed) return drop(i);
  }
  // Drops the most recent subscription of this owner's method.
  template <class T>
  void removeListener(T* owner, void (T::*method)(Args...)) {
    for (size_t i = listeners_.size(); i-- > 0;) {
      const Slot& s = *listeners_[i];
      if (!s.removed && s.owner == owner && s.methodType && *s.methodType == typeid(method) && s.sameMethod(&method))
        return drop(i);
    }
  }
  // Removes the run-time listeners only; persistent calls stay.
  void removeAllListeners() {
    for (size_t i = listeners_.size(); i-- > 0;)
      if (!listeners_[i]->removed) drop(i);
  }
  size_t listenerCount() const { return listeners_.size() - removedCount_; }
  std::vector<PersistentCall>& persistentCalls() { return persistent_; }
  const std::vector<PersistentCall>& persistentCalls() const { return persistent_; }

  void invoke(Args... args) {
    CallFrame frame{calling_};
    CallGuard guard{*this, frame};
    const OpArg value = toArg(args...);
    const size_t calls = persistent_.size();
    for (size_t i = 0; i < calls && i < persistent_.size(); ++i) {
      const PersistentCall call = persistent_[i];  // the operation may change the list
      call.invoke(value);
      if (frame.eventGone) return;
    }
    const size_t count = listeners_.size();
    for (size_t i = 0; i < count; ++i) {
      // Held for the call: the listener may remove itself or destroy the event.
      const std::shared_ptr<Slot> slot = listeners_[i];
      if (slot->removed || (slot->ownedByComponent && !slot->alive)) continue;
      slot->call(args...);
      if (frame.eventGone) return;
    }
  }

 private:
  struct Slot {
    Listener call;
    int id = 0;
    const void* owner = nullptr;  // set for an owner's method
    const std::type_info* methodType = nullptr;
    std::function<bool(const void*)> sameMethod;
    Ref<Component> alive;  // set for component owners
    bool ownedByComponent = false;
    bool removed = false;  // removed while a call ran; erased when the outermost call ends
  };
  // One per call under way, innermost first; the destructor marks them all.
  struct CallFrame {
    CallFrame* outer;
    bool eventGone = false;
  };
  struct CallGuard {
    Event& event;
    CallFrame& frame;
    CallGuard(Event& e, CallFrame& f) : event(e), frame(f) { event.calling_ = &frame; }
    ~CallGuard() {
      if (frame.eventGone) return;
      event.calling_ = frame.outer;
      if (!event.calling_ && event.removedCount_ > 0) {
        std::erase_if(event.listeners_, [](const auto& s) { return s->removed; });
        event.removedCount_ = 0;
      }
    }
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;
  };

  int insert(std::shared_ptr<Slot> slot) {
    slot->id = nextId_++;
    listeners_.push_back(std::move(slot));
    return listeners_.back()->id;
  }
  void drop(size_t i) {
    if (!calling_) {
      listeners_.erase(listeners_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
    listeners_[i]->removed = true;
    ++removedCount_;
  }

  static OpArg toArg() { return std::monostate{}; }
  template <class A>
  static OpArg toArg(const A& a) {
    if constexpr (std::is_same_v<A, bool>) return a;
    else if constexpr (std::is_integral_v<A>) return static_cast<int>(a);
    else if constexpr (std::is_floating_point_v<A>) return static_cast<float>(a);
    else return std::string(a);
  }
  std::vector<PersistentCall> persistent_;
  std::vector<std::shared_ptr<Slot>> listeners_;
  int nextId_ = 1;
  CallFrame* calling_ = nullptr;  // the innermost call under way
  size_t removedCount_ = 0;       // listeners marked removed, waiting for the calls to end
};

template <>
struct FieldCodec<PersistentCall> {
  static json write(const PersistentCall& c, const WriteContext& ctx);
  static void read(const json& j, PersistentCall& c, const ReadContext& ctx);
};

template <class... Args>
struct FieldCodec<Event<Args...>> {
  static json write(const Event<Args...>& e, const WriteContext& ctx) {
    return FieldCodec<std::vector<PersistentCall>>::write(e.persistentCalls(), ctx);
  }
  static void read(const json& j, Event<Args...>& e, const ReadContext& ctx) {
    FieldCodec<std::vector<PersistentCall>>::read(j, e.persistentCalls(), ctx);
  }
};

}  // namespace bw
