// Taking and leaving seats: the nearest seat wins, the HUD switches panels,
// the player is put beside the seat on standing up, a car feeds its drive
// only while its seat is occupied, and a seat destroyed under the player
// hands the player back on foot.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "hud/GUIManager.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/vehicle/CarController.h"
#include "game/GameTestFixture.h"
#include "input/CarControl.h"
#include "input/Joystick.h"
#include "vehicles/CarCamera.h"
#include "vehicles/CarInput.h"
#include "vehicles/Sitdown.h"
#include "vehicles/SitdownHelper.h"

namespace bw::test {
namespace {

// A touch-mode map with a chair at (10, 0, 0) and a car seat at (-10, 0, 0).
class SeatsTest : public GameTest {
 protected:
  // `control`: 1 touch (the default), 0 desktop.
  void buildScene(bool withSeats = true, int control = 1) {
    // The text opens with a comma because it is appended straight after the Player object, inside
    // the array that the closing "]}" ends. Reordering the objects below means moving that comma
    // too.
    std::string seats = withSeats ? R"(,
      {"name": "Chair", "position": [10, 0, 0], "components": [{"type": "Sitdown", "fields": {"type": 0, "camera": "Chair/View"}}],
       "children": [{"name": "View", "active": false}]},
      {"name": "Car", "position": [-10, 0, 0], "components": [
        {"type": "Sitdown", "fields": {"type": 1, "car_controller": "Car"}},
        {"type": "CarController"},
        {"type": "CarInput", "fields": {"sit_down": "Car", "car_controller": "Car"}}]})"
                                  : "";
    // Rig and SitButton start inactive, as does the chair's View, so a test that finds one of the
    // cameras on knows that sitting down switched it on. The control number is spliced into the
    // JSON as text.
    build(R"({"objects": [
      {"name": "Services", "components": [
        {"type": "ScriptHelper", "fields": {"platform_manager": "Services", "gui_manager": "Services",
                                            "sitdown_helper": "Services"}},
        {"type": "GUIManager"},
        {"type": "PlatformManager", "fields": {"control": )" +
          std::to_string(control) + R"(, "joystick": "Stick", "car_control": "Pedals"}},
        {"type": "SitdownHelper", "fields": {"player": "Player", "sit_button": "SitButton", "car_camera": "Rig"}}]},
      {"name": "Stick", "components": [{"type": "Joystick", "fields": {"radius": 100}}]},
      {"name": "Pedals", "components": [{"type": "CarControl"}]},
      {"name": "SitButton", "active": false},
      {"name": "Rig", "active": false, "components": [{"type": "CarCamera"}]},
      {"name": "Player", "position": [0, 0, 0]})" +
          seats + "]}");
    frames(1);
  }
  SitdownHelper& helper() { return comp<SitdownHelper>("Services"); }
  GUIManager& gui() { return comp<GUIManager>("Services"); }
  GameObject& player() { return find("Player"); }
};

// The distances leave no doubt about the nearest seat: from (8, 0, 0) the chair is 2 m away and
// the car 18 m, from (-7, 0, 3) the car is about 4.2 m away and the chair about 17.3 m.
TEST_F(SeatsTest, TheNearestSeatIsTakenAndTheHudSwitchesToDrivingWhateverTheSeat) {
  struct Case {
    Vec3 playerAt;
    const char* seat;
  } cases[] = {{{8, 0, 0}, "Chair"}, {{-7, 0, 3}, "Car"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.seat);
    // Each case builds its own map, so the seat and services are looked up after this call and not
    // kept from one case to the next.
    buildScene();
    player().transform().setPosition(k.playerAt);
    helper().SitDown();
    frames(1);
    Sitdown& seat = comp<Sitdown>(k.seat);
    EXPECT_TRUE(seat.sit);
    EXPECT_TRUE(helper().sit);
    EXPECT_EQ(helper().lastSitdown(), &seat);
    EXPECT_FALSE(player().activeSelf());
    // Expected for the chair as well: being seated is enough to choose the driving panel, and the
    // kind of seat shows in which camera comes on.
    EXPECT_EQ(gui().controller_type, GUIManager::Controller_Type::Car);
    const bool car = std::string(k.seat) == "Car";
    // Exactly one of the two views may be on. A car uses the shared chase rig, which also has to
    // be aimed at that car, while a chair uses the view named in its own "camera" field.
    EXPECT_EQ(find("Rig").activeSelf(), car);
    EXPECT_EQ(find("Chair/View").activeSelf(), !car);
    if (car) {
      EXPECT_EQ(comp<CarCamera>("Rig").m_Target.get(), &seat.gameObject());
    }

    helper().SitDown();  // the same button stands up
    frames(1);
    EXPECT_FALSE(seat.sit);
    EXPECT_FALSE(helper().sit);
    EXPECT_TRUE(player().activeSelf());
    EXPECT_EQ(gui().controller_type, GUIManager::Controller_Type::Player);
    EXPECT_FALSE(find("Rig").activeSelf());
    EXPECT_FALSE(find("Chair/View").activeSelf());
    const Transform& t = seat.transform();
    // Neither seat is turned, so its right is +x and the player is put 1.5 m to the side and 2 m
    // up: (11.5, 2, 0) for the chair, (-8.5, 2, 0) for the car.
    EXPECT_TRUE(near(player().transform().position(), t.position() + t.right() * 1.5f + Vec3{0, 2, 0}));
  }
}

// A press that finds no seat has to leave all three alone: the seated flag, the player's body and
// the panel. Hiding the player before a seat is found would strand them with no view.
TEST_F(SeatsTest, WithNoSeatTheButtonDoesNothing) {
  buildScene(false);
  helper().SitDown();
  frames(1);
  EXPECT_FALSE(helper().sit);
  EXPECT_TRUE(player().activeSelf());
  EXPECT_EQ(gui().controller_type, GUIManager::Controller_Type::Player);
}

// Each case pushes the stick (the on-foot source) and a driving-panel
// button (the source while seated) the same way. One scene per case: the
// map's services are found through the running map's locator.
struct DriveCase {
  const char* name;
  Vec2 drag;  // screen pixels on the stick, up positive
  // A member pointer lets one test body press any of the panel's buttons. The test also compares
  // it with DownHandBrake to work out the hand brake it expects, which is why there is no field
  // for that.
  void (CarControl::*down)();
  // The foot brake is signed: full braking is -1, with the throttle at 0.
  float steering, throttle, footBrake;  // expected while seated
  bool seated;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DriveCase. Without it a failure would print the struct's raw bytes.
void PrintTo(const DriveCase& c, std::ostream* os) { *os << c.name << (c.seated ? " seated" : " free"); }
// SeatsTest already brings in testing::Test, so only the parameter interface is added;
// TestWithParam would add a second Test base.
class SeatedDrive : public SeatsTest, public testing::WithParamInterface<DriveCase> {};

TEST_P(SeatedDrive, AFreeSeatsCarIgnoresTheControlsAndAnOccupiedOneDrivesFromThem) {
  const DriveCase& k = GetParam();
  buildScene();
  // One metre from the car and 19 m from the chair, so a seated case always ends up in the car.
  player().transform().setPosition({-9, 0, 0});
  if (k.seated) helper().SitDown();
  Joystick& stick = comp<Joystick>("Stick");
  // Neither the stick nor the button is released, so both are held through all 30 frames and still
  // held when the player stands up below.
  stick.pointerDown({0, 0});
  stick.drag(k.drag);
  (comp<CarControl>("Pedals").*k.down)();
  frames(30);
  const CarController& car = comp<CarController>("Car");
  // Nonzero in the handBrake cases alone; every other case also checks that its button leaves the
  // hand brake off.
  const float handBrake = k.down == &CarControl::DownHandBrake ? 1.0f : 0.0f;
  EXPECT_EQ(car.handBrake(), k.seated ? handBrake : 0.0f);
  // With the same controls held, a free car must read exactly zero, so these checks allow no
  // tolerance.
  if (!k.seated) {
    EXPECT_EQ(car.steering(), 0.0f);
    EXPECT_EQ(car.throttle(), 0.0f);
    EXPECT_EQ(car.footBrake(), 0.0f);
    return;
  }
  // x steers, y forward is the throttle, y backward the foot brake.
  EXPECT_NEAR(car.steering(), k.steering, 0.01f);
  EXPECT_NEAR(car.throttle(), k.throttle, 0.01f);
  EXPECT_NEAR(car.footBrake(), k.footBrake, 0.01f);
  // The button is still held and no frame runs before the checks, so the zeros must come from this
  // call itself and not from a later update of the car's input.
  helper().SitDown();  // standing up leaves the car with no input
  EXPECT_EQ(car.steering(), 0.0f);
  EXPECT_EQ(car.throttle(), 0.0f);
  EXPECT_EQ(car.footBrake(), 0.0f);
  EXPECT_EQ(car.handBrake(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Seats, SeatedDrive,
    testing::Values(DriveCase{"forward", {0, 80}, &CarControl::DownForward, 0, 1, 0, false},
                    DriveCase{"back", {0, -80}, &CarControl::DownBack, 0, 0, -1, false},
                    DriveCase{"left", {-80, 0}, &CarControl::DownLeft, -1, 0, 0, false},
                    DriveCase{"forward", {0, 80}, &CarControl::DownForward, 0, 1, 0, true},
                    DriveCase{"back", {0, -80}, &CarControl::DownBack, 0, 0, -1, true},
                    DriveCase{"left", {-80, 0}, &CarControl::DownLeft, -1, 0, 0, true},
                    DriveCase{"handBrake", {0, 0}, &CarControl::DownHandBrake, 0, 0, 0, false},
                    DriveCase{"handBrake", {0, 0}, &CarControl::DownHandBrake, 0, 0, 0, true}),
    [](const testing::TestParamInfo<DriveCase>& i) {
      // GoogleTest needs unique names made of letters, digits and underscores. Most names serve
      // two cases, so the suffix tells them apart: "forwardFree" and "forwardSeated".
      return std::string(i.param.name) + (i.param.seated ? "Seated" : "Free");
    });

// The desktop's keys, through the movement axes, the same way.
struct KeyCase {
  Key key;
  float steering, throttle, footBrake;  // expected while seated
  bool seated;
};
// The suite below passes no name generator, so its cases are numbered 0 to 9; this text is what
// ties a failing number to a key.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << static_cast<int>(c.key) << (c.seated ? " seated" : " free"); }
class SeatedKeys : public SeatsTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(SeatedKeys, AFreeSeatsCarIgnoresTheKeysAndAnOccupiedOneDrivesFromThem) {
  const KeyCase& k = GetParam();
  buildScene(true, 0);
  player().transform().setPosition({-9, 0, 0});
  if (k.seated) helper().SitDown();
  input().keyEvent(k.key, true);
  // At that rate an axis needs a third of a second to reach 1. The frames run here have to cover
  // that, or the value falls short of the 0.01 tolerance.
  frames(30);  // the axes ramp in at 3 units a second
  const CarController& car = comp<CarController>("Car");
  EXPECT_NEAR(car.steering(), k.seated ? k.steering : 0.0f, 0.01f);
  EXPECT_NEAR(car.throttle(), k.seated ? k.throttle : 0.0f, 0.01f);
  EXPECT_NEAR(car.footBrake(), k.seated ? k.footBrake : 0.0f, 0.01f);
  EXPECT_EQ(car.handBrake(), 0.0f);
  input().keyEvent(k.key, false);
}

// The arrow keys must give the same result as W and S: UpArrow full throttle, DownArrow a foot
// brake of -1.
INSTANTIATE_TEST_SUITE_P(Seats, SeatedKeys,
                         testing::Values(KeyCase{Key::W, 0, 1, 0, false}, KeyCase{Key::S, 0, 0, -1, false},
                                         KeyCase{Key::A, -1, 0, 0, false}, KeyCase{Key::D, 1, 0, 0, false},
                                         KeyCase{Key::W, 0, 1, 0, true}, KeyCase{Key::S, 0, 0, -1, true},
                                         KeyCase{Key::A, -1, 0, 0, true}, KeyCase{Key::D, 1, 0, 0, true},
                                         KeyCase{Key::UpArrow, 0, 1, 0, true},
                                         KeyCase{Key::DownArrow, 0, 0, -1, true}));

TEST_F(SeatsTest, ASeatDestroyedUnderThePlayerHandsThePlayerBackOnFoot) {
  buildScene();
  player().transform().setPosition({-9, 0, 0});
  helper().SitDown();
  frames(1);
  // Stops here if the car was not taken, since destroying an empty seat would prove nothing about
  // the hand-back.
  ASSERT_TRUE(comp<Sitdown>("Car").sit);
  scene().destroy(&find("Car"));
  frames(2);
  EXPECT_TRUE(player().activeSelf());
  EXPECT_FALSE(helper().sit);
  // The helper must forget the destroyed seat, not keep pointing at it, or the next press would
  // try to leave a seat that is gone.
  EXPECT_EQ(helper().lastSitdown(), nullptr);
  EXPECT_FALSE(find("Rig").activeSelf());
  EXPECT_EQ(gui().controller_type, GUIManager::Controller_Type::Player) << "the on-foot panels come back";
  // The chair is the one seat left and is taken although it stands 19 m from where the player sat
  // down: the nearest seat wins even at that distance.
  helper().SitDown();  // and the button takes the chair next
  EXPECT_TRUE(comp<Sitdown>("Chair").sit);
}

}  // namespace
}  // namespace bw::test

namespace bw::test {
namespace {

// A chair with its trigger volume on a seat child (on the ray-ignoring
// layer, as the catalogue has it) and a player body tagged "Player".
class SeatVolumeTest : public GameTest {
 protected:
  // The constructor runs before SetUp, so physics is attached before the scene is built and its
  // bodies and trigger exist.
  SeatVolumeTest() { engine_.addSystem(&physics_); }
  // The destructor's body runs before physics_ is destroyed, so the engine lets go of the system
  // while it is still alive.
  ~SeatVolumeTest() override { engine_.removeSystem(&physics_); }
  PhysicsSystem physics_;
  void SetUp() override {
    // The trigger's centre is at y 0.45 + 0.7 = 1.15, so it spans x -1.8 to 1.8, y -0.25 to 2.55
    // and z -1.2 to 1.2. The player starts well outside, at x = 8, and being kinematic stays where
    // it is put instead of falling.
    build(R"({"objects": [
      {"name": "Services", "components": [
        {"type": "ScriptHelper", "fields": {"gui_manager": "Services", "sitdown_helper": "Services"}},
        {"type": "GUIManager"},
        {"type": "SitdownHelper", "fields": {"player": "Player", "sit_button": "SitButton"}}]},
      {"name": "SitButton", "active": false},
      {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [40, 1, 40]}}]},
      {"name": "Chair", "position": [0, 0, 0], "components": [
        {"type": "Rigidbody", "fields": {"mass": 7}},
        {"type": "BoxCollider", "fields": {"center": [0, 0.25, 0], "size": [0.45, 0.5, 0.45]}}],
       "children": [{"name": "Seat", "layer": 2, "position": [0, 0.45, 0], "components": [
         {"type": "Sitdown", "fields": {"type": 0}},
         {"type": "BoxCollider", "fields": {"is_trigger": true, "center": [0, 0.7, 0], "size": [3.6, 2.8, 2.4]}}]}]},
      {"name": "Player", "tag": "Player", "position": [8, 1, 0], "components": [
        {"type": "Rigidbody", "fields": {"mass": 80, "is_kinematic": true}},
        {"type": "CapsuleCollider", "fields": {"radius": 0.4, "height": 1.8}}]}]})");
    frames(2);
  }
  SitdownHelper& helper() { return comp<SitdownHelper>("Services"); }
  GameObject& button() { return find("SitButton"); }
  // Moves the body in one jump; the frames afterwards give physics time to notice the overlap that
  // began or ended.
  void walkTo(const Vec3& p) {
    find("Player").transform().setPosition(p);
    frames(3);
  }
};

