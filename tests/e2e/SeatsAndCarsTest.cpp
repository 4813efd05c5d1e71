// Seats and cars through the real program. On Sandbox: walking into a
// chair's volume shows the sit button, the nearest seat is taken (not the
// one whose volume was entered), the driving panel and the chair's camera
// show, E stands the player up beside the seat, no seat means the button
// does nothing, and a chair deleted under the player puts the player back on
// foot. On Town: a parked car driven with the keys, braked, reversed and
// turned, left while it rolls, and the chase camera behind it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

using nlohmann::json;

// Euler angles (degrees; z, then x, then y) to the object's axes.
V3 forwardOf(const json& euler) {
  const double x = euler[0].get<double>() * M_PI / 180, y = euler[1].get<double>() * M_PI / 180;
  return {std::sin(y) * std::cos(x), -std::sin(x), std::cos(y) * std::cos(x)};
}
V3 rightOf(const json& euler) {
  const double y = euler[1].get<double>() * M_PI / 180, z = euler[2].get<double>() * M_PI / 180;
  const double x = euler[0].get<double>() * M_PI / 180;
  // R = Ry * Rx * Rz applied to (1, 0, 0).
  const V3 rz{std::cos(z), std::sin(z), 0};
  const V3 rx{rz.x, rz.y * std::cos(x), rz.y * std::sin(x)};
  return {rx.x * std::cos(y) + rx.z * std::sin(y), rx.y, -rx.x * std::sin(y) + rx.z * std::cos(y)};
}
double headingOf(const json& object) { return object["euler"][1].get<double>(); }
// The signed difference b - a of two headings, in -180 .. 180.
double turned(double a, double b) { return std::remainder(b - a, 360.0); }

const json& object(const json& dump, const std::string& path) {
  static const json kNone;
  const json* o = objectAt(dump, path);
  EXPECT_NE(o, nullptr) << path;
  return o ? *o : kNone;
}
V3 positionOf(const json& dump, const std::string& path) { return vec(object(dump, path)["position"]); }

// ---------------------------------------------------------------- Sandbox

// Looking 20 degrees down, a chair spawns some metres ahead; W walks the
// player into its volume. A second chair spawned at the player's feet (70
// degrees down, behind) is nearer, and the seat is taken in that very frame, before
// the second volume has told the helper anything.
TEST(SeatsOnSandbox, TheNearestSeatIsTakenTheChairCameraShowsAndEStandsUpBesideIt) {
  auto dir = workDir("seats-sandbox");
  const std::string script =
      "wait 30\n"
      "dump start.json\n"
      "set Player PlayerControllerRigidbody.rotation [20, 0, 0]\n"
      "wait 10\n"
      "call Services GameManager.Buld Chair\n"
      "wait 60\n"
      "dump before-walk.json\n"
      "key down W\n"
      "wait 22\n"
      "key up W\n"
      "wait 30\n"
      "dump in-volume.json\n"
      "set Player PlayerControllerRigidbody.rotation [70, 180, 0]\n"
      "wait 5\n"
      "call Services GameManager.Buld Chair\n"
      "dump second-chair.json\n"
      "call Services SitdownHelper.SitDown\n"
      "wait 10\n"
      "dump seated.json\n"
      "key press E\n"
      "wait 2\n"  // the key is read at the next frame's events
      "dump stood.json\n"
      "quit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json start = readJson(dir / "start.json"), before = readJson(dir / "before-walk.json"),
       in = readJson(dir / "in-volume.json"), second = readJson(dir / "second-chair.json"),
       seated = readJson(dir / "seated.json"), stood = readJson(dir / "stood.json");
  for (const json* d : {&start, &before, &in, &second, &seated, &stood}) ASSERT_FALSE(d->is_discarded());

  EXPECT_FALSE(activeAt(start, "HUD/SitButton"));
  EXPECT_FALSE(activeAt(before, "HUD/SitButton")) << "the chair stands beyond the volume's reach";
  EXPECT_TRUE(activeAt(in, "HUD/SitButton")) << "walking into the chair's volume shows the sit button";
  const json& firstSeat = object(in, "Chair/SeatPoint");
  EXPECT_EQ(fieldsOf(in, "SitdownHelper").value("last_vehicle", json()), firstSeat["id"]);

  // The second chair: nearer than the first, not the volume last entered.
  const json& nearSeat = object(second, "Chair[1]/SeatPoint");
  const V3 player = positionOf(second, "Player");
  const double toFirst = len(vec(object(second, "Chair[0]/SeatPoint")["position"]) - player);
  const double toSecond = len(vec(nearSeat["position"]) - player);
  ASSERT_LT(toSecond, toFirst);
  EXPECT_EQ(fieldsOf(second, "SitdownHelper").value("last_vehicle", json()), firstSeat["id"]);

  EXPECT_EQ(fieldsAt(seated, "Chair[1]/SeatPoint", "Sitdown").value("sit", json()), true) << "the nearest seat is taken";
  EXPECT_EQ(fieldsAt(seated, "Chair[0]/SeatPoint", "Sitdown").value("sit", json()), false);
  EXPECT_EQ(fieldsOf(seated, "SitdownHelper").value("sit", json()), true);
  EXPECT_FALSE(activeAt(seated, "Player"));
  EXPECT_TRUE(activeAt(seated, "HUD/CarPanel")) << "the driving panel, in a chair too";
  EXPECT_FALSE(activeAt(seated, "HUD/PlayPanel"));
  EXPECT_TRUE(activeAt(seated, "Chair[1]/SeatPoint/View")) << "the chair's own camera";
  EXPECT_FALSE(activeAt(seated, "Chair[0]/SeatPoint/View"));
  EXPECT_TRUE(activeAt(seated, "HUD/SitButton")) << "the same button stands up";
  EXPECT_EQ(fieldsOf(seated, "GUIManager").value("controller_type", json()), 1);

  // E: on foot again, 1.5 m to the seat's right and 2 m above it.
  EXPECT_TRUE(activeAt(stood, "Player"));
  EXPECT_FALSE(activeAt(stood, "Chair[1]/SeatPoint/View"));
  EXPECT_TRUE(activeAt(stood, "HUD/PlayPanel"));
  EXPECT_FALSE(activeAt(stood, "HUD/CarPanel"));
  EXPECT_EQ(fieldsOf(stood, "SitdownHelper").value("sit", json()), false);
  const json& seat = object(stood, "Chair[1]/SeatPoint");
  const V3 expected = vec(seat["position"]) + rightOf(seat["euler"]) * 1.5 + V3{0, 2, 0};
  EXPECT_LT(len(positionOf(stood, "Player") - expected), 0.05);
}

