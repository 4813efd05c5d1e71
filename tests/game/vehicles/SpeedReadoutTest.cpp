// The driving panel's speedometer: km/h of the car sat in, rounded, the same
// backwards; nothing in a chair or on foot.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/scene/Transform.h"
#include "engine/ui/Text.h"
#include "game/GameTestFixture.h"
#include "vehicles/SitdownHelper.h"
#include "vehicles/SpeedReadout.h"

namespace bw::test {
namespace {

// The factor is 3.6. 0.13 m/s is 0.468 km/h and rounds to 0, while 0.14 is 0.504 and rounds to 1;
// -2.5 loses its sign and reads 9. A speed that is not a number shows dashes.
TEST(SpeedReadout, ReadsKilometresAnHourRoundedAndBackwardsAsForwards) {
  struct Case {
    float metresPerSecond;
    const char* shown;
  } cases[] = {{0, "0 km/h"},         {13.9f, "50 km/h"}, {-2.5f, "9 km/h"},
               {0.13f, "0 km/h"},     {0.14f, "1 km/h"},  {std::numeric_limits<float>::quiet_NaN(), "-- km/h"},
               {27.78f, "100 km/h"}};
  for (const Case& k : cases) EXPECT_EQ(SpeedReadout::reading(k.metresPerSecond), k.shown) << k.metresPerSecond;
}

class SpeedReadoutScene : public GameTest {
 protected:
  void SetUp() override {
    // The text starts as "stale", so a blank readout proves that the component cleared it and did
    // not merely leave it alone.
    build(R"({"objects": [
      {"name": "Services", "components": [
        {"type": "ScriptHelper", "fields": {"gui_manager": "Services", "sitdown_helper": "Services"}},
        {"type": "GUIManager"},
        {"type": "SitdownHelper", "fields": {"player": "Player"}}]},
      {"name": "Player"},
      {"name": "Speed", "components": [{"type": "Text", "fields": {"text": "stale"}},
                                       {"type": "SpeedReadout", "fields": {"text": "Speed"}}]},
      {"name": "Chair", "position": [2, 0, 0], "components": [{"type": "Sitdown", "fields": {"type": 0}}]},
      {"name": "Car", "position": [30, 0, 0], "components": [
        {"type": "Sitdown", "fields": {"type": 1, "car_controller": "Car"}}, {"type": "CarController"}]}]})");
    frames(1);
  }
  std::string shown() { return comp<Text>("Speed").text; }
};

TEST_F(SpeedReadoutScene, ShowsTheCarSatInAndNothingOnFootOrInAChair) {
  EXPECT_EQ(shown(), "") << "on foot";
  auto& seats = comp<SitdownHelper>("Services");
  // From the origin the chair is 2 m away and the car 30 m.
  seats.SitDown();  // the chair is nearest
  frames(1);
  ASSERT_TRUE(seats.sit);
  EXPECT_EQ(shown(), "") << "in a chair";
  // The same call toggles, so this one stands up and the next sits down again. The move comes
  // between them because standing up places the player beside the chair; from x = 29 the car is 1
  // m away and the chair 27 m.
  seats.SitDown();
  find("Player").transform().setPosition({29, 0, 0});
  seats.SitDown();
  frames(1);
  EXPECT_EQ(shown(), "0 km/h") << "in the car, standing still";
}

}  // namespace
}  // namespace bw::test
