#pragma once
// The component registry: every component type declares its data fields and
// bindable operations in one list (BW_REFLECT in its .cpp); loading data files,
// cloning, scene dumps, UI events, delayed calls and the automation script all
// go through it.
//
//   // Thruster.h
//   class Thruster : public bw::Component {
//     BW_COMPONENT(Thruster)
//    public:
//     int push_button = 1;
//     void Push();
//   };
//   // Thruster.cpp
//   BW_REFLECT(Thruster, bw::Component,
//              bw::field("push_button", &Thruster::push_button),
//              bw::op("Push", &Thruster::Push))
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/log/Log.h"
#include "engine/math/Math.h"
#include "engine/scene/Ref.h"

namespace bw {

using json = nlohmann::json;
class Component;
class GameObject;

// How references are written: in dumps as the target object's id, in clones
// as [object id, component index] so that the copy can remap them.
struct WriteContext {
  bool forDump = true;
  // Maps an object to what is written for it; defaults to its id.
  std::function<json(const GameObject*)> objectRef;
  json refOf(const GameObject* obj) const;
  json refOf(const Component* comp) const;
};

// How references are read: `resolve` turns a written reference (a path, an
// id, ...) into an object. `where` names the place for log lines.
struct ReadContext {
  std::function<GameObject*(const json&)> resolve;
  std::string where;
  GameObject* resolveObject(const json& ref) const;
  Component* resolveComponent(const json& ref, const struct TypeInfo& type) const;
  void warn(std::string_view what) const;
};

// ---- value codecs -----------------------------------------------------------

template <class T, class = void>
struct FieldCodec;  // json write(const T&, const WriteContext&); void read(const json&, T&, const ReadContext&)

// A JSON number as an integer of type T: fractions are dropped (toward
// zero); a value outside T's range, or not a number, throws with the value
// in the message instead of wrapping around.
template <class T>
T checkedInteger(const json& j) {
  if (!j.is_number()) throw json::type_error::create(302, "expected a number", &j);
  const double d = j.get<double>();
  const double lo = static_cast<double>(std::numeric_limits<T>::min());
  const double hiExclusive = static_cast<double>(std::numeric_limits<T>::max()) + 1.0;
  if (!(d > lo - 1.0 && d < hiExclusive))
    throw std::out_of_range(j.dump() + " is out of range for an integer field (" +
                            std::to_string(std::numeric_limits<T>::min()) + " to " +
                            std::to_string(std::numeric_limits<T>::max()) + ")");
  if (j.is_number_integer()) return static_cast<T>(j.get<long long>());
  if (j.is_number_unsigned()) return static_cast<T>(j.get<unsigned long long>());
  return static_cast<T>(d);
}

template <>
struct FieldCodec<bool> {
  static json write(const bool& v, const WriteContext&) { return v; }
  static void read(const json& j, bool& v, const ReadContext&) { v = j.is_number() ? j.get<double>() != 0 : j.get<bool>(); }
};
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static json write(const T& v, const WriteContext&) { return v; }
  static void read(const json& j, T& v, const ReadContext&) {
    if (j.is_boolean()) {
      v = T(j.get<bool>());
      return;
    }
    v = checkedInteger<T>(j);
  }
};
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static json write(const T& v, const WriteContext&) { return std::isfinite(v) ? json(v) : json(nullptr); }
  static void read(const json& j, T& v, const ReadContext&) { v = j.get<T>(); }
};
// The values an enum may take when it is read from data: every enum that a
// field reads names them next to its declaration, with BW_ENUM_RANGE for a
// run of values (or a specialisation with its own `valid` for one with gaps).
template <class T>
struct EnumRange;

#define BW_ENUM_RANGE(Type, First, Last)                                                       \
  template <>                                                                                  \
  struct EnumRange<Type> {                                                                     \
    static constexpr int first = static_cast<int>(Type::First), last = static_cast<int>(Type::Last); \
    static constexpr bool valid(long long v) { return v >= first && v <= last; }              \
  }