TEST(SeatsOnSandbox, WithNoSeatTheButtonDoesNothingAndADeletedSeatPutsThePlayerBackOnFoot) {
  auto dir = workDir("seats-sandbox-none");
  const std::string script =
      "wait 30\n"
      "call Services SitdownHelper.SitDown\n"
      "wait 5\n"
      "dump no-seat.json\n"
      "set Player PlayerControllerRigidbody.rotation [60, 0, 0]\n"
      "wait 10\n"
      "call Services GameManager.Buld Chair\n"
      "key press Y\n"  // the tool gun in hand, to delete with later
      "wait 60\n"
      "click HUD/SitButton\n"
      "wait 10\n"
      "dump seated.json\n"
      "call Services GUIManager.SetToolMode 2\n"
      "call Player/Camera/Weapons/ToolGun ToolGun.GetObject\n"
      "wait 3\n"
      "dump deleted.json\n"
      "quit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json none = readJson(dir / "no-seat.json"), seated = readJson(dir / "seated.json"),
       deleted = readJson(dir / "deleted.json");
  for (const json* d : {&none, &seated, &deleted}) ASSERT_FALSE(d->is_discarded());

  ASSERT_EQ(findComponent(none, "Sitdown").component, nullptr) << "Sandbox starts without seats";
  EXPECT_TRUE(activeAt(none, "Player"));
  EXPECT_EQ(fieldsOf(none, "SitdownHelper").value("sit", json()), false);
  EXPECT_EQ(fieldsOf(none, "GUIManager").value("controller_type", json()), 0);
  EXPECT_TRUE(activeAt(none, "HUD/PlayPanel"));
  EXPECT_FALSE(activeAt(none, "HUD/CarPanel"));

  ASSERT_EQ(fieldsAt(seated, "Chair/SeatPoint", "Sitdown").value("sit", json()), true) << "the sit button took the chair";
  ASSERT_FALSE(activeAt(seated, "Player"));
  const V3 seatAt = positionOf(seated, "Chair/SeatPoint");

  EXPECT_EQ(objectAt(deleted, "Chair"), nullptr) << "the delete tool removed the chair";
  EXPECT_TRUE(activeAt(deleted, "Player")) << "back on foot";
  EXPECT_EQ(fieldsOf(deleted, "SitdownHelper").value("sit", json()), false);
  EXPECT_FALSE(activeAt(deleted, "HUD/SitButton"));
  EXPECT_TRUE(activeAt(deleted, "HUD/PlayPanel"));
  const V3 beside = positionOf(deleted, "Player") - seatAt;
  EXPECT_LT(std::hypot(beside.x, beside.z), 2.0) << "beside the chair it sat in";
}

// ---------------------------------------------------------------- Town

