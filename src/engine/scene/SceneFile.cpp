/*
 * Turns JSON descriptions into live objects, either as the content of a scene or as a single
 * template in a holder scene. Building takes two passes: the first creates objects and components
 * and queues their field values, the second writes those values, when every path a reference may
 * name already exists. Values queued later overwrite earlier ones, which is how overrides win over
 * what they change. A scene is built inside one batch, so no component awakes before its fields
 * are set. A bad entry is logged and passed over while the rest is built; only a document of the
 * wrong overall shape makes the scene build fail.
 */
#include "engine/scene/SceneFile.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/log/Log.h"
#include "engine/scene/TemplateStore.h"

namespace bw {

// Gives a null value on failure and fills `error` if the caller passed one. A file that holds just
// the word null gives the same value with `error` untouched, so only `error` tells the two apart.
json readJsonFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path;
    return json();
  }
  std::stringstream ss;
  ss << in.rdbuf();
  // The last two arguments turn exceptions off, so bad text comes back as a discarded value, and
  // let the parser skip comments in the file.
  json doc = json::parse(ss.str(), nullptr, false, true);
  if (doc.is_discarded()) {
    if (error) *error = "not valid JSON: " + path;
    return json();
  }
  return doc;
}

// Leaves `info` untouched when it returns false, which happens when the file can't be read or has
// no string "name". A "build_index" that is missing or not an integer gives -1; 2.0 counts as not
// an integer.
bool readSceneFileInfo(const std::string& path, SceneFileInfo& info) {
  std::string err;
  json doc = readJsonFile(path, &err);
  if (!doc.is_object() || !doc.contains("name") || !doc["name"].is_string()) return false;
  info.name = doc["name"].get<std::string>();
  auto index = doc.find("build_index");
  info.buildIndex = index != doc.end() && index->is_number_integer() ? index->get<int>() : -1;
  info.path = path;
  return true;
}