TEST_F(SeatVolumeTest, TheButtonShowsInTheVolumeStaysWhileSeatedAndHidesOnWalkingAway) {
  EXPECT_FALSE(button().activeSelf());
  walkTo({1, 1, 0});
  EXPECT_TRUE(button().activeSelf()) << "walking into the volume shows the button";
  // The object remembered is the child that carries the Sitdown, not the chair body above it.
  EXPECT_EQ(helper().last_vehicle.get(), &find("Chair/Seat"));

  // Sitting switches the player's body off, which ends its overlap with the volume just as walking
  // away would. The button must survive that, or the player could not get up.
  helper().SitDown();
  frames(3);  // the switched-off body's overlaps end in the next step
  ASSERT_TRUE(helper().sit);
  EXPECT_TRUE(button().activeSelf()) << "the same button stands the player up";

  // Standing up puts the player 1.5 m right of and 2 m above the seat, at about (1.5, 2.45, 0),
  // just inside the volume's limits of 1.8 and 2.55. A smaller trigger would break the check
  // below.
  helper().SitDown();
  frames(3);
  EXPECT_FALSE(helper().sit);
  EXPECT_TRUE(button().activeSelf()) << "standing up beside the seat is still within its volume";
  walkTo({8, 1, 0});
  EXPECT_FALSE(button().activeSelf()) << "walking away hides it";
}

}  // namespace
}  // namespace bw::test
