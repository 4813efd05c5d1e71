#pragma once
// A setting the player changes, declared once where it belongs: its
// preferences key, its kind, its default and range, the caption of its row
// on the settings panels (English; the captions' table translates it) and
// how a new value takes effect. Every declaration joins one registry, which
// the preferences, both settings panels and the code that uses a setting
// read; a panel makes a row for a setting that its data does not lay out.
//
//   const Setting& bob = SettingRegistry::add({.key = "HeadBob", .defaultValue = 20,
//                                              .min = 0, .max = 50, .label = "Head bob", ...});
//
// A number is kept as an int under its key. A choice is kept as the code of
// the entry picked ("en", "zh"); its value is the entry's index.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bw {

class Prefs;

struct Setting {
  enum class Kind { Number, Choice };

  const char* key = "";
  Kind kind = Kind::Number;
  int defaultValue = 0;
  int min = 0;  // the range a stored value is held to, both ends included
  int max = 0;
  const char* label = "";   // the caption of its panel row; empty: on no panel
  const char* suffix = "";  // shown after the number on its row (" %")
  std::vector<std::string> codes{};  // a choice's stored codes, by value
  std::function<int()> fallback{};   // a default that depends on the machine (the locale), else none
  std::function<void(int)> apply{};  // takes a value into effect at once; empty: its users read it

  // The value when nothing (or nothing readable) is stored.
  int defaultOf() const { return fallback ? fallback() : defaultValue; }
  int clamp(int value) const;
  // What the preferences hold under the key, unchanged (a number outside the
  // range too); none when the key is absent, holds no int (a number) or no
  // code of the choice.
  std::optional<int> stored(const Prefs& prefs) const;
  // The stored value, else the default.
  int read(const Prefs& prefs) const { return stored(prefs).value_or(defaultOf()); }
  // Holds `value` to the range, applies it and keeps it in the preferences
  // (which write their file); returns the value kept.
  int store(Prefs& prefs, int value) const;
  // The code a choice keeps for `value`.
  std::string codeOf(int value) const;
};

// Every declared setting, in the order of declaration within a file.
class SettingRegistry {
 public:
  // Registers `setting` and returns it as kept (its address stays for the run).
  // A key declared twice is a mistake: the first declaration stays, logged.
  static const Setting& add(Setting setting);
  static const Setting* find(std::string_view key);
  static const std::deque<Setting>& all();

 private:
  static std::deque<Setting>& list();
};

}  // namespace bw
