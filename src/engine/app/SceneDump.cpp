/*
 * Turns the active scene into JSON, from the file inwards: writeSceneDump opens the output and
 * calls dumpScene, which records engine-wide state and walks the objects, handing them to
 * dumpObject for their transform and component fields. Objects and components already marked for
 * destruction are left out. The JSON is built in memory first and written as one text, so
 * serialising can be retried before anything reaches the file.
 */
#include "engine/app/SceneDump.h"

#include <fstream>

#include "engine/app/Engine.h"
#include "engine/log/Log.h"

namespace bw {

namespace {
json vec(const Vec3& v) { return json::array({v.x, v.y, v.z}); }
}  // namespace

json dumpObject(const GameObject& obj) {
  const Transform& t = obj.transform();
  json o;
  o["id"] = obj.id();
  o["path"] = obj.path();
  o["name"] = obj.name();
  o["tag"] = obj.tag();
  std::string layerName = Layers::name(obj.layer());
  // A layer without a name is written as its number, so readers must accept either a string or a
  // number here.
  o["layer"] = layerName.empty() ? json(obj.layer()) : json(layerName);
  o["active_self"] = obj.activeSelf();
  o["active"] = obj.activeInHierarchy();
  o["parent"] = t.parent() ? json(t.parent()->id()) : json(nullptr);
  o["position"] = vec(t.position());
  o["euler"] = vec(t.eulerAngles());
  o["local_position"] = vec(t.localPosition());
  o["local_euler"] = vec(t.localEulerAngles());
  o["local_scale"] = vec(t.localScale());
  json comps = json::array();
  WriteContext ctx;
  ctx.forDump = true;
  for (auto& c : obj.components()) {
    if (c->isDestroyed()) continue;
    json fields = json::object();
    c->type().forEachField([&](const FieldInfo& f) {
      // A field whose writer throws is recorded as null, so one unreadable value does not cost the
      // rest of the dump.
      try {
        fields[f.name] = f.write(*c, ctx);
      } catch (const std::exception& e) {
        fields[f.name] = nullptr;
      }
    });
    comps.push_back({{"type", c->type().name}, {"enabled", c->enabled()}, {"fields", fields}});
  }
  o["components"] = comps;
  return o;
}

json dumpScene(Engine& engine) {
  Scene& scene = engine.scene();
  json doc;
  doc["scene"] = scene.name();
  doc["build_index"] = scene.buildIndex();
  doc["frame"] = engine.time().frameCount();
  doc["time_scale"] = engine.time().timeScale();
  doc["gravity"] = vec(engine.gravity());
  doc["cursor_locked"] = engine.input().cursorLocked();
  doc["cursor_visible"] = engine.input().cursorVisible();
  const Vec2 mouse = engine.input().mousePosition();
  doc["mouse_position"] = json::array({mouse.x, mouse.y});
  json objects = json::array();
  scene.forEachObject([&](GameObject& o) {
    if (o.isDestroying()) return;
    json entry = dumpObject(o);
    // Where a pointer would touch a UI element on screen, for driving the mouse to it.
    if (auto p = engine.screenPointOf(o)) entry["screen_point"] = json::array({p->x, p->y});
    objects.push_back(std::move(entry));
  });
  doc["objects"] = objects;
  return doc;
}

bool writeSceneDump(Engine& engine, const std::string& path) {
  // Opened before the scene is walked, so a bad path fails early; an existing file is emptied at
  // this point.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    Log::error("dump: cannot write " + path);
    return false;
  }
  const json doc = dumpScene(engine);
  std::string text;
  bool clean = true;
  try {
    text = doc.dump(1);
  } catch (const json::type_error&) {
    // Some text in the scene is not UTF-8: write the rest, with the bad bytes
    // replaced, but say that the dump is not faithful.
    text = doc.dump(1, ' ', false, json::error_handler_t::replace);
    clean = false;
    Log::error("dump: " + path + " has text that is not UTF-8; invalid bytes were replaced");
  }
  out << text << '\n';
  // False can also mean that the file was written but holds replaced bytes, so a caller should not
  // take it as proof that no file exists.
  return clean && static_cast<bool>(out);
}

}  // namespace bw
