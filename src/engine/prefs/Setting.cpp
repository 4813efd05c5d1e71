#include "engine/prefs/Setting.h"

#include <algorithm>
#include <limits>

#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"

namespace bw {

int Setting::clamp(int value) const { return std::clamp(value, min, max); }

std::optional<int> Setting::stored(const Prefs& prefs) const {
  if (!prefs.hasKey(key)) return std::nullopt;
  if (kind == Kind::Number) {
    // A key that holds no int (a string written by hand) counts as absent.
    const int low = prefs.getInt(key, std::numeric_limits<int>::min());
    if (low != std::numeric_limits<int>::min()) return low;
    const int high = prefs.getInt(key, std::numeric_limits<int>::max());
    if (high != std::numeric_limits<int>::max()) return high;
    return std::nullopt;
  }
  const std::string code = prefs.getString(key);
  const auto it = std::find(codes.begin(), codes.end(), code);
  if (it == codes.end()) return std::nullopt;
  return static_cast<int>(it - codes.begin());
}

std::string Setting::codeOf(int value) const {
  const int i = std::clamp(value, 0, static_cast<int>(codes.size()) - 1);
  return codes.empty() ? std::string() : codes[static_cast<size_t>(i)];
}

int Setting::store(Prefs& prefs, int value) const {
  const int kept = clamp(value);
  if (apply) apply(kept);
  // Written even when unchanged, as every set of the preferences is: the
  // file then drops what it could not read.
  if (kind == Kind::Number)
    prefs.setInt(key, kept);
  else
    prefs.setString(key, codeOf(kept));
  return kept;
}

std::deque<Setting>& SettingRegistry::list() {
  static std::deque<Setting> settings;  // a deque: a registered setting never moves
  return settings;
}

const std::deque<Setting>& SettingRegistry::all() { return list(); }

const Setting& SettingRegistry::add(Setting setting) {
  if (const Setting* known = find(setting.key)) {
    Log::warning(std::string("settings: \"") + setting.key + "\" is declared twice; the first declaration stays");
    return *known;
  }
  if (setting.kind == Setting::Kind::Choice) {
    setting.min = 0;
    setting.max = std::max(0, static_cast<int>(setting.codes.size()) - 1);
  }
  list().push_back(std::move(setting));
  return list().back();
}

const Setting* SettingRegistry::find(std::string_view key) {
  for (const Setting& s : list())
    if (key == s.key) return &s;
  return nullptr;
}

}  // namespace bw