template <class T>
T checkedEnum(const json& j) {
  const int n = checkedInteger<int>(j);
  if (!EnumRange<T>::valid(n)) throw std::out_of_range(j.dump() + " is not one of the values of this field");
  return static_cast<T>(n);
}

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
  static json write(const T& v, const WriteContext&) { return static_cast<int>(v); }
  static void read(const json& j, T& v, const ReadContext&) { v = checkedEnum<T>(j); }
};
template <>
struct FieldCodec<std::string> {
  static json write(const std::string& v, const WriteContext&) { return v; }
  static void read(const json& j, std::string& v, const ReadContext&) { v = j.get<std::string>(); }
};
template <>
struct FieldCodec<Vec2> {
  static json write(const Vec2& v, const WriteContext&) { return json::array({v.x, v.y}); }
  static void read(const json& j, Vec2& v, const ReadContext&) { v = {j.at(0).get<float>(), j.at(1).get<float>()}; }
};
template <>
struct FieldCodec<Vec3> {
  static json write(const Vec3& v, const WriteContext&) { return json::array({v.x, v.y, v.z}); }
  static void read(const json& j, Vec3& v, const ReadContext&) {
    v = {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>()};
  }
};
// Written as [x, y, z, w]; data files may also give Euler degrees [x, y, z].
template <>
struct FieldCodec<Quat> {
  static json write(const Quat& q, const WriteContext&) { return json::array({q.x, q.y, q.z, q.w}); }
  static void read(const json& j, Quat& q, const ReadContext&);
};
// [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<Color> {
  static json write(const Color& c, const WriteContext&) { return json::array({c.r, c.g, c.b, c.a}); }
  static void read(const json& j, Color& c, const ReadContext&);
};
template <class T>
struct FieldCodec<std::vector<T>> {
  static json write(const std::vector<T>& v, const WriteContext& ctx) {
    json a = json::array();
    for (const auto& e : v) a.push_back(FieldCodec<T>::write(e, ctx));
    return a;
  }
  static void read(const json& j, std::vector<T>& v, const ReadContext& ctx) {
    std::vector<T> out;
    if (!j.is_array()) throw json::type_error::create(302, "expected an array", &j);
    out.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) FieldCodec<T>::read(j[i], out[i], ctx);
    v = std::move(out);
  }
};

// std::vector<bool> hands out proxy elements, which the generic list codec
// cannot read into.
template <>
struct FieldCodec<std::vector<bool>> {
  static json write(const std::vector<bool>& v, const WriteContext&) {
    json a = json::array();
    for (bool b : v) a.push_back(b);
    return a;
  }
  static void read(const json& j, std::vector<bool>& v, const ReadContext& ctx) {
    if (!j.is_array()) throw json::type_error::create(302, "expected an array", &j);
    std::vector<bool> out(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      bool b = false;
      FieldCodec<bool>::read(j[i], b, ctx);
      out[i] = b;
    }
    v = std::move(out);
  }
};

// ---- direct copies ----------------------------------------------------------

// The values whose write-then-read gives the value back (or, for a
// quaternion, the value normalized), so that a clone may assign them. A
// non-finite number alone does not come back (it is written as null), so it
// is left to the general way, which refuses it with a log line.
template <class T, class = void>
struct PlainCopy : std::false_type {};
template <class T>
struct PlainCopy<T, std::enable_if_t<std::is_arithmetic_v<T> || std::is_enum_v<T>>> : std::true_type {
  static bool copy(T& to, const T& from) {
    if constexpr (std::is_floating_point_v<T>) {
      if (!std::isfinite(from)) return false;
    }
    to = from;
    return true;
  }
};
template <class T>
struct PlainCopy<T, std::enable_if_t<std::is_same_v<T, std::string> || std::is_same_v<T, Vec2> ||
                                     std::is_same_v<T, Vec3> || std::is_same_v<T, Color>>> : std::true_type {
  static bool copy(T& to, const T& from) {
    to = from;
    return true;
  }
};
template <>
struct PlainCopy<Quat> : std::true_type {
  static bool copy(Quat& to, const Quat& from) {
    to = from.normalized();
    return true;
  }
};
template <class T>  // std::vector<bool> hands out proxies: the general way
struct PlainCopy<std::vector<T>, std::enable_if_t<PlainCopy<T>::value && !std::is_same_v<T, bool>>> : std::true_type {
  static bool copy(std::vector<T>& to, const std::vector<T>& from) {
    std::vector<T> out(from.size());
    for (size_t i = 0; i < from.size(); ++i)
      if (!PlainCopy<T>::copy(out[i], from[i])) return false;
    to = std::move(out);
    return true;
  }
};

// ---- type descriptions ------------------------------------------------------

