#pragma once
// Runs the real program headless with a script and reads what it leaves.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include "MapFiles.h"
#include "TempDir.h"

namespace bw::e2e {

struct RunResult {
  int status = -1;
  std::string log;
};

inline std::filesystem::path workDir(const std::string& name) {
  return bw::test::testTempDir(name);
}

inline std::string readFile(const std::filesystem::path& p) { return bw::test::readTestFile(p); }

// Writes `script` into `dir`, runs `brasswick --headless --script ... args`
// with the environment settings `env` ("NAME=value ..." for the shell) added.
inline RunResult runProgram(const std::filesystem::path& dir, const std::string& script, const std::string& args,
                            const std::string& env = "") {
  std::ofstream(dir / "script.txt") << script;
  std::string cmd = std::string("cd '") + dir.string() + "' && LC_ALL=C.UTF-8 " + env + " SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" +
                    BRASSWICK_EXE + "' --headless --script script.txt --prefs prefs.json --log run.log " + args +
                    " > stdout.txt 2> stderr.txt";
  RunResult r;
  int raw = std::system(cmd.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.log = readFile(dir / "run.log");
  return r;
}

inline nlohmann::json readJson(const std::filesystem::path& p) {
  return nlohmann::json::parse(readFile(p), nullptr, false);
}

// ---- reading scene dumps ----

// The object at `path`, or null.
inline const nlohmann::json* objectAt(const nlohmann::json& dump, const std::string& path) {
  for (const auto& o : dump["objects"])
    if (o["path"] == path) return &o;
  return nullptr;
}

// Whether the object at `path` exists and is active.
inline bool activeAt(const nlohmann::json& dump, const std::string& path) {
  const nlohmann::json* o = objectAt(dump, path);
  return o && (*o)["active"] == true;
}

// The first component of `type` on an object, or null.
inline const nlohmann::json* component(const nlohmann::json& obj, const std::string& type) {
  for (const auto& c : obj["components"])
    if (c["type"] == type) return &c;
  return nullptr;
}

// The first component of `type` anywhere in the dump, with its object.
struct FoundComponent {
  const nlohmann::json* object = nullptr;
  const nlohmann::json* component = nullptr;
};
inline FoundComponent findComponent(const nlohmann::json& dump, const std::string& type) {
  for (const auto& o : dump["objects"])
    if (const nlohmann::json* c = component(o, type)) return {&o, c};
  return {};
}

// The fields of the first component of `type` in the dump; empty when none.
inline const nlohmann::json& fieldsOf(const nlohmann::json& dump, const std::string& type) {
  static const nlohmann::json kNone = nlohmann::json::object();
  FoundComponent f = findComponent(dump, type);
  return f.component ? (*f.component)["fields"] : kNone;
}

// The fields of the component of `type` on the object at `path`; empty when none.
inline const nlohmann::json& fieldsAt(const nlohmann::json& dump, const std::string& path, const std::string& type) {
  static const nlohmann::json kNone = nlohmann::json::object();
  const nlohmann::json* o = objectAt(dump, path);
  const nlohmann::json* c = o ? component(*o, type) : nullptr;
  return c ? (*c)["fields"] : kNone;
}

// Script lines that aim the player's view by its look angles (pitch down,
// yaw right, degrees) and wait the half second the camera takes to get there.
// The camera stands 1.6 m up; a catalogue spawn lands 3 m ahead.
inline std::string look(double pitch, double yaw) {
  return "set Player PlayerControllerRigidbody.rotation [" + std::to_string(pitch) + ", " + std::to_string(yaw) +
         ", 0]\nwait 30\n";
}

// The templates listed in a map's catalogue (its GUIManager's categories),
// in menu order, as the map builds them (its own file, or the skeleton it
// inherits): "$Template" or "$Template/Part".
inline void collectCatalogue(const nlohmann::json& object, std::vector<std::string>& names) {
  for (const nlohmann::json& c : object.value("components", nlohmann::json::array())) {
    if (c.value("type", "") != "GUIManager") continue;
    for (const nlohmann::json& category : c["fields"].value("category", nlohmann::json::array()))
      for (const nlohmann::json& sub : category.value("child_category", nlohmann::json::array()))
        for (const nlohmann::json& entry : sub.value("objects_test", nlohmann::json::array())) {
          std::string ref = entry.value("obj", "");
          if (ref.size() > 1 && ref[0] == '$') names.push_back(ref.substr(1, ref.find('/') - 1));
        }
  }
  for (const nlohmann::json& child : object.value("children", nlohmann::json::array())) collectCatalogue(child, names);
}

inline std::vector<std::string> catalogueOf(const std::string& map) {
  nlohmann::json scene = readJson(std::string(BRASSWICK_SOURCE_DIR) + "/assets/scenes/" + map + ".json");
  std::vector<std::string> names;
  for (const nlohmann::json& o : bw::test::sceneObjects(scene)) collectCatalogue(o, names);
  return names;
}

// The text of the Text on the object at `path`, or "<no text>".
inline std::string textAt(const nlohmann::json& dump, const std::string& path) {
  const nlohmann::json& f = fieldsAt(dump, path, "Text");
  return f.contains("text") ? f["text"].get<std::string>() : "<no text>";
}

// A script line that moves the mouse from where it is in `dump` onto the UI
// element at `path` (its `screen_point`); a comment line when it is not on screen.
inline std::string mouseMoveOnto(const nlohmann::json& dump, const std::string& path) {
  const nlohmann::json* o = objectAt(dump, path);
  if (!o || !o->contains("screen_point")) return "# " + path + " is not on screen\n";
  const double dx = (*o)["screen_point"][0].get<double>() - dump["mouse_position"][0].get<double>();
  const double dy = (*o)["screen_point"][1].get<double>() - dump["mouse_position"][1].get<double>();
  return "mouse move " + std::to_string(dx) + " " + std::to_string(dy) + "\n";
}

// ---- vectors read from dumps ----

struct V3 {
  double x = 0, y = 0, z = 0;
  double dot(const V3& o) const { return x * o.x + y * o.y + z * o.z; }
  double length() const { return std::sqrt(dot(*this)); }
};
inline V3 vec(const nlohmann::json& a) { return {a[0].get<double>(), a[1].get<double>(), a[2].get<double>()}; }
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
inline double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double len(V3 a) { return std::sqrt(dot(a, a)); }

}  // namespace bw::e2e
