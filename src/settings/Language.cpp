/*
 * Chooses the caption language and looks captions up in it. The choice comes from the setting
 * while an engine runs, else from the locale, and a change raises a counter that tells captions
 * they are out of date. A lookup tries the whole text, then each line, then each hint, in one of
 * two maps filled from the same file.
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
#include "settings/GameSettings.h"

namespace bw {

namespace {

int gVersion = 0;

struct Tables {
  std::string folder;
  std::map<std::string, std::string, std::less<>> toChinese, toEnglish;
};

const Tables& tables() {
  static Tables t;
  const EngineContext* e = EngineContext::current();
  const std::string folder = (e && !e->assetDir.empty() ? e->assetDir : defaultAssetDir()) + "/lang";
  // The folder is recorded even when loading fails, so a missing file is warned about once and not
  // at every lookup; only another folder causes a new load.
  if (t.folder == folder) return t;
  t = Tables{folder, {}, {}};
  const std::string path = folder + "/zh.json";
  std::ifstream in(path, std::ios::binary);
  // With exceptions turned off, a missing or malformed file yields a discarded value, which the
  // object test below catches.
  const nlohmann::json table = nlohmann::json::parse(in, nullptr, false);
  if (!table.is_object()) {
    Log::warning("language table " + path + " is missing or not a JSON object; captions stay in English");
    return t;
  }
  for (const auto& [english, chinese] : table.items()) {
    if (!chinese.is_string()) continue;
    t.toChinese[english] = chinese.get<std::string>();
    // emplace keeps the first entry, so when two English texts share one Chinese text, the one
    // earlier in key order is the way back.
    t.toEnglish.emplace(chinese.get<std::string>(), english);
  }
  return t;
}

std::string_view envOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

Language languageFromLocale(std::string_view lcAll, std::string_view lcMessages, std::string_view lang) {
  // An empty variable counts as unset, but the first filled one settles it: LC_ALL=C with
  // LANG=zh_CN.UTF-8 gives English.
  for (std::string_view locale : {lcAll, lcMessages, lang})
    if (!locale.empty()) return locale.substr(0, 2) == "zh" ? Language::Chinese : Language::English;
  return Language::English;
}

Language localeLanguage() {
  return languageFromLocale(envOrEmpty("LC_ALL"), envOrEmpty("LC_MESSAGES"), envOrEmpty("LANG"));
}

Language currentLanguage() {
  if (Engine* engine = Engine::currentOrNull()) return static_cast<Language>(settings::language.read(engine->prefs()));
  return localeLanguage();
}

void setLanguage(Language language) {
  // With an engine, the setting's apply raises the version; without one nothing is stored, so it
  // is raised here.
  if (Engine* engine = Engine::currentOrNull())
    settings::language.store(engine->prefs(), static_cast<int>(language));
  else
    noteLanguageChanged();
}

void noteLanguageChanged() { ++gVersion; }

int languageVersion() { return gVersion; }

namespace {

// `text` split at every `separator`, each piece passed through `piece`, and
// joined again; whether any piece changed.
template <class Piece>
bool eachPiece(const std::string& text, std::string_view separator, std::string& out, Piece piece) {
  bool changed = false;
  out.clear();
  size_t from = 0;
  while (true) {
    const size_t at = text.find(separator, from);
    const std::string part = text.substr(from, at == std::string::npos ? std::string::npos : at - from);
    std::string translated;
    // The call stands left of the or so that it runs for every part; the other way round, parts
    // after the first hit would come out empty.
    changed = piece(part, translated) || changed;
    out += translated;
    if (at == std::string::npos) break;
    out += separator;
    from = at + separator.size();
  }
  return changed;
}

}  // namespace

std::string translate(const std::string& text, Language language) {
  const Tables& t = tables();
  const auto& table = language == Language::Chinese ? t.toChinese : t.toEnglish;
  auto whole = [&](const std::string& s, std::string& out) {
    const auto it = table.find(s);
    out = it != table.end() ? it->second : s;
    return it != table.end();
  };
  std::string out;
  if (whole(text, out)) return out;
  // Key hints are lines of hints three spaces apart, put together by code
  // (a body's own keys, "Tab next body" added): each line, else each hint
  // of a line, is looked up on its own.
  auto line = [&](const std::string& l, std::string& lineOut) {
    if (whole(l, lineOut)) return true;
    // With an entry for A alone, "A   B" becomes A's translation, the three spaces and B
    // unchanged, and counts as changed.
    return eachPiece(l, "   ", lineOut, whole);
  };
  if (text.find('\n') == std::string::npos && text.find("   ") == std::string::npos) return text;
  return eachPiece(text, "\n", out, line) ? out : text;
}

}  // namespace bw
