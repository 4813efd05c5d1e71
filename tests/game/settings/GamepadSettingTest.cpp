// The settings' stick dead zone: shown from the preferences, stored and
// applied at once, held to its range.
#include "settings/GamepadSetting.h"

#include <cmath>

#include "../menus/MenusFixture.h"
#include "engine/app/EngineSettings.h"
#include "engine/ui/Slider.h"

namespace bw::test {

// The slider and the setting are wired both ways: the setting holds a reference to the slider to
// show the stored value, and the slider's change event calls SetDeadZone.
class GamepadSettingTest : public MenusTest {
 protected:
  void create() {
    build(R"([{"name": "Slider", "components": [{"type": "RectTransform"}, {"type": "Slider", "fields": {
        "minValue": 0, "maxValue": 50, "wholeNumbers": true, "value": 20,
        "onValueChanged": [{"target": "Settings", "component": "GamepadSetting", "operation": "SetDeadZone"}]}}]},
      {"name": "Settings", "components": [{"type": "GamepadSetting", "fields": {"dead_zone_slider": "Slider"}}]}])");
    // The setting reads the preference during this frame, so a test that wants a stored value must
    // write it before create().
    frames(1);
  }
  Slider& slider() { return *at("Slider").getComponent<Slider>(); }
  GamepadSetting& setting() { return *at("Settings").getComponent<GamepadSetting>(); }
};

TEST_F(GamepadSettingTest, TheSliderShowsTheStoredDeadZoneAndMovingItStoresAndAppliesIt) {
  engine_.prefs().setInt(settings::deadZone.key, 35);
  create();
  EXPECT_EQ(slider().value(), 35);
  slider().setValue(10);
  EXPECT_EQ(engine_.prefs().getInt(settings::deadZone.key), 10);
  EXPECT_FLOAT_EQ(engine_.input().padDeadZone(), 0.10f);
}

TEST_F(GamepadSettingTest, ValuesOutsideTheRangeAreHeldToItAndNotANumberIsRefused) {
  create();
  // The given value is rounded to a whole percent and held to 0 to 50, and the input gets it as a
  // fraction: 12.6 is stored as 13 and applied as 0.13, 80 becomes 50 and 0.50.
  const struct {
    float given;
    int stored;
  } cases[] = {{-5, 0}, {80, 50}, {12.6f, 13}, {0, 0}};
  for (const auto& c : cases) {
    setting().SetDeadZone(c.given);
    EXPECT_EQ(engine_.prefs().getInt(settings::deadZone.key), c.stored) << c.given;
    EXPECT_FLOAT_EQ(engine_.input().padDeadZone(), c.stored / 100.0f) << c.given;
  }
  // Not a number cannot be clamped, so it is refused with a log line; the 0 from the last case
  // stays stored.
  setting().SetDeadZone(std::nanf(""));
  EXPECT_TRUE(log_.contains("not a number"));
  EXPECT_EQ(engine_.prefs().getInt(settings::deadZone.key), 0);
}

}  // namespace bw::test
