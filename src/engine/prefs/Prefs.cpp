#include "engine/prefs/Prefs.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>
#include <utility>
#include <vector>

#include "engine/log/Log.h"

namespace bw {

using json = nlohmann::json;

namespace {

// Values kept for writing back are nested at most this deep: the writer
// recurses once a level, and a value tens of thousands of levels deep ran it
// out of stack at every start. No value the game writes has a second level.
constexpr int kMaxKeptDepth = 64;

// Whether `value` is nested deeper than `limit` levels, found without
// recursion (the file may be nested far deeper than the stack allows).
bool deeperThan(const json& value, int limit) {
  std::vector<std::pair<const json*, int>> open{{&value, 1}};
  while (!open.empty()) {
    auto [v, depth] = open.back();
    open.pop_back();
    if (depth > limit) return true;
    if (v->is_structured())
      for (const json& child : *v) open.emplace_back(&child, depth + 1);
  }
  return false;
}

}  // namespace

Prefs::Prefs(std::string path) : path_(std::move(path)) { load(); }

std::string Prefs::defaultPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  // A variable that is set but empty counts as unset; otherwise the path would start at the root
  // folder.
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
  unreadable_.clear();
  if (path_.empty()) return;
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    Log::info("preferences file " + path_ + " not found; starting empty");
    return;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  json doc = json::parse(ss.str(), nullptr, false);
  // The next save replaces the file: keep what was there for the player.
  auto keepCopy = [this]() -> std::string {
    std::error_code ec;
    std::filesystem::copy_file(path_, path_ + ".broken", std::filesystem::copy_options::overwrite_existing, ec);
    return ec ? " (no copy could be kept: " + ec.message() + ")" : ", a copy is kept in " + path_ + ".broken";
  };
  if (doc.is_discarded() || !doc.is_object()) {
    Log::warning("preferences file " + path_ + " is broken; reading it as empty" + keepCopy());
    return;
  }
  bool copied = false;
  for (auto& [key, value] : doc.items()) {
    if (deeperThan(value, kMaxKeptDepth)) {
      // Dropped, so the next save writes the file without it.
      Log::warning("preference \"" + key + "\" is nested deeper than " + std::to_string(kMaxKeptDepth) +
                   " levels; not kept" + (copied ? "" : keepCopy()));
      copied = true;
      continue;
    }
    if (value.is_string()) {
      values_[key] = value.get<std::string>();
    } else if (value.is_number_integer() && value.get<long long>() >= std::numeric_limits<int>::min() &&
               value.get<long long>() <= std::numeric_limits<int>::max() &&
               !(value.is_number_unsigned() && value.get<unsigned long long>() > std::numeric_limits<int>::max())) {
      values_[key] = value.get<int>();
    } else {
      // Kept as it was, so that saving writes it back unchanged; it reads as absent.
      unreadable_[key] = value.dump();
      Log::warning("preference \"" + key + "\" is not a string or a 32-bit integer; kept but not used");
    }
  }
}

std::string Prefs::getString(const std::string& key, const std::string& fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  // A value of the other type is not converted: a stored int 5 read as a string gives the
  // fallback, although hasKey says true.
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
  unreadable_.erase(key);
  values_[key] = value;
  save();
}

void Prefs::setInt(const std::string& key, int value) {
  unreadable_.erase(key);
  values_[key] = value;
  save();
}

void Prefs::deleteKey(const std::string& key) {
  // The sum makes both erase calls run; a logical "or" would skip the second one after a hit in
  // the first.
  const bool had = values_.erase(key) + unreadable_.erase(key) > 0;
  if (had) save();
}

bool Prefs::save() {
  if (path_.empty()) return true;
  namespace fs = std::filesystem;
  json doc = json::object();
  // The text came from dump in load, so it parses again without error.
  for (auto& [key, raw] : unreadable_) doc[key] = json::parse(raw);
  // Not a structured binding: clang before 16 cannot capture one in a lambda.
  for (auto& entry : values_) std::visit([&](const auto& v) { doc[entry.first] = v; }, entry.second);
  std::error_code ec;
  fs::path target(path_);
  // An error here is not tested, because opening the temporary file then fails and reports the
  // problem.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  // Write a temporary file beside the target, then rename over it.
  std::string tmp = path_ + ".tmp" + std::to_string(::getpid());
  bool replaced = false;
  {
    // The process id in the name keeps two running games from writing the same temporary file. The
    // block closes the stream before the rename.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) {
      Log::error("preferences not saved: cannot write " + tmp);
      return false;
    }
    // dump builds its whole string before anything is written, so when it throws, the file holds
    // nothing of the first attempt.
    try {
      out << doc.dump(2) << '\n';
    } catch (const json::type_error&) {
      // A value that is not UTF-8 text: keep every other value, replace the bad bytes.
      out << doc.dump(2, ' ', false, json::error_handler_t::replace) << '\n';
      replaced = true;
    }
    out.flush();
    if (!out) {
      Log::error("preferences not saved: write to " + tmp + " failed");
      fs::remove(tmp, ec);
      return false;
    }
  }
  // The old file stays complete until this point, and a rename within one folder replaces it in a
  // single step.
  fs::rename(tmp, target, ec);
  if (ec) {
    Log::error("preferences not saved: " + ec.message());
    fs::remove(tmp, ec);
    return false;
  }
  // The file has been replaced by now; false tells the caller that its text differs from the
  // values in memory.
  if (replaced) {
    Log::error("preferences saved with text that is not UTF-8; invalid bytes were replaced");
    return false;
  }
  return true;
}

}  // namespace bw