struct CarReading {
  V3 position, forward;
  double heading = 0, forwardSpeed = 0, steering = 0, throttle = 0, footBrake = 0, handBrake = 0;
};
CarReading carIn(const json& dump, const std::string& path = "Car_Small") {
  const json& o = object(dump, path);
  const json& f = fieldsAt(dump, path, "CarController");
  CarReading r;
  if (o.is_null() || f.empty()) return r;
  r.position = vec(o["position"]);
  r.forward = forwardOf(o["euler"]);
  r.heading = headingOf(o);
  r.forwardSpeed = f.value("forwardSpeed", 0.0);
  r.steering = f.value("steerInput", 0.0);
  r.throttle = f.value("throttleInput", 0.0);
  r.footBrake = f.value("footBrakeInput", 0.0);
  r.handBrake = f.value("handBrakeInput", 0.0);
  return r;
}

TEST(CarsOnTown, WDrivesAlongTheCarSBrakesThenReversesADTurn) {
  auto dir = workDir("cars-town-drive");
  std::string script =
      "wait 30\n"
      "call Services SitdownHelper.SitDown\n"
      "wait 30\n"
      "dump seated.json\n"
      "key down W\n"
      "wait 180\n"
      "dump w3.json\n"
      "key up W\n"
      "key down S\n";
  for (int i = 0; i < 12; ++i) script += "wait 20\ndump s" + std::to_string(i) + ".json\n";
  script +=
      "key up S\n"
      "key down Space\n"
      "wait 90\n"
      "key up Space\n"
      "dump stopped.json\n"
      "key down W\n"
      "key down A\n"
      "wait 90\n"
      "dump left.json\n"
      "key up A\n"
      "key down D\n"
      "wait 90\n"
      "dump right.json\n"
      "key up D\n"
      "key up W\n"
      "quit\n";
  RunResult run = runProgram(dir, script, "--scene Town");
  ASSERT_EQ(run.status, 0) << run.log;
  json seated = readJson(dir / "seated.json"), w3 = readJson(dir / "w3.json");
  ASSERT_FALSE(seated.is_discarded());
  ASSERT_FALSE(w3.is_discarded());

  EXPECT_EQ(fieldsAt(seated, "Car_Small/DriverSeat", "Sitdown").value("sit", json()), true) << "the parked car's seat";
  EXPECT_TRUE(activeAt(seated, "HUD/CarPanel"));
  EXPECT_TRUE(activeAt(seated, "CarCameraRig"));
  EXPECT_EQ(fieldsOf(seated, "CarEngineAudio").value("running", json()), true);
  EXPECT_EQ(fieldsAt(seated, "Car_Small", "AudioSource").value("isPlaying", json()), true) << "the engine sound starts";

  const CarReading at = carIn(seated), after = carIn(w3);
  EXPECT_GT(after.forwardSpeed, 8.0) << "3 s of W";
  const V3 moved = after.position - at.position;
  EXPECT_GT(dot(moved, at.forward), 10.0) << "along the car's own forward axis";
  EXPECT_LT(len(moved - at.forward * dot(moved, at.forward)), 1.0) << "and straight";
  EXPECT_GT(after.throttle, 0.9);
  EXPECT_LT(len(positionOf(w3, "Player") - positionOf(seated, "Player")), 0.01)
      << "W drove the car, not the player's body";
  EXPECT_NE(textAt(w3, "HUD/CarPanel/Speed").find("km/h"), std::string::npos);
  EXPECT_EQ(textAt(w3, "HUD/CarPanel/Speed"),
            std::to_string(std::lround(std::fabs(after.forwardSpeed) * 3.6)) + " km/h");

  // S: slower at every reading down to a stop, then backwards.
  double last = after.forwardSpeed;
  bool stopped = false, reversed = false;
  for (int i = 0; i < 12; ++i) {
    json d = readJson(dir / ("s" + std::to_string(i) + ".json"));
    ASSERT_FALSE(d.is_discarded());
    const double v = carIn(d).forwardSpeed;
    if (!stopped) {
      EXPECT_LT(v, last + 0.05) << "reading " << i;
      stopped = v < 0.3;
    } else {
      reversed = reversed || v < -1.0;
    }
    last = v;
  }
  EXPECT_TRUE(stopped) << "braked to a stop";
  EXPECT_TRUE(reversed) << "then reversed";

  json stop = readJson(dir / "stopped.json"), left = readJson(dir / "left.json"),
       right = readJson(dir / "right.json");
  for (const json* d : {&stop, &left, &right}) ASSERT_FALSE(d->is_discarded());
  EXPECT_LT(std::fabs(carIn(stop).forwardSpeed), 0.5) << "the hand brake holds it";
  EXPECT_LT(turned(carIn(stop).heading, carIn(left).heading), -15.0) << "A turns left";
  EXPECT_GT(turned(carIn(left).heading, carIn(right).heading), 15.0) << "D turns right";
}

