/*
 * Picks the caption language from the preference or else the locale, and looks captions up in two
 * maps built from one JSON file. The maps are loaded at the first translation and kept; a version
 * counter tells caption holders when to look again.
 */
#include "settings/Language.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/app/Engine.h"
#include "engine/core/AssetDir.h"
#include "engine/core/EngineContext.h"
#include "engine/log/Log.h"

namespace bw {

namespace {

int gVersion = 0;

struct Tables {
  std::string folder;
  std::map<std::string, std::string, std::less<>> toChinese, toEnglish;
};

// Reloads when the asset folder differs from the cached one. The folder is recorded before
// parsing, so a failed load leaves empty maps and warns once, not at each lookup.
const Tables& tables() {
  static Tables t;
  const EngineContext* e = EngineContext::current();
  const std::string folder = (e && !e->assetDir.empty() ? e->assetDir : defaultAssetDir()) + "/lang";
  if (t.folder == folder) return t;
  t = Tables{folder, {}, {}};
  const std::string path = folder + "/zh.json";
  std::ifstream in(path, std::ios::binary);
  // With exceptions off, a missing or malformed file yields a discarded value, which fails the
  // object test below.
  const nlohmann::json table = nlohmann::json::parse(in, nullptr, false);
  if (!table.is_object()) {
    Log::warning("language table " + path + " is missing or not a JSON object; captions stay in English");
    return t;
  }
  for (const auto& [english, chinese] : table.items()) {
    if (!chinese.is_string()) continue;
    t.toChinese[english] = chinese.get<std::string>();
    // emplace keeps the first entry: if two English texts share one Chinese text, the one earlier
    // in key order is used on the way back.
    t.toEnglish.emplace(chinese.get<std::string>(), english);
  }
  return t;
}

std::string_view envOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

// The first non-empty value decides even when it is not Chinese: LC_ALL "C" with LANG
// "zh_CN.UTF-8" gives English.
Language languageFromLocale(std::string_view lcAll, std::string_view lcMessages, std::string_view lang) {
  for (std::string_view locale : {lcAll, lcMessages, lang})
    if (!locale.empty()) return locale.substr(0, 2) == "zh" ? Language::Chinese : Language::English;
  return Language::English;
}

Language currentLanguage() {
  if (Engine* engine = Engine::currentOrNull()) {
    const std::string chosen = engine->prefs().getString(kLanguagePref);
    if (chosen == "zh") return Language::Chinese;
    if (chosen == "en") return Language::English;
  }
  return languageFromLocale(envOrEmpty("LC_ALL"), envOrEmpty("LC_MESSAGES"), envOrEmpty("LANG"));
}

void setLanguage(Language language) {
  if (Engine* engine = Engine::currentOrNull())
    engine->prefs().setString(kLanguagePref, language == Language::Chinese ? "zh" : "en");
  // Raised after the preference is stored, so a caption refreshed on the new number reads the new
  // language.
  ++gVersion;
}

int languageVersion() { return gVersion; }

std::string translate(const std::string& text, Language language) {
  const Tables& t = tables();
  const auto& table = language == Language::Chinese ? t.toChinese : t.toEnglish;
  const auto it = table.find(text);
  return it != table.end() ? it->second : text;
}

}  // namespace bw