template <class Self>
struct FieldT {
  std::string name;
  std::function<json(const Self&, const WriteContext&)> write;
  std::function<void(Self&, const json&, const ReadContext&)> read;
  // Clones copy plain values (numbers, text, vectors, colours) straight from
  // the original, as write-then-read would give them; false (or no copy at
  // all: references, records, events) means the value takes the way through
  // write and read.
  std::function<bool(Self& to, const Self& from)> copy;
  bool readonly = false;  // shown in dumps; never read from files or copied by clones
  // A reference (or list of them) the component cannot work without: a
  // scene load logs every one that the scene leaves empty.
  bool required = false;
};
using FieldInfo = FieldT<Component>;

enum class ArgKind { None, Int, Float, Bool, String };
using OpArg = std::variant<std::monostate, int, float, bool, std::string>;
const char* argKindName(ArgKind kind);
// Parses script or data text into an argument of `kind`; false if it does not fit.
bool parseOpArg(ArgKind kind, std::string_view text, OpArg& out);
// From a data-file value (number, bool, string or null).
bool opArgFromJson(ArgKind kind, const json& j, OpArg& out);

struct OpInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const OpArg&)> call;
};

struct TypeInfo {
  std::string name;
  const TypeInfo* base = nullptr;
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;
  std::unique_ptr<Component> (*create)() = nullptr;  // null for abstract types
  bool hasUpdate = false, hasFixedUpdate = false, hasLateUpdate = false;

  const FieldInfo* findField(std::string_view fieldName) const;
  const OpInfo* findOp(std::string_view opName) const;
  // Base type's fields first.
  void forEachField(const std::function<void(const FieldInfo&)>& fn) const;
  // The fields a clone copies (every one but the read-only ones), base
  // type's first. Gathered on first use: clones of a type walk one list
  // instead of the chain of bases.
  const std::vector<const FieldInfo*>& clonedFields() const;
  bool isA(const TypeInfo& other) const;

 private:
  // Points into this type's and its bases' field lists, so a copy of the
  // type starts without one and gathers its own.
  struct FieldList {
    FieldList() = default;
    FieldList(const FieldList&) {}
    FieldList& operator=(const FieldList&) {
      gathered = false;
      list.clear();
      return *this;
    }
    bool gathered = false;
    std::vector<const FieldInfo*> list;
  };
  mutable FieldList clonedFields_;
};

template <class R>
struct RecordInfo {
  std::string name;
  std::vector<FieldT<R>> fields;
};

class TypeRegistry {
 public:
  static TypeRegistry& instance();
  void add(const TypeInfo& type);
  const TypeInfo* find(std::string_view name) const;

 private:
  std::vector<const TypeInfo*> types_;
};

template <class T>
struct TypeRegistrar {
  TypeRegistrar() { TypeRegistry::instance().add(T::staticType()); }
};

// ---- declaration helpers ----------------------------------------------------

template <class M>
struct IsReference : std::false_type {};
template <class T>
struct IsReference<Ref<T>> : std::true_type {};
template <class T>
struct IsReference<std::vector<Ref<T>>> : std::true_type {};

template <class Owner, class M>
struct FieldSpec {
  const char* name;
  M Owner::*member;
  bool isRequired = false;
  // Marks a reference the component cannot work without (a service, a
  // panel it drives): loading a scene that leaves it empty (null, or an
  // empty list) logs the object, the field and the scene file.
  FieldSpec required() const {
    static_assert(IsReference<M>::value, "only references (or lists of them) can be required");
    FieldSpec s = *this;
    s.isRequired = true;
    return s;
  }
};
template <class Owner, class M>
FieldSpec<Owner, M> field(const char* name, M Owner::*member) {
  return {name, member};
}

template <class Owner, class Getter, class Setter>
struct PropertySpec {
  const char* name;
  Getter get;
  Setter set;
};
// A field read and written through accessors (a rigid body's velocity).
template <class Owner, class R, class V>
PropertySpec<Owner, R (Owner::*)() const, void (Owner::*)(V)> property(const char* name, R (Owner::*get)() const,
                                                                        void (Owner::*set)(V)) {
  return {name, get, set};
}

template <class Owner, class Getter>
struct ReadonlySpec {
  const char* name;
  Getter get;
};
// A field that dumps show but data files and clones never write (state
// that belongs to a system, such as a body's contact count).
template <class Owner, class R>
ReadonlySpec<Owner, R (Owner::*)() const> readonly(const char* name, R (Owner::*get)() const) {
  return {name, get};
}

