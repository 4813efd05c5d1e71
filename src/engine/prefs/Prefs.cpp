#include "engine/prefs/Prefs.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

#include "engine/log/Log.h"

namespace bw {

using json = nlohmann::json;

Prefs::Prefs(std::string path) : path_(std::move(path)) { load(); }

std::string Prefs::defaultPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.config";
  } else {
    base = ".";
  }
  return base + "/brasswick/prefs.json";
}

void Prefs::load() {
  values_.clear();
  if (path_.empty()) return;
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    Log::info("preferences file " + path_ + " not found; starting empty");
    return;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  json doc = json::parse(ss.str(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    Log::warning("preferences file " + path_ + " is broken; reading it as empty");
    return;
  }
  for (auto& [key, value] : doc.items()) {
    if (value.is_string())
      values_[key] = value.get<std::string>();
    else if (value.is_number_integer())
      values_[key] = value.get<int>();
    else
      Log::warning("preference \"" + key + "\" has an unsupported value; ignored");
  }
}

std::string Prefs::getString(const std::string& key, const std::string& fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return fallback;
}

int Prefs::getInt(const std::string& key, int fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto* i = std::get_if<int>(&it->second)) return *i;
  return fallback;
}

bool Prefs::hasKey(const std::string& key) const { return values_.count(key) > 0; }

void Prefs::setString(const std::string& key, const std::string& value) {
  values_[key] = value;
  save();
}

void Prefs::setInt(const std::string& key, int value) {
  values_[key] = value;
  save();
}

void Prefs::deleteKey(const std::string& key) {
  if (values_.erase(key)) save();
}

bool Prefs::save() {
  if (path_.empty()) return true;
  namespace fs = std::filesystem;
  json doc = json::object();
  for (auto& [key, value] : values_) std::visit([&](const auto& v) { doc[key] = v; }, value);
  std::error_code ec;
  fs::path target(path_);
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  // Write a temporary file beside the target, then rename over it.
  std::string tmp = path_ + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) {
      Log::error("preferences not saved: cannot write " + tmp);
      return false;
    }
    out << doc.dump(2) << '\n';
    out.flush();
    if (!out) {
      Log::error("preferences not saved: write to " + tmp + " failed");
      fs::remove(tmp, ec);
      return false;
    }
  }
  fs::rename(tmp, target, ec);
  if (ec) {
    Log::error("preferences not saved: " + ec.message());
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

}  // namespace bw