TEST(CarsOnTown, StandingUpWhileRollingReleasesTheCarAndTheChaseCameraGlidesBack) {
  auto dir = workDir("cars-town-leave");
  // From the start, the parked car's door is ahead and to the right.
  const std::string script =
      "wait 30\n"
      "set Player PlayerControllerRigidbody.rotation [0, 33, 0]\n"
      "wait 5\n"
      "key down W\n"
      "wait 60\n"
      "key up W\n"
      "wait 10\n"
      "dump walked.json\n"
      "click HUD/SitButton\n"
      "wait 2\n"
      "dump entered.json\n"
      "key down W\n"
      "wait 120\n"
      "dump driving.json\n"
      "key up W\n"
      "key press E\n"
      "wait 2\n"
      "dump left.json\n"
      "wait 90\n"
      "dump rolled.json\n"
      "call Services SitdownHelper.SitDown\n"
      "wait 1\n"
      "dump again.json\n"
      "wait 120\n"
      "dump caught-up.json\n"
      "quit\n";
  RunResult run = runProgram(dir, script, "--scene Town");
  ASSERT_EQ(run.status, 0) << run.log;
  json walked = readJson(dir / "walked.json");
  ASSERT_FALSE(walked.is_discarded());
  EXPECT_TRUE(activeAt(walked, "HUD/SitButton")) << "beside the car, the sit button shows";
  json entered = readJson(dir / "entered.json"), driving = readJson(dir / "driving.json"),
       left = readJson(dir / "left.json"), rolled = readJson(dir / "rolled.json"),
       again = readJson(dir / "again.json"), caught = readJson(dir / "caught-up.json");
  for (const json* d : {&entered, &driving, &left, &rolled, &again, &caught}) ASSERT_FALSE(d->is_discarded());
  ASSERT_EQ(fieldsAt(entered, "Car_Small/DriverSeat", "Sitdown").value("sit", json()), true);

  // Driving: the rig trails the seat along the car's forward, by about the
  // distance the car covers in 1 / m_MoveSpeed seconds.
  const CarReading drive = carIn(driving);
  ASSERT_GT(drive.forwardSpeed, 5.0);
  const V3 seat = positionOf(driving, "Car_Small/DriverSeat");
  const V3 rig = positionOf(driving, "CarCameraRig");
  const double moveSpeed = fieldsOf(driving, "CarCamera").value("m_MoveSpeed", json()).get<double>();
  const double behind = dot(seat - rig, drive.forward);
  EXPECT_GT(behind, 0.0) << "the rig is behind the car";
  EXPECT_LT(len(seat - rig), drive.forwardSpeed / moveSpeed * 1.25 + 0.5) << "within its follow lag";
  EXPECT_GT(dot(forwardOf(object(driving, "CarCameraRig")["euler"]), drive.forward), 0.95) << "looking ahead";

  // E while rolling: the inputs read 0, the sound stops, the car rolls on.
  const CarReading off = carIn(left);
  EXPECT_EQ(fieldsAt(left, "Car_Small/DriverSeat", "Sitdown").value("sit", json()), false);
  EXPECT_TRUE(activeAt(left, "Player"));
  EXPECT_FALSE(activeAt(left, "CarCameraRig"));
  EXPECT_EQ(off.steering, 0.0);
  EXPECT_EQ(off.throttle, 0.0);
  EXPECT_EQ(off.footBrake, 0.0);
  EXPECT_EQ(off.handBrake, 0.0);
  EXPECT_EQ(fieldsOf(left, "CarEngineAudio").value("running", json()), false);
  EXPECT_EQ(fieldsAt(left, "Car_Small", "AudioSource").value("isPlaying", json()), false) << "the engine sound stops";
  const CarReading later = carIn(rolled);
  EXPECT_GT(later.forwardSpeed, 1.0) << "it rolls on";
  EXPECT_LT(later.forwardSpeed, off.forwardSpeed - 0.2) << "and slows by friction";
  EXPECT_GT(dot(later.position - off.position, off.forward), 5.0);

  // Back in: the rig starts where it was left, and catches up again.
  const V3 rigLeft = positionOf(left, "CarCameraRig");
  const V3 rigAgain = positionOf(again, "CarCameraRig");
  const V3 seatAgain = positionOf(again, "Car_Small/DriverSeat");
  EXPECT_LT(len(rigAgain - rigLeft), 0.5 + len(seatAgain - rigLeft) * 3.0 / 60.0)
      << "one frame of gliding from where it was";
  EXPECT_GT(len(seatAgain - rigAgain), 3.0) << "not snapped onto the car";
  const double rolling = carIn(caught).forwardSpeed;
  EXPECT_LT(len(positionOf(caught, "Car_Small/DriverSeat") - positionOf(caught, "CarCameraRig")),
            rolling / moveSpeed * 1.25 + 0.5)
      << "caught up to its follow lag again";
}

}  // namespace
}  // namespace bw::e2e
