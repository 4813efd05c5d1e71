/*
 * Carries out the calls that data files attach to events, and converts them to and from JSON. Each
 * invoke resolves the target, component, operation and argument in that order and stops with a
 * warning at the first that fails. Nothing found is cached, so a component added later is picked
 * up by the next event.
 */
#include "engine/scene/Event.h"

#include "engine/log/Log.h"

namespace bw {

namespace {
// The event's own value, fitted to what the operation takes.
bool fitArg(ArgKind kind, const OpArg& value, OpArg& out) {
  // An operation without an argument fits any event; the value is dropped.
  if (kind == ArgKind::None) {
    out = std::monostate{};
    return true;
  }
  return std::visit(
      [&](const auto& v) -> bool {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>) {
          return false;
        } else if constexpr (std::is_same_v<V, std::string>) {
          // Text is not parsed: the string "5" does not fit an Int operation.
          if (kind != ArgKind::String) return false;
          out = v;
          return true;
        } else {
          // Numbers and bools convert freely: 2.7 becomes 2 for Int, true becomes 1, and a nonzero
          // number is true for Bool.
          switch (kind) {
            case ArgKind::Int: out = static_cast<int>(v); return true;
            case ArgKind::Float: out = static_cast<float>(v); return true;
            case ArgKind::Bool: out = static_cast<bool>(v); return true;
            default: return false;
          }
        }
      },
      value);
}
}  // namespace

void PersistentCall::invoke(const OpArg& eventValue) const {
  GameObject* obj = target.get();
  if (!obj) {
    Log::warning("event call " + component + "." + operation + ": target is gone");
    return;
  }
  Component* comp = obj->getComponent(component);
  if (!comp) {
    Log::warning("event call: no " + component + " on \"" + obj->path() + "\"");
    return;
  }
  const OpInfo* op = comp->type().findOp(operation);
  if (!op) {
    Log::warning("event call: " + component + " has no operation \"" + operation + "\"");
    return;
  }
  OpArg arg;
  // A stored argument takes the place of the event's value, even when the event carries one.
  bool ok = argument.is_null() ? fitArg(op->arg, eventValue, arg) : opArgFromJson(op->arg, argument, arg);
  if (!ok) {
    Log::warning("event call " + component + "." + operation + ": argument does not fit (" +
                 argKindName(op->arg) + " expected)");
    return;
  }
  op->call(*comp, arg);
}

json FieldCodec<PersistentCall>::write(const PersistentCall& c, const WriteContext& ctx) {
  json j = {{"target", ctx.refOf(c.target.get())}, {"component", c.component}, {"operation", c.operation}};
  // A null argument is left out, and read turns the absent key back into null.
  if (!c.argument.is_null()) j["argument"] = c.argument;
  return j;
}

void FieldCodec<PersistentCall>::read(const json& j, PersistentCall& c, const ReadContext& ctx) {
  if (!j.is_object()) throw json::type_error::create(302, "expected a call object", &j);
  // A missing target reads as null, whereas a missing component or operation throws.
  c.target.reset(ctx.resolveObject(j.value("target", json())));
  auto text = [&j](const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) throw json::type_error::create(302, std::string(key) + " must be a string", &j);
    return it->get<std::string>();
  };
  c.component = text("component");
  c.operation = text("operation");
  c.argument = j.value("argument", json());
}

}  // namespace bw
