/*
 * Looks up component types, fields and operations by name, and turns JSON or text into references,
 * colours, rotations and operation arguments. Types form a chain through base: lookups climb it
 * from the derived type, so a derived name hides the same name in a base, while field walks start
 * at the base. Failures differ by path: malformed colours and rotations throw, the argument
 * parsers return false, and an unresolved reference logs a warning and gives null.
 */
#include "engine/scene/Reflection.h"

#include <charconv>
#include <cstdlib>

#include "engine/log/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

json WriteContext::refOf(const GameObject* obj) const {
  if (!obj) return nullptr;
  if (objectRef) return objectRef(obj);
  return obj->id();
}

json WriteContext::refOf(const Component* comp) const {
  if (!comp) return nullptr;
  json target = refOf(&comp->gameObject());
  if (forDump || target.is_null()) return target;
  // Clones remap by object and keep which component of that object it was.
  int index = 0;
  for (auto& c : comp->gameObject().components()) {
    if (c.get() == comp) break;
    if (&c->type() == &comp->type()) ++index;
  }
  return json::array({target, index});
}

GameObject* ReadContext::resolveObject(const json& ref) const {
  if (ref.is_null()) return nullptr;
  // Takes a bare reference, the [object, index] pair that refOf writes for components, or an
  // object with "path"; only the object part goes to resolve.
  json target = ref;
  if (ref.is_array() && !ref.empty()) target = ref[0];
  if (ref.is_object() && ref.contains("path")) target = ref["path"];
  GameObject* obj = resolve ? resolve(target) : nullptr;
  if (!obj) warn("reference " + ref.dump() + " not found");
  return obj;
}

Component* ReadContext::resolveComponent(const json& ref, const TypeInfo& type) const {
  if (ref.is_null()) return nullptr;
  GameObject* obj = resolveObject(ref);
  if (!obj) return nullptr;
  int index = 0;
  if (ref.is_array() && ref.size() > 1 && ref[1].is_number_integer()) index = checkedInteger<int>(ref[1]);
  if (ref.is_object() && ref.contains("index")) index = checkedInteger<int>(ref["index"]);
  for (auto& c : obj->components()) {
    if (c->isDestroyed() || !c->type().isA(type)) continue;
    // Counts down over the matching components: index 1 passes over the first, leaving 0, and
    // returns the second. An index past the last match ends in the warning.
    if (index-- == 0) return c.get();
  }
  warn("no " + type.name + " on \"" + obj->path() + "\"");
  return nullptr;
}

void ReadContext::warn(std::string_view what) const {
  Log::warning(where.empty() ? std::string(what) : where + ": " + std::string(what));
}

void FieldCodec<Quat>::read(const json& j, Quat& q, const ReadContext&) {
  if (!j.is_array() || (j.size() != 3 && j.size() != 4))
    throw json::type_error::create(302, "expected [x, y, z] Euler degrees or [x, y, z, w]", &j);
  if (j.size() == 3)
    q = Quat::euler(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
  else
    q = Quat{j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()}.normalized();
}

void FieldCodec<Color>::read(const json& j, Color& c, const ReadContext&) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (s.size() != 7 && s.size() != 9) throw json::type_error::create(302, "expected #rrggbb or #rrggbbaa", &j);
    if (s[0] != '#') throw json::type_error::create(302, "expected #rrggbb or #rrggbbaa", &j);
    auto hex = [&](size_t at) {
      int v = 0;
      auto [p, ec] = std::from_chars(s.data() + at, s.data() + at + 2, v, 16);
      // from_chars stops at the first non-hex character without an error, so "1g" parses as 1;
      // comparing p with the end refuses it.
      if (ec != std::errc() || p != s.data() + at + 2) throw json::type_error::create(302, "bad hex colour", &j);
      return v / 255.0f;
    };
    // "#ff8000" gives 1, 128/255 (about 0.502), 0 and, with no alpha digits, alpha 1.
    c = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
    return;
  }
  if (!j.is_array() || j.size() < 3 || j.size() > 4)
    throw json::type_error::create(302, "expected [r, g, b] or [r, g, b, a]", &j);
  c = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.0f};
}

