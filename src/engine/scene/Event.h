#pragma once
// Events with listeners of two kinds: persistent calls set in data files
// (target object, component type, operation, argument), which stay, and
// listeners the game adds at run time, which removeAllListeners drops.
//
// In data files:  "onClick": [{"target": "HUD/Menu", "component": "GUIManager",
//                              "operation": "CloseMenu", "argument": 2}]
// A call without "argument" on an event that carries a value passes that value.
#include <functional>
#include <string>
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

template <class... Args>
class Event {
  static_assert(sizeof...(Args) <= 1, "events carry at most one value");

 public:
  using Listener = std::function<void(Args...)>;

  int addListener(Listener l) {
    listeners_.push_back({nextId_, std::move(l)});
    return nextId_++;
  }
  void removeListener(int id) {
    std::erase_if(listeners_, [id](const auto& e) { return e.first == id; });
  }
  // Removes the run-time listeners only; persistent calls stay.
  void removeAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }
  std::vector<PersistentCall>& persistentCalls() { return persistent_; }
  const std::vector<PersistentCall>& persistentCalls() const { return persistent_; }

  void invoke(Args... args) const {
    OpArg value = toArg(args...);
    for (const auto& p : persistent_) p.invoke(value);
    auto copy = listeners_;  // a listener may change the list
    for (auto& [id, l] : copy) l(args...);
  }

 private:
  static OpArg toArg() { return std::monostate{}; }
  template <class A>
  static OpArg toArg(const A& a) {
    if constexpr (std::is_same_v<A, bool>) return a;
    else if constexpr (std::is_integral_v<A>) return static_cast<int>(a);
    else if constexpr (std::is_floating_point_v<A>) return static_cast<float>(a);
    else return std::string(a);
  }
  std::vector<PersistentCall> persistent_;
  std::vector<std::pair<int, Listener>> listeners_;
  int nextId_ = 1;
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
