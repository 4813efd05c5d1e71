#include "persistence/SaveAndLoad.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <map>
#include <optional>
#include <system_error>

#include "contraptions/Balloon.h"
#include "contraptions/Dynamite.h"
#include "contraptions/HoverBall.h"
#include "contraptions/NoCollide.h"
#include "contraptions/Parameter.h"
#include "contraptions/Thruster.h"
#include "objects/ObjectModel.h"
#include "objects/Ragdoll.h"
#include "objects/Surface.h"
#include "engine/app/Engine.h"
#include "mechanisms/Constraint.h"
#include "engine/log/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/ObjectPicture.h"
#include "engine/scene/Scene.h"
#include "persistence/SaveFiles.h"
#include "persistence/SaveFormat.h"

namespace bw {

BW_REFLECT(SaveAndLoad, Component, field("objsSave", &SaveAndLoad::objsSave),
           field("thumbnail", &SaveAndLoad::thumbnail), readonly("folder", &SaveAndLoad::folder),
           readonly("last_save_written", &SaveAndLoad::lastSaveWritten),
           readonly("last_save_failure", &SaveAndLoad::lastSaveFailure), op("LoadLevelOnStart", &SaveAndLoad::LoadLevelOnStart),
           op("Save", &SaveAndLoad::Save), op("Load", &SaveAndLoad::Load))

using save::attribute;
using save::attributes;
using save::AttributeReader;

namespace {

// The element name the writer gives a ragdoll's body part that was gone.
constexpr std::string_view kMissingPart = "Missing";

// A loaded setting outside the range the Settings page can set is held to
// that range: a file edited by hand must not send a block to the stars.
float heldToRange(pugi::xml_node node, const char* name, float value, float lo, float hi, const char* unit,
                  const char* group) {
  const float held = std::isnan(value) ? lo : std::clamp(value, lo, hi);
  if (held != value) {
    const pugi::xml_attribute a = node.attribute(name);
    Log::warning(std::string("load: ") + node.name() + " of \"" + group + "\": " + name + " \"" +
                 save::printable(a ? a.value() : "") + "\" is held to " + Parameter::labelText(held) + " " + unit +
                 " (the Settings page sets " + Parameter::labelText(lo) + " to " + Parameter::labelText(hi) + " " +
                 unit + ")");
  }
  return held;
}

// The document element's mark of a save that holds the map's own objects.
constexpr const char* kMapObjectsMark = "MapObjects";
// A pair of roots that do not collide with each other.
constexpr const char* kNoCollideElement = "NoCollide";
// A balloon tied to a root.
constexpr const char* kBalloonElement = "Balloon";
// The element of a constraint between two roots of the file.
constexpr const char* kConstraintElement = "Constraint";
// A ball's "Drag", its air resistance. Saves written before balls had one
// hold none: the ball keeps its template's, as a newly placed ball does.
// A value the Settings page cannot give is held to its range, with a line.
void readAirResistance(AttributeReader& in, HoverBall& ball) {
  pugi::xml_attribute a = in.find("Drag");
  if (!a) return;
  std::optional<float> value = save::parseFloat(a.value());
  if (!value || !std::isfinite(*value)) {
    Log::warning(std::string("SaveAndLoad: a hover ball's Drag \"") + a.value() + "\" does not read; it keeps " +
                 std::to_string(ball.air_resistance));
    return;
  }
  const float held = std::clamp(*value, 0.0f, HoverBall::kMaxAirResistance);
  if (held != *value)
    Log::warning("SaveAndLoad: a hover ball's Drag " + std::string(a.value()) + " is outside 0 to " +
                 std::to_string(HoverBall::kMaxAirResistance) + "; it takes " + std::to_string(held));
  ball.air_resistance = held;
}

// A part's paint ("Paint", "RRGGBB" or "RRGGBBAA" in hex) and a body's
// material ("Material", a name of the table), written only for what the
// paint and material tools changed. Saves written before them hold neither,
// and such an object keeps its template's look and surface.
std::string paintText(const Color& c) {
  auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  char buf[12];
  if (byte(c.a) == 255)
    std::snprintf(buf, sizeof buf, "%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
  else
    std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
  return buf;
}

std::optional<Color> paintOf(std::string_view text) {
  if (text.size() != 6 && text.size() != 8) return std::nullopt;
  int bytes[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < text.size(); i += 2) {
    int v = 0;
    for (size_t k = i; k < i + 2; ++k) {
      const char c = text[k];
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return std::nullopt;
      v = v * 16 + d;
    }
    bytes[i / 2] = v;
  }
  return Color::rgb8(bytes[0], bytes[1], bytes[2], bytes[3]);
}

void writeSurface(GameObject& obj, pugi::xml_node el) {
  const Surface* s = obj.getComponent<Surface>();
  if (!s) return;
  if (s->paint.a > 0) el.append_attribute("Paint").set_value(paintText(s->paint).c_str());
  if (!s->material.empty()) el.append_attribute("Material").set_value(s->material.c_str());
}

void readSurface(AttributeReader& in, GameObject& obj, const char* group) {
  if (pugi::xml_attribute a = in.find("Paint")) {
    if (std::optional<Color> c = paintOf(a.value()))
      Surface::Paint(obj, *c);
    else
      Log::warning(std::string("load: \"") + obj.name() + "\" of \"" + group + "\": Paint \"" +
                   save::printable(a.value()) + "\" is no colour (six or eight hex digits); it keeps its own");
  }
  if (pugi::xml_attribute a = in.find("Material")) {
    if (Surfaces::material(a.value()))
      Surface::SetMaterial(obj, a.value());
    else
      Log::warning(std::string("load: \"") + obj.name() + "\" of \"" + group + "\": no material \"" +
                   save::printable(a.value()) + "\"; it keeps its own surface");
  }
}

}  // namespace

void SaveAndLoad::awake() {
  // Nothing is built yet: every buildable root now is the map's own.
  for (std::string_view tag : {Tags::kWeldObject, Tags::kNotWeldObject, Tags::kRagdoll})
    for (GameObject* obj : scene().findObjectsWithTag(tag))
      if (!obj->transform().parent()) mapObjects_.emplace_back(obj);
  mapHasObjects_ = !mapObjects_.empty();
  folder_ = save::savesFolder();
#ifndef __ANDROID__
  // On Android the saves list makes the folder, before any map is entered.
  save::ensureFolder(folder_);
#endif
  LoadLevelOnStart();
}

void SaveAndLoad::LoadLevelOnStart() {
  Engine* engine = Engine::currentOrNull();
  if (!engine) return;
  // Load wants the extension and Save adds it, so the preference has to hold "Fort.xml" for a save
  // made under the name "Fort".
  const std::string level = engine->prefs().getString("Level", "");
  if (!level.empty()) Load(level);
}

// ---- saving -------------------------------------------------------------------

void SaveAndLoad::Save(std::string fileName) {
  last_save_failure_ = saveFile(fileName);
  last_save_written_ = last_save_failure_.empty();
}

std::string SaveAndLoad::saveFile(const std::string& fileName) {
  if (auto refused = save::refusedName(fileName)) {
    Log::warning("save \"" + save::printable(fileName) + "\" refused: " + *refused + "; nothing written");
    return *refused;
  }
  const std::string& map = scene().name();
  if (!save::isXmlName(map)) {
    Log::error("save: the map's name \"" + map + "\" cannot name a save's document element; nothing written");
    return "this map cannot be saved";
  }

  objsSave.clear();
  for (std::string_view tag : {Tags::kWeldObject, Tags::kNotWeldObject})
    for (GameObject* obj : scene().findObjectsWithTag(tag))
      if (!obj->transform().parent()) objsSave.emplace_back(obj);
  for (GameObject* obj : scene().findObjectsWithTag(Tags::kRagdoll)) objsSave.emplace_back(obj);

  pugi::xml_document doc;
  pugi::xml_node top = doc.append_child(map.c_str());
  if (mapHasObjects_) top.append_attribute(kMapObjectsMark) = 1;
  // Each written root by its place among the document's elements, in the
  // order written, for the constraints, no-collide pairs and balloons that
  // name them.
  std::vector<std::pair<GameObject*, int>> written;
  int elements = 0;
  for (const Ref<GameObject>& ref : objsSave) {
    GameObject* obj = ref.get();
    if (!obj) continue;
    if (!save::isXmlName(obj->name())) {
      Log::warning("save: \"" + obj->path() + "\" has no name a save can hold; not saved");
      continue;
    }
    const pugi::xml_node last = top.last_child();
    if (obj->compareTag(Tags::kRagdoll)) writeRagdoll(*obj, top);
    else writeRoot(*obj, top);
    const int now = static_cast<int>(std::distance(top.children().begin(), top.children().end()));
    if (now > elements && !obj->compareTag(Tags::kRagdoll)) written.emplace_back(obj, elements);
    elements = now;
  }
  writeNoCollidePairs(written, top);
  writeBalloons(written, top);
  objsSave.clear();
  writeConstraints(std::map<const GameObject*, int>(written.begin(), written.end()), top);

  if (folder_.empty()) {
    Log::error("save \"" + fileName + "\": no saves folder; nothing written");
    return "no saves folder";
  }
  save::ensureFolder(folder_);
  std::string error;
  const std::string file = fileName + save::kExtension;
  if (!save::writeFileDurably(folder_, file, save::documentText(doc), error)) {
    Log::error("save \"" + fileName + "\" not written (" + folder_ + file + "): " + error);
    // The system's reason, without the paths of the step that failed.
    const size_t cut = error.rfind(": ");
    return "the file could not be written" + (cut == std::string::npos ? "" : " (" + error.substr(cut + 2) + ")");
  }
  Log::info("saved " + folder_ + file);
  if (thumbnail) writePicture(fileName);
  return {};
}

// After the roots, one "NoCollide" element a pair whose two objects were
// both written: A and B the places of their roots among the root elements,
// from 0. Saves made before pairs existed hold none.
void SaveAndLoad::writeNoCollidePairs(const std::vector<std::pair<GameObject*, int>>& written,
                                      pugi::xml_node top) {
  auto placeOf = [&](GameObject* obj) {
    if (!obj) return -1;
    GameObject* root = obj->transform().root();
    for (const auto& [r, place] : written)
      if (r == root) return place;
    return -1;
  };
  for (const auto& [root, place] : written)
    for (NoCollide* pair : root->getComponentsInChildren<NoCollide>()) {
      if (pair->gameObject().isDestroying()) continue;
      const int a = placeOf(pair->gameObject().transform().parent());
      const int b = placeOf(pair->other.get());
      if (a < 0 || b < 0 || a == b) continue;
      pugi::xml_node el = top.append_child(kNoCollideElement);
      attribute("A", el, a);
      attribute("B", el, b);
    }
}

// After the pairs, one "Balloon" element a balloon tied to a written root:
// A the root's place among the root elements, P where the rope is tied (in
// the root's frame), B the balloon's position (world), its pull and rope.
void SaveAndLoad::writeBalloons(const std::vector<std::pair<GameObject*, int>>& written, pugi::xml_node top) {
  for (Balloon* balloon : scene().findObjectsOfType<Balloon>()) {
    GameObject* tied = balloon->tied_to.get();
    if (!tied || balloon->gameObject().isDestroying()) continue;
    GameObject* root = tied->transform().root();
    auto it = std::find_if(written.begin(), written.end(), [&](const auto& w) { return w.first == root; });
    if (it == written.end()) continue;
    const Vec3 world = tied->transform().transformPoint(balloon->tied_at);
    pugi::xml_node el = top.append_child(kBalloonElement);
    attribute("A", el, it->second);
    attributes('P', el, root->transform().inverseTransformPoint(world));
    attributes('B', el, balloon->transform().position());
    attribute("Force", el, balloon->force);
    attribute("Length", el, balloon->rope_length);
  }
}

void SaveAndLoad::writePicture(const std::string& fileName) {
  const std::string picture = fileName + save::kPictureExtension;
  Texture pixels(picture, 0, 0);
  // This text is logged when rendering fails, because the writer is then not called; if the writer
  // fails, it puts its own reason here.
  std::string error = "nothing to draw it with";
  if (renderScenePicture(scene(), save::kPictureWidth, save::kPictureHeight, pixels) &&
      save::writePictureDurably(folder_, picture, pixels, error))
    return;
  Log::warning("save \"" + fileName + "\": no thumbnail (" + error + ")");
  // An older picture would show a build that is gone.
  std::error_code ec;
  // The overload with an error code does not throw, so a save that never had a picture passes
  // quietly.
  std::filesystem::remove(folder_ + picture, ec);
}

void SaveAndLoad::writeRoot(GameObject& root, pugi::xml_node parent) {
  Rigidbody* body = root.getComponent<Rigidbody>();
  if (!body) {
    Log::warning("save: \"" + root.path() + "\" has no rigid body; not saved");
    return;
  }
  pugi::xml_node el = parent.append_child(root.name().c_str());
  const Vec3 p = root.transform().position();
  const Vec3 r = root.transform().eulerAngles();
  const Vec3 v = body->velocity();
  attributes('P', el, p);
  attributes('R', el, r);
  attributes('V', el, v);
  attribute("Mass", el, body->mass());
  attribute("Gravity", el, body->useGravity());
  attribute("Kinematic", el, body->isKinematic());
  if (Dynamite* dynamite = root.getComponent<Dynamite>()) {
    attribute("Button", el, dynamite->butNum);
    attribute("Time", el, dynamite->time);
  }
  writeSurface(root, el);
  writeMembers(root, el);
}

// Every active descendant with a member tag, depth first, a parent before
// its children; descendants with other tags (visual parts) are left out.
void SaveAndLoad::writeMembers(GameObject& obj, pugi::xml_node element) {
  for (GameObject* child : obj.transform().children()) {
    if (!child->activeInHierarchy() || child->isDestroying()) continue;
    if (isMemberTag(child->tag())) {
      if (!save::isXmlName(child->name())) {
        Log::warning("save: \"" + child->path() + "\" has no name a save can hold; not saved");
      } else {
        pugi::xml_node m = element.append_child(child->name().c_str());
        const Vec3 lp = child->transform().localPosition();
        const Vec3 lr = child->transform().localEulerAngles();
        attributes('P', m, lp);
        attributes('R', m, lr);
        if (child->compareTag(Tags::kThruster)) {
          if (Thruster* t = child->getComponent<Thruster>()) {
            attribute("Push_B", m, t->push_button);
            attribute("Pull_B", m, t->pull_button);
            attribute("Force", m, t->force);
          }
        } else if (child->compareTag(Tags::kHoverBall)) {
          if (HoverBall* h = child->getComponent<HoverBall>()) {
            attribute("Up_B", m, h->up_button);
            attribute("Down_B", m, h->down_button);
            attribute("Speed", m, h->speed);
            attribute("Height", m, h->height);
            attribute("Drag", m, h->air_resistance);
          }
        }
        writeSurface(*child, m);
      }
    }
    writeMembers(*child, element);
  }
}

// Writes one element for each entry of body_parts, in list order and in world space, whether or
// not the part still exists. The ragdoll's own pose is not stored, since the parts carry theirs.
void SaveAndLoad::writeRagdoll(GameObject& root, pugi::xml_node parent) {
  Ragdoll* ragdoll = root.getComponent<Ragdoll>();
  if (!ragdoll) {
    Log::warning("save: \"" + root.path() + "\" is tagged Ragdoll but has no Ragdoll; not saved");
    return;
  }
  pugi::xml_node el = parent.append_child(root.name().c_str());
  for (const Ref<Rigidbody>& ref : ragdoll->body_parts) {
    Rigidbody* part = ref.get();
    // Parts are matched by position when loading; a gone one keeps its place.
    GameObject* obj = part ? &part->gameObject() : nullptr;
    const char* name = obj && save::isXmlName(obj->name()) ? obj->name().c_str() : "Missing";
    pugi::xml_node b = el.append_child(name);
    const Vec3 p = obj ? obj->transform().position() : Vec3{};
    const Vec3 r = obj ? obj->transform().eulerAngles() : Vec3{};
    attributes('P', b, p);
    attributes('R', b, r);
    attribute("Kinematic", b, part ? part->isKinematic() : false);
  }
}

// ---- loading ------------------------------------------------------------------

void SaveAndLoad::Load(std::string fileName) {
  // Only files directly in the saves folder: "Level" comes from a file that
  // anyone can edit.
  if (fileName.find('/') != std::string::npos || fileName.find('\\') != std::string::npos ||
      fileName.find('\0') != std::string::npos || fileName == "." || fileName == "..") {
    Log::warning("load \"" + save::printable(fileName) + "\" refused: not a file name in the saves folder");
    return;
  }
  const std::string path = folder_ + fileName;
  std::error_code ec;
  // Without the test for an empty folder the bare file name would be looked up in the working
  // directory.
  if (folder_.empty() || !std::filesystem::is_regular_file(path, ec)) {
    Log::info("Файла нет");
    return;
  }
  pugi::xml_document doc;
  std::string error;
  if (!save::readSaveFile(path, doc, error)) {
    Log::error("load " + path + ": " + error + "; nothing loaded");
    return;
  }
  LoadDocument(doc, path);
}

void SaveAndLoad::LoadDocument(const pugi::xml_document& doc, const std::string& path) {
  pugi::xml_node top = doc.document_element();
  if (!top) {
    Log::error("load " + path + ": no document element; nothing loaded");
    return;
  }
  // What the load would build: the roots and their members (or parts).
  size_t elements = 0;
  for (pugi::xml_node node = top.first_child(); node; node = node.next_sibling()) {
    if (node.type() != pugi::node_element) continue;
    ++elements;
    for (pugi::xml_node member = node.first_child(); member; member = member.next_sibling())
      elements += member.type() == pugi::node_element;
  }
  if (elements > save::kMaxLoadedElements) {
    Log::error("load " + path + ": " + std::to_string(elements) + " objects and attachments, more than the " +
               std::to_string(save::kMaxLoadedElements) + " a load builds; nothing loaded");
    return;
  }
  // The save stands its own copies of the map's objects, where the player
  // left them (or none, where the player deleted them).
  if (top.attribute(kMapObjectsMark).as_bool()) {
    for (const Ref<GameObject>& ref : mapObjects_)
      if (GameObject* obj = ref.get(); obj && !obj->isDestroying()) scene().destroy(obj);
    mapObjects_.clear();
  }
  TemplateStore& store = Engine::current().templates();
  // The bodies join the broadphase together when the load is done.
  PhysicsWorld::InsertionHold hold(PhysicsWorld::of(scene()));
  // What each element built (null for a ragdoll, a constraint, a pair, a
  // balloon or a skip), for the elements after the roots that name them by
  // their places.
  std::vector<GameObject*> built;
  std::vector<pugi::xml_node> constraints, pairs;
  for (pugi::xml_node node = top.first_child(); node; node = node.next_sibling()) {
    if (node.type() != pugi::node_element) continue;
    built.push_back(nullptr);
    if (std::string_view(node.name()) == kConstraintElement) {
      constraints.push_back(node);
      continue;
    }
    if (std::string_view(node.name()) == kNoCollideElement || std::string_view(node.name()) == kBalloonElement) {
      pairs.push_back(node);
      continue;
    }
    const GameObject* prefab = store.find(node.name());
    if (!prefab) {
      Log::warning(std::string("load: no template \"") + node.name() + "\"; skipped");
      continue;
    }
    if (prefab->compareTag(Tags::kRagdoll)) {
      if (!rebuildRagdoll(node, *prefab)) return;
    } else if (isBuildableTag(prefab->tag())) {
      built.back() = rebuildGroup(node, *prefab);
    } else {
      // The player, the HUD, the map's services: a save never holds them,
      // and a second one would take over the view or the keys.
      Log::warning(std::string("load: \"") + node.name() + "\" is not an object a save holds (its template is tagged \"" +
                   prefab->tag() + "\"); skipped");
    }
  }
  for (pugi::xml_node node : constraints) rebuildConstraint(node, built);
  for (pugi::xml_node node : pairs) {
    if (std::string_view(node.name()) == kBalloonElement) rebuildBalloon(node, built);
    else rebuildNoCollide(node, built);
  }
}

void SaveAndLoad::rebuildBalloon(pugi::xml_node element, const std::vector<GameObject*>& built) {
  AttributeReader in(element);
  const pugi::xml_attribute a = in.find("A");
  const std::optional<int> place = a ? save::parseInt(a.value()) : std::nullopt;
  if (!place || *place < 0 || *place >= static_cast<int>(built.size()) || !built[*place]) {
    Log::warning(std::string("load: a balloon's A \"") + save::printable(a ? a.value() : "") +
                 "\" names no object the load built; the balloon is skipped");
    return;
  }
  GameObject& root = *built[*place];
  const Vec3 p = in.getVec3('P');
  const Vec3 b = in.getVec3('B');
  const float force = heldToRange(element, "Force", in.getFloat("Force"), Balloon::kMinForce, Balloon::kMaxForce,
                                  "N", root.name().c_str());
  const float length = heldToRange(element, "Length", in.getFloat("Length"), Balloon::kMinLength,
                                   Balloon::kMaxLength, "m", root.name().c_str());
  Balloon::tie(root, root.transform().transformPoint(p), force, length, b);
}

void SaveAndLoad::rebuildNoCollide(pugi::xml_node element, const std::vector<GameObject*>& built) {
  AttributeReader in(element);
  GameObject* sides[2] = {nullptr, nullptr};
  const char* names[2] = {"A", "B"};
  for (int i = 0; i < 2; ++i) {
    const pugi::xml_attribute a = in.find(names[i]);
    const std::optional<int> place = a ? save::parseInt(a.value()) : std::nullopt;
    if (!place || *place < 0 || *place >= static_cast<int>(built.size()) || !built[*place]) {
      Log::warning(std::string("load: a no-collide pair's ") + names[i] + " \"" +
                   save::printable(a ? a.value() : "") + "\" names no object the load built; the pair is skipped");
      return;
    }
    sides[i] = built[*place];
  }
  if (sides[0] == sides[1] || NoCollide::between(*sides[0], *sides[1])) return;
  if (!NoCollide::make(*sides[0], *sides[1]))
    Log::warning("load: a no-collide pair of \"" + sides[0]->name() + "\" and \"" + sides[1]->name() +
                 "\" has no two bodies to keep apart; skipped");
}

bool SaveAndLoad::rebuildRagdoll(pugi::xml_node element, const GameObject& prefab) {
  if (!prefab.getComponent<Ragdoll>()) {
    Log::warning(std::string("load: template \"") + element.name() + "\" has no Ragdoll; skipped");
    return true;
  }
  GameObject* clone = scene().instantiate(prefab, Vec3{}, Quat{});
  if (!clone) return true;
  clone->setName(element.name());
  Ragdoll* ragdoll = clone->getComponent<Ragdoll>();
  std::vector<Rigidbody*> parts;
  for (const Ref<Rigidbody>& ref : ragdoll->body_parts) parts.push_back(ref.get());
  for (Rigidbody* part : parts)
    if (part) part->setKinematic(true);

  // An entry the file has no place for ("Missing": the part was gone when
  // it was saved; or no element at all) keeps the template's pose relative
  // to the first part that has one: the whole ragdoll is first moved so that
  // this part stands where the file puts it. Left at the template's pose
  // about the world origin, such a part would land inside whatever stands
  // there, the player first.
  auto hasPlace = [&parts](pugi::xml_node node, size_t k) {
    return std::string_view(node.name()) != kMissingPart || (parts[k] && parts[k]->gameObject().name() == kMissingPart);
  };
  bool placed = false;
  size_t k = 0;
  for (pugi::xml_node node = element.first_child(); node && k < parts.size() && !placed; node = node.next_sibling()) {
    if (node.type() != pugi::node_element) continue;
    const size_t entry = k++;
    if (!parts[entry] || !hasPlace(node, entry)) continue;
    AttributeReader in(node);
    const Transform& was = parts[entry]->gameObject().transform();
    const Quat turn = Quat::euler(in.getVec3('R')) * was.rotation().inverse();
    clone->transform().setPositionAndRotation(in.getVec3('P') - turn * was.position(), turn);
    placed = true;
  }
  if (!placed) {
    Log::warning(std::string("load: ragdoll \"") + element.name() + "\" has no body part with a place in the file; skipped");
    scene().destroy(clone);
    return true;
  }

  std::vector<bool> kinematic(parts.size(), false);
  k = 0;
  for (pugi::xml_node node = element.first_child(); node; node = node.next_sibling()) {
    if (node.type() != pugi::node_element) continue;
    if (k >= parts.size()) {
      Log::error(std::string("load: ragdoll \"") + element.name() + "\" has more parts in the file than " +
                 std::to_string(parts.size()) + "; the load stops here");
      return false;
    }
    Rigidbody* part = parts[k];
    if (part && !hasPlace(node, k)) {
      ++k;
      continue;
    }
    AttributeReader in(node);
    const Vec3 p = in.getVec3('P');
    const Vec3 r = in.getVec3('R');
    const bool frozen = in.getBool("Kinematic");
    kinematic[k] = frozen;
    ++k;
    if (!part) continue;
    // A part frozen by the gravity gun had been left a root object.
    if (frozen) part->gameObject().transform().setParent(nullptr, true);
    part->gameObject().transform().setPositionAndRotation(p, Quat::euler(r));
  }
  for (size_t i = 0; i < parts.size(); ++i)
    if (parts[i]) parts[i]->setKinematic(kinematic[i]);
  return true;
}

GameObject* SaveAndLoad::rebuildGroup(pugi::xml_node element, const GameObject& prefab) {
  if (!prefab.getComponent<Rigidbody>()) {
    Log::warning(std::string("load: template \"") + element.name() + "\" has no rigid body; skipped");
    return nullptr;
  }
  // In the order they are written.
  AttributeReader in(element);
  const Vec3 p = in.getVec3('P');
  const Vec3 r = in.getVec3('R');
  const Vec3 v = in.getVec3('V');
  const float mass = in.getFloat("Mass");
  const bool gravity = in.getBool("Gravity");
  const bool kinematic = in.getBool("Kinematic");
  // Cloned straight at its pose, at rest, then given its flags: no jump of
  // the body afterwards, so it is never made kinematic for one, as other
  // engines need. (Every switch of the flag settles the whole physics world
  // at once, which made loading a large build quadratic.)
  GameObject* group = scene().instantiate(prefab, p, Quat::euler(r));
  if (!group) return nullptr;
  Rigidbody* body = group->getComponent<Rigidbody>();
  body->setKinematic(kinematic);
  body->setUseGravity(gravity);
  body->setMass(mass);
  body->setVelocity(v);
  group->setName(element.name());
  if (Dynamite* dynamite = group->getComponent<Dynamite>()) {
    dynamite->butNum = in.getInt("Button");
    dynamite->time = in.getFloat("Time");
  }
  readSurface(in, *group, element.name());

  TemplateStore& store = Engine::current().templates();
  for (pugi::xml_node node = element.first_child(); node; node = node.next_sibling()) {
    if (node.type() != pugi::node_element) continue;
    AttributeReader memberIn(node);
    const Vec3 lp = memberIn.getVec3('P');
    const Vec3 lr = memberIn.getVec3('R');
    const GameObject* memberPrefab = store.find(node.name());
    if (!memberPrefab) {
      Log::warning(std::string("load: no template \"") + node.name() + "\" for a member of \"" + element.name() +
                   "\"; skipped");
      continue;
    }
    if (!isMemberTag(memberPrefab->tag())) {
      Log::warning(std::string("load: \"") + node.name() + "\" is not a member a group holds (its template is tagged \"" +
                   memberPrefab->tag() + "\"); a member of \"" + element.name() + "\" skipped");
      continue;
    }
    GameObject* member = scene().instantiate(*memberPrefab, Vec3{}, Quat{});
    if (!member) continue;
    if (Rigidbody* own = member->getComponent<Rigidbody>(); own && !member->compareTag(Tags::kHoverBall)) {
      // Members and thrusters are parts of the group's body. Disabled at
      // once (out of the physics world first, so that the kinematic switch
      // settles nothing) so that their colliders join the group's body
      // before the removal takes effect at the end of the frame.
      own->setEnabled(false);
      own->setKinematic(true);
      scene().destroy(own);
    }
    if (Thruster* t = member->getComponent<Thruster>()) {
      t->push_button = memberIn.getInt("Push_B");
      t->pull_button = memberIn.getInt("Pull_B");
      t->force = heldToRange(node, "Force", memberIn.getFloat("Force"), ThrusterSettings::kMinForce,
                             ThrusterSettings::kMaxForce, "N", element.name());
    }
    if (HoverBall* h = member->getComponent<HoverBall>()) {
      h->up_button = memberIn.getInt("Up_B");
      h->down_button = memberIn.getInt("Down_B");
      h->speed = heldToRange(node, "Speed", memberIn.getFloat("Speed"), HoverSettings::kMinSpeed,
                             HoverSettings::kMaxSpeed, "m/s", element.name());
      h->height = memberIn.getFloat("Height");
      readAirResistance(memberIn, *h);
    }
    member->transform().setParent(group, true);
    member->transform().setLocalPosition(lp);
    member->transform().setLocalRotation(Quat::euler(lr));
    member->setName(node.name());
    readSurface(memberIn, *member, element.name());
  }
  return group;
}

// After the roots: one element a constraint between two roots written (or
// a root and the world), its ends named by their places among the
// document's elements. Files written before constraints have none, and a
// game without them skips them as elements without a template.
void SaveAndLoad::writeConstraints(const std::map<const GameObject*, int>& written, pugi::xml_node top) {
  for (Constraint* c : scene().findObjectsOfType<Constraint>()) {
    if (c->gameObject().isDestroying()) continue;
    GameObject* own = c->gameObject().transform().parent();
    const auto ownAt = own ? written.find(own) : written.end();
    GameObject* other = c->to_world ? nullptr : c->connected.get();
    const auto otherAt = other ? written.find(other) : written.end();
    if (ownAt == written.end() || (!c->to_world && otherAt == written.end())) {
      Log::warning("save: \"" + c->gameObject().path() + "\" ties an object the save does not hold; not saved");
      continue;
    }
    pugi::xml_node el = top.append_child(kConstraintElement);
    const ConstraintSettings& k = c->settings;
    attribute("Kind", el, static_cast<int>(c->kind));
    attribute("A", el, ownAt->second);
    attribute("B", el, c->to_world ? -1 : otherAt->second);
    attributes('A', el, c->own_point);
    attributes('B', el, c->connected_point);
    attributes('N', el, c->own_axis);
    attribute("Len", el, c->current_length);
    attribute("Length", el, k.length);
    attribute("Width", el, k.width);
    attribute("Torque", el, k.torque);
    attribute("Force", el, k.force);
    attribute("Speed", el, k.speed);
    attribute("Fwd_B", el, k.forward_button);
    attribute("Back_B", el, k.back_button);
    attribute("Min", el, k.min_limit);
    attribute("Max", el, k.max_limit);
    attribute("Cone", el, k.cone);
    attribute("Twist", el, k.twist);
    attribute("Stiffness", el, k.stiffness);
    attribute("Damping", el, k.damping);
    attribute("Break", el, k.break_force);
  }
}

void SaveAndLoad::rebuildConstraint(pugi::xml_node element, const std::vector<GameObject*>& built) {
  AttributeReader in(element);
  const int kind = in.getInt("Kind");
  const int a = in.getInt("A");
  const int b = in.getInt("B");
  auto end = [&built](int index) -> GameObject* {
    return index >= 0 && static_cast<size_t>(index) < built.size() ? built[static_cast<size_t>(index)] : nullptr;
  };
  if (!EnumRange<ConstraintKind>::valid(kind)) {
    Log::warning("load: a constraint of kind " + std::to_string(kind) + ", which the game has not; skipped");
    return;
  }
  GameObject* own = end(a);
  GameObject* other = b < 0 ? nullptr : end(b);
  if (!own || (b >= 0 && !other)) {
    Log::warning("load: a constraint names an object the load did not build (" + std::to_string(a) + ", " +
                 std::to_string(b) + "); skipped");
    return;
  }
  const Vec3 ownPoint = in.getVec3('A');
  const Vec3 connectedPoint = in.getVec3('B');
  const Vec3 axis = in.getVec3('N');
  const float length = in.getFloat("Len");
  ConstraintSettings k;
  k.length = in.getFloat("Length");
  k.width = in.getFloat("Width");
  k.torque = in.getFloat("Torque");
  k.force = in.getFloat("Force");
  k.speed = in.getFloat("Speed");
  k.forward_button = in.getInt("Fwd_B");
  k.back_button = in.getInt("Back_B");
  k.min_limit = in.getFloat("Min");
  k.max_limit = in.getFloat("Max");
  k.cone = in.getFloat("Cone");
  k.twist = in.getFloat("Twist");
  k.stiffness = in.getFloat("Stiffness");
  k.damping = in.getFloat("Damping");
  k.break_force = in.getFloat("Break");
  Constraint::restore(static_cast<ConstraintKind>(kind), *own, other, ownPoint, connectedPoint, axis, length, k);
}

}  // namespace bw