const char* argKindName(ArgKind kind) {
  switch (kind) {
    case ArgKind::None: return "none";
    case ArgKind::Int: return "int";
    case ArgKind::Float: return "float";
    case ArgKind::Bool: return "bool";
    case ArgKind::String: return "string";
  }
  return "none";
}

bool parseOpArg(ArgKind kind, std::string_view text, OpArg& out) {
  switch (kind) {
    case ArgKind::None:
      out = std::monostate{};
      return text.empty();
    case ArgKind::String:
      out = std::string(text);
      return true;
    case ArgKind::Bool:
      if (text == "true" || text == "1") out = true;
      else if (text == "false" || text == "0") out = false;
      else return false;
      return true;
    case ArgKind::Int: {
      int v = 0;
      auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      if (ec != std::errc() || p != text.data() + text.size() || text.empty()) return false;
      out = v;
      return true;
    }
    case ArgKind::Float: {
      // strtof needs a terminated string, which a string_view need not be. "1e999", "inf" and
      // "nan" are consumed in full, so it takes isfinite to refuse them.
      std::string s(text);
      char* end = nullptr;
      float v = std::strtof(s.c_str(), &end);
      if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(v)) return false;
      out = v;
      return true;
    }
  }
  return false;
}

bool opArgFromJson(ArgKind kind, const json& j, OpArg& out) {
  switch (kind) {
    case ArgKind::None: out = std::monostate{}; return true;
    case ArgKind::Int:
      // checkedInteger drops fractions, so 2.7 becomes 2; its throw for a non-number or an
      // out-of-range value turns into false, with out unchanged.
      try {
        out = checkedInteger<int>(j);
      } catch (const std::exception&) {
        return false;
      }
      return true;
    case ArgKind::Float:
      if (!j.is_number()) return false;
      out = j.get<float>();
      return true;
    case ArgKind::Bool:
      if (!j.is_boolean()) return false;
      out = j.get<bool>();
      return true;
    case ArgKind::String:
      if (!j.is_string()) return false;
      out = j.get<std::string>();
      return true;
  }
  return false;
}

const FieldInfo* TypeInfo::findField(std::string_view fieldName) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (const auto& f : t->fields)
      if (f.name == fieldName) return &f;
  return nullptr;
}

const OpInfo* TypeInfo::findOp(std::string_view opName) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (const auto& o : t->ops)
      if (o.name == opName) return &o;
  return nullptr;
}

void TypeInfo::forEachField(const std::function<void(const FieldInfo&)>& fn) const {
  if (base) base->forEachField(fn);
  for (const auto& f : fields) fn(f);
}

// The list holds addresses of elements in the fields vectors, so no field may be added to this
// type or its bases once it is gathered.
const std::vector<const FieldInfo*>& TypeInfo::clonedFields() const {
  if (!clonedFields_.gathered) {
    if (base) clonedFields_.list = base->clonedFields();
    for (const FieldInfo& f : fields)
      if (!f.readonly) clonedFields_.list.push_back(&f);
    clonedFields_.gathered = true;
  }
  return clonedFields_.list;
}

// Compares addresses, not names, so a copy of a TypeInfo does not count as the same type.
bool TypeInfo::isA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

// Built on first use, because static TypeRegistrar objects call this during start-up, in no fixed
// order between source files.
TypeRegistry& TypeRegistry::instance() {
  static TypeRegistry registry;
  return registry;
}

// Keeps only the pointer, so the description must outlive the registry. Two types sharing a name
// both stay, and find returns the one added first.
void TypeRegistry::add(const TypeInfo& type) {
  for (const TypeInfo* t : types_)
    if (t == &type) return;
  types_.push_back(&type);
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
  for (const TypeInfo* t : types_)
    if (t->name == name) return t;
  return nullptr;
}

// The root of the chain: with no base, the upward walks end here, and with no create function,
// addComponent refuses this type.
const TypeInfo& Component::staticType() {
  static const TypeInfo info = [] {
    TypeInfo t;
    t.name = "Component";
    return t;
  }();
  return info;
}

}  // namespace bw