template <class Owner, class Fn>
struct OpSpec {
  const char* name;
  Fn Owner::*method;
};
template <class Owner, class Fn>
OpSpec<Owner, Fn> op(const char* name, Fn Owner::*method) {
  return {name, method};
}

namespace detail {

template <class T>
using Bare = std::remove_cvref_t<T>;

template <class A>
constexpr ArgKind argKindOf() {
  using B = Bare<A>;
  if constexpr (std::is_same_v<B, bool>) return ArgKind::Bool;
  else if constexpr (std::is_integral_v<B> || std::is_enum_v<B>) return ArgKind::Int;
  else if constexpr (std::is_floating_point_v<B>) return ArgKind::Float;
  else return ArgKind::String;
}

template <class A>
Bare<A> argFrom(const OpArg& a) {
  using B = Bare<A>;
  if constexpr (std::is_same_v<B, bool>) return std::get<bool>(a);
  else if constexpr (std::is_integral_v<B> || std::is_enum_v<B>) return static_cast<B>(std::get<int>(a));
  else if constexpr (std::is_floating_point_v<B>) return static_cast<B>(std::get<float>(a));
  else return std::get<std::string>(a);
}

// An enum argument must be one of the enum's values (logged when not, and
// the operation is not called); every other argument fits.
template <class A>
bool argInRange(const OpArg& a, [[maybe_unused]] const char* opName) {
  if constexpr (std::is_enum_v<Bare<A>>) {
    if (!EnumRange<Bare<A>>::valid(std::get<int>(a))) {
      Log::warning(std::string(opName) + ": " + std::to_string(std::get<int>(a)) + " is not one of its values; not called");
      return false;
    }
  }
  return true;
}

template <class Self, class Owner, class M>
FieldT<Self> makeField(const FieldSpec<Owner, M>& s) {
  auto member = s.member;
  FieldT<Self> f;
  f.name = s.name;
  f.required = s.isRequired;
  f.write = [member](const Self& self, const WriteContext& ctx) {
    return FieldCodec<M>::write(static_cast<const Owner&>(self).*member, ctx);
  };
  f.read = [member](Self& self, const json& j, const ReadContext& ctx) {
    FieldCodec<M>::read(j, static_cast<Owner&>(self).*member, ctx);
  };
  if constexpr (PlainCopy<M>::value) {
    f.copy = [member](Self& to, const Self& from) {
      return PlainCopy<M>::copy(static_cast<Owner&>(to).*member, static_cast<const Owner&>(from).*member);
    };
  }
  return f;
}

template <class Self, class Owner, class G, class S>
FieldT<Self> makeField(const PropertySpec<Owner, G, S>& s) {
  auto get = s.get;
  auto set = s.set;
  using V = Bare<decltype((std::declval<const Owner&>().*get)())>;
  FieldT<Self> f;
  f.name = s.name;
  f.write = [get](const Self& self, const WriteContext& ctx) {
    return FieldCodec<V>::write((static_cast<const Owner&>(self).*get)(), ctx);
  };
  f.read = [set](Self& self, const json& j, const ReadContext& ctx) {
    V v{};
    FieldCodec<V>::read(j, v, ctx);
    (static_cast<Owner&>(self).*set)(v);
  };
  if constexpr (PlainCopy<V>::value) {
    f.copy = [get, set](Self& to, const Self& from) {
      V v{};
      if (!PlainCopy<V>::copy(v, (static_cast<const Owner&>(from).*get)())) return false;
      (static_cast<Owner&>(to).*set)(v);
      return true;
    };
  }
  return f;
}

template <class Self, class Owner, class G>
FieldT<Self> makeField(const ReadonlySpec<Owner, G>& s) {
  auto get = s.get;
  using V = Bare<decltype((std::declval<const Owner&>().*get)())>;
  FieldT<Self> f;
  f.name = s.name;
  f.write = [get](const Self& self, const WriteContext& ctx) {
    return FieldCodec<V>::write((static_cast<const Owner&>(self).*get)(), ctx);
  };
  f.read = [](Self&, const json&, const ReadContext&) {};
  f.readonly = true;
  return f;
}

template <class Owner, class R>
OpInfo makeOp(const char* name, R (Owner::*method)()) {
  return {name, ArgKind::None, [method](Component& c, const OpArg&) { (static_cast<Owner&>(c).*method)(); }};
}
template <class Owner, class R, class A>
OpInfo makeOp(const char* name, R (Owner::*method)(A)) {
  return {name, argKindOf<A>(), [method, name](Component& c, const OpArg& a) {
            if (!argInRange<A>(a, name)) return;
            (static_cast<Owner&>(c).*method)(argFrom<A>(a));
          }};
}

template <class Owner, class M>
void addSpec(TypeInfo& t, const FieldSpec<Owner, M>& s) {
  t.fields.push_back(makeField<Component>(s));
}
template <class Owner, class G, class S>
void addSpec(TypeInfo& t, const PropertySpec<Owner, G, S>& s) {
  t.fields.push_back(makeField<Component>(s));
}
template <class Owner, class G>
void addSpec(TypeInfo& t, const ReadonlySpec<Owner, G>& s) {
  t.fields.push_back(makeField<Component>(s));
}
template <class Owner, class Fn>
void addSpec(TypeInfo& t, const OpSpec<Owner, Fn>& s) {
  t.ops.push_back(makeOp(s.name, s.method));
}

}  // namespace detail

