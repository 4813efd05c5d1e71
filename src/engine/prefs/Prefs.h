#pragma once
// The preferences store: string and int values by key in a JSON file,
// written atomically. A missing or broken file reads as empty and is logged;
// a broken file is copied to "<file>.broken" before anything overwrites it.
// Values of other kinds (floats, 64-bit integers, ...) are not readable but
// are written back unchanged until a key of that name is set; one nested
// deeper than 64 levels is dropped, with the file copied to "<file>.broken".
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace bw {

class Prefs {
 public:
  Prefs() = default;
  // Reads `path` (empty: kept in memory only).
  explicit Prefs(std::string path);
  // The default file in the user's configuration folder.
  static std::string defaultPath();

  std::string getString(const std::string& key, const std::string& fallback = "") const;
  int getInt(const std::string& key, int fallback = 0) const;
  bool hasKey(const std::string& key) const;
  void setString(const std::string& key, const std::string& value);
  void setInt(const std::string& key, int value);
  void deleteKey(const std::string& key);
  // Writes now; every set also writes. False (logged) if writing failed.
  bool save();

 private:
  void load();
  std::string path_;
  std::map<std::string, std::variant<std::string, int>> values_;
  std::map<std::string, std::string> unreadable_;  // key -> its JSON text
};

}  // namespace bw
