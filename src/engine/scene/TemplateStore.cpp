/*
 * Turns JSON files into template objects and base scenes that are looked up by name. loadFolder()
 * feeds files to loadJson(), which either keeps a base scene's object list as data or builds
 * templates into holder_. The holder scene keeps the objects while byName_ has plain pointers to
 * them, so the two must be emptied together, as clear() does.
 */
#include "engine/scene/TemplateStore.h"

#include <algorithm>
#include <filesystem>

#include "engine/log/Log.h"
#include "engine/scene/SceneFile.h"

namespace bw {

TemplateStore::TemplateStore() : holder_("Templates", -1) { holder_.setHoldsTemplates(true); }

TemplateStore::~TemplateStore() = default;

int TemplateStore::loadFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    Log::warning("template folder " + folder + " not found");
    return 0;
  }
  std::vector<fs::path> files;
  for (auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  // Directory order is unspecified; sorting loads a.json before b.json, so b.json can rely on the
  // templates of a.json.
  std::sort(files.begin(), files.end());
  size_t before = byName_.size();
  for (auto& f : files) {
    std::string err;
    json doc = readJsonFile(f.string(), &err);
    if (doc.is_null()) {
      Log::error("template file skipped: " + err);
      continue;
    }
    loadJson(doc, f.filename().string());
  }
  // Counts new names: with 10 known, three templates of which one redefines a known name give 12 -
  // 10 = 2. Base scenes are not in this count.
  return static_cast<int>(byName_.size() - before);
}

bool TemplateStore::loadJson(const json& doc, const std::string& where) {
  // Tested first, so a document with "base_scene" is not searched for templates.
  if (doc.is_object() && doc.contains("base_scene")) return loadBaseScene(doc, where);
  std::vector<const json*> entries;
  if (doc.is_object() && doc.contains("templates") && doc["templates"].is_array()) {
    for (const json& t : doc["templates"]) entries.push_back(&t);
  } else if (doc.is_object()) {
    entries.push_back(&doc);
  } else {
    Log::error(where + ": a template file must be a JSON object");
    return false;
  }
  bool ok = true;
  for (const json* e : entries) {
    // An entry that builds is registered before the next one is built, so later entries can find
    // it. A failed one makes the result false, but the rest are still built.
    GameObject* root = buildTemplate(holder_, *e, *this, where);
    if (!root) {
      ok = false;
      continue;
    }
    if (byName_.count(root->name())) Log::warning(where + ": template \"" + root->name() + "\" defined again; the new one wins");
    byName_[root->name()] = root;
  }
  return ok;
}

bool TemplateStore::loadBaseScene(const json& doc, const std::string& where) {
  // The caller has checked that the key exists, which operator[] on const JSON requires.
  const json& name = doc["base_scene"];
  auto objects = doc.find("objects");
  if (!name.is_string() || name.get<std::string>().empty() || objects == doc.end() || !objects->is_array()) {
    Log::error(where + ": a base scene needs a \"base_scene\" name and an \"objects\" list");
    return false;
  }
  const std::string key = name.get<std::string>();
  if (baseScenes_.count(key)) Log::warning(where + ": base scene \"" + key + "\" defined again; the new one wins");
  // Copies the list, so the base scene outlives `doc`.
  baseScenes_[key] = BaseScene{key, where, *objects};
  return true;
}

const TemplateStore::BaseScene* TemplateStore::findBaseScene(std::string_view name) const {
  auto it = baseScenes_.find(name);
  return it == baseScenes_.end() ? nullptr : &it->second;
}

GameObject* TemplateStore::find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

std::vector<std::string> TemplateStore::names() const {
  std::vector<std::string> out;
  for (auto& [n, o] : byName_) out.push_back(n);
  std::sort(out.begin(), out.end());
  return out;
}

void TemplateStore::clear() {
  // The pointers go before the objects they point to; results of find() and findBaseScene() must
  // not be used after this.
  byName_.clear();
  baseScenes_.clear();
  holder_.destroyAll();
}

}  // namespace bw
