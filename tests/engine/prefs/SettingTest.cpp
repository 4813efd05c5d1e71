// A declared setting over the preferences: what it reads when nothing, a
// number or something else is stored, how storing holds a value to the
// range, applies it and writes the file, and the choice
// kept by its code.
#include "engine/prefs/Setting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "TempDir.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"

namespace bw::test {

namespace {

Setting percent(std::vector<int>* applied = nullptr) {
  Setting s{.key = "Shake", .defaultValue = 20, .min = 0, .max = 50, .label = "Shake"};
  if (applied) s.apply = [applied](int v) { applied->push_back(v); };
  return s;
}

}  // namespace

TEST(Setting, ReadsTheStoredNumberAsItIsAndTheDefaultWhenThereIsNone) {
  const Setting s = percent();
  Prefs prefs;
  EXPECT_EQ(s.read(prefs), 20);
  EXPECT_FALSE(s.stored(prefs).has_value());
  // What the file holds reads as before, inside the range or not: the
  // range holds what is stored from now on.
  for (int v : {0, 35, 90, -4}) {
    prefs.setInt("Shake", v);
    EXPECT_EQ(s.read(prefs), v);
  }
  prefs.setString("Shake", "lots");
  EXPECT_FALSE(s.stored(prefs).has_value()) << "a string is no number";
  EXPECT_EQ(s.read(prefs), 20);
}

TEST(Setting, StoringHoldsToTheRangeAppliesAndWrites) {
  std::vector<int> applied;
  const Setting s = percent(&applied);
  const auto path = testTempDir("setting-store") / "prefs.json";
  std::filesystem::remove(path);
  Prefs prefs(path.string());
  const struct {
    int given, kept;
  } cases[] = {{35, 35}, {80, 50}, {-5, 0}, {50, 50}};
  for (const auto& c : cases) {
    EXPECT_EQ(s.store(prefs, c.given), c.kept) << c.given;
    EXPECT_EQ(Prefs(path.string()).getInt("Shake", -1), c.kept) << c.given;
  }
  EXPECT_EQ(applied, (std::vector<int>{35, 50, 0, 50}));
  // The same value again is applied and written, as every set of the
  // preferences is (the file then sheds what it could not read).
  std::filesystem::remove(path);
  s.store(prefs, 50);
  EXPECT_EQ(Prefs(path.string()).getInt("Shake", -1), 50);
  EXPECT_EQ(applied.size(), 5u);
}

TEST(Setting, AChoiceIsKeptByItsCodeAndAnUnknownCodeFallsBack) {
  const Setting s{.key = "Tongue",
                  .kind = Setting::Kind::Choice,
                  .min = 0,
                  .max = 1,
                  .codes = {"en", "zh"},
                  .fallback = [] { return 1; }};
  Prefs prefs;
  EXPECT_EQ(s.read(prefs), 1) << "the fallback decides when nothing is stored";
  EXPECT_EQ(s.store(prefs, 0), 0);
  EXPECT_EQ(prefs.getString("Tongue"), "en");
  EXPECT_EQ(s.store(prefs, 7), 1);
  EXPECT_EQ(prefs.getString("Tongue"), "zh");
  prefs.setString("Tongue", "fr");
  EXPECT_FALSE(s.stored(prefs).has_value());
  EXPECT_EQ(s.read(prefs), 1);
  prefs.setInt("Tongue", 0);
  EXPECT_FALSE(s.stored(prefs).has_value()) << "a choice is kept as a code, never a number";
}

TEST(SettingRegistry, AKeyIsDeclaredOnceAndAChoicesRangeIsItsCodes) {
  LogCapture log;
  const Setting& first = SettingRegistry::add({.key = "RegistryTestKey", .defaultValue = 3, .min = 0, .max = 9});
  const Setting& again = SettingRegistry::add({.key = "RegistryTestKey", .defaultValue = 5, .min = 0, .max = 9});
  EXPECT_EQ(&first, &again);
  EXPECT_EQ(again.defaultValue, 3) << "the first declaration stays";
  EXPECT_TRUE(log.contains("\"RegistryTestKey\" is declared twice"));
  EXPECT_EQ(SettingRegistry::find("RegistryTestKey"), &first);
  EXPECT_EQ(SettingRegistry::find("NoSuchSetting"), nullptr);
  const Setting& choice =
      SettingRegistry::add({.key = "RegistryTestChoice", .kind = Setting::Kind::Choice, .codes = {"a", "b", "c"}});
  EXPECT_EQ(choice.min, 0);
  EXPECT_EQ(choice.max, 2);
}

}  // namespace bw::test