namespace {

// A string member of `j`, or `fallback` when missing or not a string.
std::string stringOf(const json& j, const char* key, const std::string& fallback = "") {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Builds objects in two passes: every object and component first, then the
// fields (so that references find objects described later in the file).
class ObjectBuilder {
 public:
  // `templateMode` decides how resolve reads a plain path: below the template's own root when
  // true, across the whole scene when false.
  ObjectBuilder(Scene& scene, TemplateStore& templates, std::string where, bool templateMode)
      : scene_(scene), templates_(templates), where_(std::move(where)), templateMode_(templateMode) {}

  // Objects nested deeper than this are not built (each level is a call
  // here, and deeper chains only come from broken or hostile files).
  static constexpr int kMaxDepth = 256;

  // The file named in log lines from here on (a scene's own objects, or
  // those it inherits from a base scene).
  void setWhere(std::string where) { where_ = std::move(where); }

  // Builds one entry and, through buildUnguarded, its children. A top-level entry has depth 1, so
  // level 256 is still built and level 257 gives null, with one warning per builder. An exception
  // ends just this entry: the caller's loop goes on with its siblings.
  GameObject* build(const json& desc, GameObject* parent, GameObject* pathRoot, int depth = 1) {
    if (depth > kMaxDepth) {
      if (!depthWarned_)
        warn("objects nested deeper than " + std::to_string(kMaxDepth) + " levels are not built");
      depthWarned_ = true;
      return nullptr;
    }
    try {
      return buildUnguarded(desc, parent, pathRoot, depth);
    } catch (const std::exception& e) {
      warn(std::string("object skipped: ") + e.what());
      return nullptr;
    }
  }

  GameObject* buildUnguarded(const json& desc, GameObject* parent, GameObject* pathRoot, int depth) {
    if (!desc.is_object()) {
      warn("an object entry is not a JSON object");
      return nullptr;
    }
    GameObject* obj = nullptr;
    if (desc.contains("template")) {
      obj = instance(desc, parent);
      if (!obj) return nullptr;
    } else {
      obj = scene_.createObject(stringOf(desc, "name", "GameObject"), parent);
    }
    // A top-level object is its own path root and hands itself down to its whole subtree;
    // references in a template are looked up from there.
    if (!pathRoot) pathRoot = obj;
    // Top-level objects are enough here, since checkRequired walks down from each of them.
    if (!parent) built_.push_back({Ref<GameObject>(obj), where_});
    applyCommon(desc, *obj);
    if (auto it = desc.find("components"); it != desc.end() && it->is_array())
      for (const json& cdesc : *it) addComponent(cdesc, *obj, pathRoot);
    // Runs before "children" are built, so an override path finds what the template instance
    // brought along, not the children this entry adds.
    if (auto it = desc.find("overrides"); it != desc.end() && it->is_array())
      for (const json& o : *it) overrideBelow(o, *obj, pathRoot);
    if (auto it = desc.find("children"); it != desc.end() && it->is_array())
      for (const json& child : *it) build(child, obj, pathRoot, depth + 1);
    return obj;
  }

  // Second pass: set every recorded field.
  void applyFields() {
    // Applies the values in the order they were queued. A component destroyed since then is passed
    // over.
    for (auto& p : pending_) {
      Component* c = p.component.get();
      if (!c) continue;
      ReadContext ctx;
      const std::string component = p.where + ": \"" + p.objectPath + "\" " + c->type().name;
      ctx.where = component;
      GameObject* root = p.pathRoot.get();
      // The resolver borrows this builder and the root, and lives no longer than one turn of the
      // loop.
      ctx.resolve = [this, root](const json& ref) { return resolve(ref, root); };
      if (!p.fields.is_object()) {
        ctx.warn("\"fields\" is not an object");
        continue;
      }
      for (auto& [name, value] : p.fields.items()) {
        const FieldInfo* f = c->type().findField(name);
        if (!f || f->readonly) {
          // The previous field left its own name at the end of `where`, so the prefix goes back to
          // the component before an unknown field is reported.
          ctx.where = component;
          ctx.warn("unknown field \"" + name + "\"");
          continue;
        }
        // A reference that does not resolve is logged with the field that set it.
        ctx.where = component + "." + name;
        // Caught per field: one value of the wrong type doesn't stop the component's other fields
        // from being set.
        try {
          f->read(*c, value, ctx);
        } catch (const std::exception& e) {
          ctx.warn("field \"" + name + "\": " + e.what());
        }
      }
    }
    // Emptied so that a second call would not write the same values again.
    pending_.clear();
  }

  // Scene-level overrides: `path` is a scene path ("Player",
  // "HUD/PlayPanel/Jump"), so a scene can change what it inherits.
  void overrideInScene(const json& o) {
    if (!o.is_object()) {
      warn("an override is not a JSON object");
      return;
    }
    const std::string path = stringOf(o, "path");
    GameObject* target = path.empty() ? nullptr : scene_.find(path);
    if (!target) {
      warn("override path \"" + path + "\" not found in the scene");
      return;
    }
    applyOverride(o, *target, target->transform().root());
  }

  // Logs every required reference left empty on the objects built here (and
  // below them), with the file that described the object.
  void checkRequired() const {
    for (const BuiltRoot& r : built_)
      if (GameObject* root = r.object.get()) checkRequired(*root, r.where);
  }

 private:
  // One component's field values waiting for the second pass. The path and file name are copied as
  // they stood when the entry was read, so that log lines name the right file even after setWhere
  // has changed it.
  struct PendingFields {
    Ref<Component> component;
    json fields;
    Ref<GameObject> pathRoot;
    std::string objectPath;
    std::string where;
  };
  struct BuiltRoot {
    Ref<GameObject> object;
    std::string where;
  };

  // Finds an unset reference by writing the field back to JSON: null, or an empty list, counts as
  // not set. That way one test serves single references and lists alike.
  void checkRequired(GameObject& obj, const std::string& where) const {
    WriteContext dump;
    for (const auto& c : obj.components()) {
      if (c->isDestroyed()) continue;
      c->type().forEachField([&](const FieldInfo& f) {
        if (!f.required) return;
        const json value = f.write(*c, dump);
        if (value.is_null() || (value.is_array() && value.empty()))
          Log::warning(where + ": \"" + obj.path() + "\" " + c->type().name + "." + f.name +
                       ": required reference is not set");
      });
    }
    for (GameObject* child : obj.transform().children()) checkRequired(*child, where);
  }

  void warn(const std::string& what) { Log::warning(where_ + ": " + what); }

  GameObject* instance(const json& desc, GameObject* parent) {
    std::string name = desc["template"].is_string() ? desc["template"].get<std::string>() : "";
    GameObject* tmpl = templates_.find(name);
    if (!tmpl) {
      warn("unknown template \"" + name + "\"");
      return nullptr;
    }
    GameObject* obj = scene_.instantiate(*tmpl, parent);
    // instantiate names its copy "<name>(Clone)"; the template's plain name is put back so that
    // paths in the file match. A "name" in the entry still replaces it in applyCommon.
    if (obj) obj->setName(tmpl->name());
    return obj;
  }

  // Applies the shared keys in a fixed order: name, tag, layer, pose, active. The first value that
  // throws ends the sequence: with a tag of 5 the name is already set, but layer, pose and active
  // stay as they were.
  void applyCommon(const json& desc, GameObject& obj) {
    try {
      if (desc.contains("name") && desc["name"].is_string()) obj.setName(desc["name"].get<std::string>());
      if (desc.contains("tag")) obj.setTag(desc["tag"].get<std::string>());  // throws on a non-string: logged below
      if (desc.contains("layer")) {
        const json& l = desc["layer"];
        // Stays -1 unless the number is whole and in range: 3 and 3.0 both give layer 3, while
        // 3.5, -1 and 32 are reported as unknown. Checking the double first keeps the cast within
        // int's range.
        int layer = -1;  // a number must name one of the 32 layers
        if (l.is_number()) {
          const double d = l.get<double>();
          if (d >= 0 && d < 32 && d == std::floor(d)) layer = static_cast<int>(d);
        } else {
          layer = Layers::fromName(l.get<std::string>());
        }
        if (layer < 0)
          warn("unknown layer " + l.dump() + " on \"" + obj.name() + "\"");
        else
          obj.setLayer(layer);
      }
      ReadContext ctx;
      if (desc.contains("position")) {
        Vec3 p;
        FieldCodec<Vec3>::read(desc["position"], p, ctx);
        obj.transform().setLocalPosition(p);
      }
      if (desc.contains("euler")) {
        Vec3 e;
        FieldCodec<Vec3>::read(desc["euler"], e, ctx);
        obj.transform().setLocalRotation(Quat::euler(e));
      }
      if (desc.contains("scale")) {
        Vec3 s;
        FieldCodec<Vec3>::read(desc["scale"], s, ctx);
        obj.transform().setLocalScale(s);
      }
      if (desc.contains("active")) obj.setActive(desc["active"].get<bool>());
    } catch (const std::exception& e) {
      warn("object \"" + obj.name() + "\": " + e.what());
    }
  }

  // Adds the component at once but only queues its fields, because they may refer to objects that
  // are not built yet.
  void addComponent(const json& cdesc, GameObject& obj, GameObject* pathRoot) {
    if (!cdesc.is_object() || !cdesc.contains("type") || !cdesc["type"].is_string()) {
      warn("a component of \"" + obj.name() + "\" has no \"type\"");
      return;
    }
    std::string typeName = cdesc["type"].get<std::string>();
    const TypeInfo* type = TypeRegistry::instance().find(typeName);
    if (!type) {
      warn("unknown component type \"" + typeName + "\" on \"" + obj.name() + "\"");
      return;
    }
    Component* c = obj.addComponent(*type);
    if (!c) return;
    // Set now rather than with the fields: in buildScene the batch is still open, so the flag is
    // in place before awake and onEnable are due.
    if (cdesc.contains("enabled") && cdesc["enabled"].is_boolean()) c->setEnabled(cdesc["enabled"].get<bool>());
    if (cdesc.contains("fields"))
      pending_.push_back({Ref<Component>(c), cdesc["fields"], Ref<GameObject>(pathRoot), obj.path(), where_});
  }

  // An override of a template instance: `path` is below the instance root.
  void overrideBelow(const json& o, GameObject& instanceRoot, GameObject* pathRoot) {
    if (!o.is_object()) return;
    std::string path = stringOf(o, "path");
    // Without a "path" the override applies to the instance root itself.
    GameObject* target = path.empty() ? &instanceRoot : instanceRoot.transform().find(path);
    if (!target) {
      warn("override path \"" + path + "\" not found under \"" + instanceRoot.name() + "\"");
      return;
    }
    applyOverride(o, *target, pathRoot);
  }

  // Sets what an object entry may set (active, place, tag, layer) and the
  // fields of the first component of the named type.
  void applyOverride(const json& o, GameObject& target, GameObject* pathRoot) {
    // Works on a copy so that "path" and "name" can be taken out before applyCommon, which would
    // otherwise rename the target.
    json own = o;
    own.erase("path");
    own.erase("name");  // renaming would move every path that scripts and saves rely on
    applyCommon(own, target);
    if (!o.contains("component")) return;
    Component* c = target.getComponent(stringOf(o, "component"));
    if (!c) {
      warn("override: no " + stringOf(o, "component") + " on \"" + target.path() + "\"");
      return;
    }
    // Queued behind the values already recorded for the same component, so this one wins: if the
    // component's entry sets a field to 3 and the override sets it to 5, it ends at 5.
    if (o.contains("fields"))
      pending_.push_back({Ref<Component>(c), o["fields"], Ref<GameObject>(pathRoot), target.path(), where_});
  }

  // Turns a reference from the file into an object, or null. A whole number is an object id,
  // looked up across all scenes; a string starting with "$" names a template; other strings are
  // paths, read according to templateMode_.
  GameObject* resolve(const json& ref, GameObject* root) {
    if (ref.is_number_integer() || ref.is_number_unsigned()) return Scene::objectById(ref.get<uint32_t>());
    if (!ref.is_string()) return nullptr;
    std::string path = ref.get<std::string>();
    if (!path.empty() && path[0] == '$') {
      std::string rest = path.substr(1);
      size_t slash = rest.find('/');
      // "$Door" gives the template Door itself. "$Door/Handle" is cut at the first slash: Door is
      // found in the store, then Handle below it.
      GameObject* t = templates_.find(rest.substr(0, slash));
      if (!t || slash == std::string::npos) return t;
      return t->transform().find(rest.substr(slash + 1));
    }
    // A path in a template may be written from below the root or with the root's name in front. In
    // a template Lamp, "Bulb" is found directly; "Lamp/Bulb" is first tried as a child named Lamp,
    // then as Bulb below the root. There is no fallback to the holder scene, so a path never
    // reaches another template in it.
    if (templateMode_ && root) {
      if (path == ".") return root;
      if (GameObject* o = root->transform().find(path)) return o;
      std::string prefix = root->name() + "/";
      if (path == root->name()) return root;
      if (path.rfind(prefix, 0) == 0) return root->transform().find(path.substr(prefix.size()));
      return nullptr;
    }
    return scene_.find(path);
  }

  Scene& scene_;
  TemplateStore& templates_;
  std::string where_;
  bool templateMode_;
  std::vector<PendingFields> pending_;
  std::vector<BuiltRoot> built_;
  bool depthWarned_ = false;
};

}  // namespace

// Each return of false comes before the batch is opened and before any object is made, so a
// refused document adds nothing to the scene. A missing "objects" is accepted, as a scene may
// consist of what it inherits.
bool buildScene(Scene& scene, const json& doc, TemplateStore& templates, const std::string& where) {
  if (!doc.is_object()) {
    Log::error(where + ": a scene file must be a JSON object");
    return false;
  }
  auto objects = doc.find("objects");
  if (objects != doc.end() && !objects->is_array()) {
    Log::error(where + ": \"objects\" must be a list of objects");
    return false;
  }
  if (auto depth = doc.find("fall_depth"); depth != doc.end()) {
    // Takes finite heights strictly between -1e6 and 1e6, so -500 is used, while 1e6 or a string
    // keeps the depth the scene already had.
    if (depth->is_number() && std::isfinite(depth->get<double>()) && std::fabs(depth->get<double>()) < 1e6)
      scene.setFallDepth(depth->get<float>());
    else
      Log::warning(where + ": \"fall_depth\" must be a height in metres; kept " +
                   std::to_string(scene.fallDepth()));
  }
  scene.beginBatch();
  ObjectBuilder builder(scene, templates, where, false);
  // An inherited base scene's objects come first, built as the scene's own
  // (their references resolve in this scene), so the scene may refer to them
  // and override them by path.
  if (auto base = doc.find("inherits"); base != doc.end()) {
    // A base that is unknown or not a string is logged as an error, but the build carries on and
    // still returns true.
    const TemplateStore::BaseScene* inherited =
        base->is_string() ? templates.findBaseScene(base->get<std::string>()) : nullptr;
    if (inherited) {
      builder.setWhere(where + " (inherited from " + inherited->file + ")");
      for (const json& desc : inherited->objects) builder.build(desc, nullptr, nullptr);
      builder.setWhere(where);
    } else {
      Log::error(where + ": unknown base scene " + base->dump() + "; only the scene's own objects are built");
    }
  }
  if (objects != doc.end())
    for (const json& desc : *objects) builder.build(desc, nullptr, nullptr);
  // Comes after both object lists so that a path can reach inherited and own objects, and before
  // applyFields so that the override's values are queued last.
  if (auto overrides = doc.find("overrides"); overrides != doc.end()) {
    if (overrides->is_array())
      for (const json& o : *overrides) builder.overrideInScene(o);
    else
      Log::warning(where + ": \"overrides\" must be a list");
  }
  // The order of these three calls matters. Fields must be set before the required references are
  // checked, and both must come before endBatch, which runs awake: components then start with
  // their fields filled in, and the check sees what the file set rather than what awake may have
  // changed.
  builder.applyFields();
  builder.checkRequired();
  scene.endBatch();
  return true;
}

// Builds one template in `holder` and returns its root, or null if the entry could not be built.
// It opens no batch of its own and doesn't check required references; that check is made for
// scenes, in buildScene.
GameObject* buildTemplate(Scene& holder, const json& desc, TemplateStore& templates, const std::string& where) {
  ObjectBuilder builder(holder, templates, where, true);
  GameObject* root = builder.build(desc, nullptr, nullptr);
  builder.applyFields();
  return root;
}

}  // namespace bw