template <class T, class Base, class... Specs>
TypeInfo makeType(const char* name, const Specs&... specs) {
  TypeInfo t;
  t.name = name;
  if constexpr (!std::is_same_v<T, Base>) t.base = &Base::staticType();
  if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
    t.create = [] { return std::unique_ptr<Component>(new T()); };
  }
  (detail::addSpec(t, specs), ...);
  // A type ticks in a phase only when it (or a base below Component) overrides it.
  t.hasUpdate = !std::is_same_v<decltype(&T::update), void (Component::*)()>;
  t.hasFixedUpdate = !std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>;
  t.hasLateUpdate = !std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>;
  return t;
}

template <class R, class... Specs>
RecordInfo<R> makeRecord(const char* name, const Specs&... specs) {
  RecordInfo<R> r;
  r.name = name;
  (r.fields.push_back(detail::makeField<R>(specs)), ...);
  return r;
}

// Records (plain structs with reflected fields) as values of fields.
template <class R>
struct FieldCodec<R, std::void_t<decltype(R::recordInfo())>> {
  static json write(const R& v, const WriteContext& ctx) {
    json o = json::object();
    for (const auto& f : R::recordInfo().fields) o[f.name] = f.write(v, ctx);
    return o;
  }
  static void read(const json& j, R& v, const ReadContext& ctx) {
    if (!j.is_object()) throw json::type_error::create(302, "expected an object", &j);
    for (const auto& f : R::recordInfo().fields) {
      auto it = j.find(f.name);
      if (it != j.end()) f.read(v, *it, ctx);
    }
  }
};

// Weak references: to objects, or to components (found by type on the target object).
template <class T>
struct FieldCodec<Ref<T>> {
  static json write(const Ref<T>& r, const WriteContext& ctx) { return ctx.refOf(r.get()); }
  static void read(const json& j, Ref<T>& r, const ReadContext& ctx) {
    if constexpr (std::is_same_v<T, GameObject>) {
      r.reset(ctx.resolveObject(j));
    } else {
      r.reset(static_cast<T*>(ctx.resolveComponent(j, T::staticType())));
    }
  }
};

}  // namespace bw

#define BW_COMPONENT(T)                                                        \
 public:                                                                       \
  static const ::bw::TypeInfo& staticType();                                   \
  const ::bw::TypeInfo& type() const override { return staticType(); }         \
                                                                               \
 private:                                                                      \
  static const ::bw::TypeInfo& buildType();

// The type is built once, out of line, so that every later call (one per
// component lookup) is a load and a test.
#define BW_REFLECT(T, BASE, ...)                                               \
  [[gnu::noinline, gnu::cold]] const ::bw::TypeInfo& T::buildType() {          \
    static const ::bw::TypeInfo info = ::bw::makeType<T, BASE>(#T __VA_OPT__(, ) __VA_ARGS__); \
    return info;                                                               \
  }                                                                            \
  const ::bw::TypeInfo& T::staticType() {                                      \
    static const ::bw::TypeInfo& info = buildType();                           \
    return info;                                                               \
  }                                                                            \
  static const ::bw::TypeRegistrar<T> bwTypeRegistrar_##T;

#define BW_RECORD(R) \
  static const ::bw::RecordInfo<R>& recordInfo();

#define BW_REFLECT_RECORD(R, ...)                                              \
  const ::bw::RecordInfo<R>& R::recordInfo() {                                 \
    static const ::bw::RecordInfo<R> info = ::bw::makeRecord<R>(#R __VA_OPT__(, ) __VA_ARGS__); \
    return info;                                                               \
  }
