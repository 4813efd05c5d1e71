// Town played as a newcomer plays it, through the real program: walking or
// driving off the map's edge brings the player back at the spawn point; a
// car on its roof is righted with R once it has lain there 2 s; the parked
// cars are carried by the gravity gun and a save holds them once; the
// square's benches are seats, a chair's hints name its own key, one button
// gets out; the chase camera keeps the car in frame through a full-lock
// corner; on touch the driving panel can pause and open the tools.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

using nlohmann::json;

// A missing object fails the test but lets it run on. The caller then gets a reference to a static
// null, which outlives the call and can be tested with is_null().
const json& object(const json& dump, const std::string& path) {
  static const json kNone;
  const json* o = objectAt(dump, path);
  EXPECT_NE(o, nullptr) << path;
  return o ? *o : kNone;
}
// A missing object is put a billion units away on each axis, so a check that it is near some point
// fails as well.
V3 positionOf(const json& dump, const std::string& path) {
  const json& o = object(dump, path);
  return o.is_null() ? V3{1e9, 1e9, 1e9} : vec(o["position"]);
}
// Compares the whole path, so a plain name counts objects at the top level only. Copies that share
// a path are each counted, which a lookup of a single object would not show.
int countNamed(const json& dump, const std::string& name) {
  int n = 0;
  for (const json& o : dump["objects"]) n += o["path"] == name;
  return n;
}
// Euler angles (degrees; z, then x, then y) applied to a local vector.
V3 turn(const json& euler, V3 v) {
  // With this order and these signs a heading of 90 turns forward (0, 0, 1) into (1, 0, 0), and a
  // positive x angle tips it down: at x = 90 it becomes (0, -1, 0). The scripts below rely on both
  // when they set the player's rotation.
  const double x = euler[0].get<double>() * M_PI / 180, y = euler[1].get<double>() * M_PI / 180,
               z = euler[2].get<double>() * M_PI / 180;
  // The right side is worked out in full from the old v before it is assigned, so no component is
  // mixed with one that has already been turned.
  v = {v.x * std::cos(z) - v.y * std::sin(z), v.x * std::sin(z) + v.y * std::cos(z), v.z};
  v = {v.x, v.y * std::cos(x) - v.z * std::sin(x), v.y * std::sin(x) + v.z * std::cos(x)};
  return {v.x * std::cos(y) + v.z * std::sin(y), v.y, -v.x * std::sin(y) + v.z * std::cos(y)};
}

// Every corner of the small car's body, seen from the chase camera, against
// the edges of a 16:9 view (1 is the edge): the largest; 99 behind the eye.
double widestCorner(const json& d) {
  double widest = 0;
  // Half of a 60 degree vertical view. tanV is about 0.577, and the 16:9 shape widens it to a tanH
  // of about 1.026.
  const double tanV = std::tan(30 * M_PI / 180), tanH = tanV * 16 / 9;
  const json& cam = object(d, "CarCameraRig/Camera");
  const json& car = object(d, "Car_Small");
  // 99 lies far above the 0.9 that the tests allow, so a missing camera or car fails them and does
  // not count as in frame.
  if (cam.is_null() || car.is_null()) return 99;
  const V3 eye = vec(cam["position"]);
  // The camera's forward, right and up axes in the world. Dot products with them give a point's
  // place as the camera sees it.
  const V3 f = turn(cam["euler"], {0, 0, 1}), r = turn(cam["euler"], {1, 0, 0}), u = turn(cam["euler"], {0, 1, 0});
  // The car's origin is at the bottom middle of its body: the corners lie 0.83 to each side, 1.9
  // to the front and back, and from 0 to 1.4 in height.
  for (double x : {-0.83, 0.83})
    for (double y : {0.0, 1.4})
      for (double z : {-1.9, 1.9}) {
        const V3 p = vec(car["position"]) + turn(car["euler"], {x, y, z}) - eye;
        const double ahead = dot(p, f);
        // Must come before the division. A corner behind the eye has a negative distance, and fabs
        // would make it look like an ordinary point in view.
        if (ahead < 0.1) return 99;
        // A corner 5 m ahead and 2 m to the right gives 2 / 5 / 1.026, about 0.39 of the way to
        // the side edge. The larger of the side and height shares counts.
        widest = std::max({widest, std::fabs(dot(p, r) / ahead / tanH), std::fabs(dot(p, u) / ahead / tanV)});
      }
  return widest;
}
// The same over the dumps d0 ... of a run.
double widestCorner(const std::filesystem::path& dir, int dumps) {
  double widest = 0;
  for (int i = 0; i < dumps; ++i) {
    json d = readJson(dir / ("d" + std::to_string(i) + ".json"));
    if (d.is_discarded()) return 99;
    // Keeps the worst dump, so one moment with a corner out of view fails the whole run.
    widest = std::max(widest, widestCorner(d));
  }
  return widest;
}

// ---------------------------------------------------------------- off the map

TEST(OffTheMap, WalkingOffTownsEdgeComesBackAtTheSpawnPoint) {
  auto dir = workDir("off-the-map-walk");
  const std::string script =
      "wait 30\n"
      "dump start.json\n"
      "set Player PlayerControllerRigidbody.rotation [0, 180, 0]\n"  // the map's south edge, 80 m away
      "wait 30\n"
      "key down W\n"
      "wait 1100\n"
      "key up W\n"
      "dump falling.json\n"
      "wait 400\n"
      "dump back.json\n"
      "quit\n";
  RunResult run = runProgram(dir, script, "--scene Town");
  ASSERT_EQ(run.status, 0) << run.log;
  json start = readJson(dir / "start.json"), falling = readJson(dir / "falling.json"),
       back = readJson(dir / "back.json");
  for (const json* d : {&start, &falling, &back}) ASSERT_FALSE(d->is_discarded());
  const V3 spawn = positionOf(start, "Player");  // where the map puts the player
  // Shows that the player really left the map. Without it, one who was stopped at the edge and
  // never fell could not be told from one who was brought back.
  EXPECT_LT(positionOf(falling, "Player").y, -5.0) << "walked off the edge";
  const V3 home = positionOf(back, "Player");
  EXPECT_LT(std::hypot(home.x - spawn.x, home.z - spawn.z), 0.5) << "back at the spawn point";
  EXPECT_NEAR(home.y, spawn.y, 0.5) << "standing on the street";
  // The speed gained in the fall must be gone too, not just the position put right.
  EXPECT_LT(len(vec(fieldsAt(back, "Player", "Rigidbody")["velocity"])), 0.5) << "at rest";
  EXPECT_NE(run.log.find("back at the map's spawn point"), std::string::npos);
}

TEST(OffTheMap, DrivingOffTownsEdgeBringsTheDriverBackOnFootAtTheSpawnPoint) {
  auto dir = workDir("off-the-map-drive");
  // The parked car faces north along the cross street, 154 m from the edge.
  std::string script =
      "wait 30\n"
      "dump start.json\n"
      "call Services SitdownHelper.SitDown\n"
      "wait 10\n"
      "key down W\n"
      "wait 720\n"
      "dump over.json\n"
      "key up W\n";
  // Every 5 frames while the car falls and the driver comes home.
  for (int i = 0; i < 72; ++i) script += "wait 5\ndump f" + std::to_string(i) + ".json\n";
  script += "dump back.json\nquit\n";
  RunResult run = runProgram(dir, script, "--scene Town");
  ASSERT_EQ(run.status, 0) << run.log;
  json start = readJson(dir / "start.json"), over = readJson(dir / "over.json"), back = readJson(dir / "back.json");
  for (const json* d : {&start, &over, &back}) ASSERT_FALSE(d->is_discarded());
  EXPECT_LT(positionOf(over, "Car_Small").y, -2.0) << "the car went over the edge";
  // value() gives null when the key is absent, and null does not equal true, so a missing field
  // fails here and does not throw.
  EXPECT_EQ(fieldsAt(over, "Car_Small/DriverSeat", "Sitdown").value("sit", json()), true) << "with its driver";
  EXPECT_NE(run.log.find("\"Car_Small\" fell below"), std::string::npos);
  EXPECT_EQ(objectAt(back, "Car_Small"), nullptr);
  // Handed back by the fallen car, the driver never stands in the void.
  int onFoot = 0;
  // 72 dumps, 5 frames apart, cover 360 frames of the fall and the return. A single dump at the
  // end would miss a driver who appeared below the map for a moment.
  for (int i = 0; i < 72; ++i) {
    json f = readJson(dir / ("f" + std::to_string(i) + ".json"));
    ASSERT_FALSE(f.is_discarded());
    // While the driver is still seated the Player object is inactive, and its position says
    // nothing yet.
    if (!activeAt(f, "Player")) continue;
    ++onFoot;
    EXPECT_GT(positionOf(f, "Player").y, -1.0) << "dump " << i;
  }
  // Makes sure that at least one dump showed the driver on foot; otherwise the height check above
  // would never have run.
  EXPECT_GT(onFoot, 0);

  const V3 spawn = positionOf(start, "Player");
  const V3 home = positionOf(back, "Player");
  // Coming home has to undo all of the seat's state: the player active, the helper no longer
  // sitting, the on-foot panel in place of the car's, and the chase camera off.
  EXPECT_TRUE(activeAt(back, "Player")) << "on foot";
  EXPECT_LT(std::hypot(home.x - spawn.x, home.z - spawn.z), 0.5) << "back at the spawn point";
  EXPECT_NEAR(home.y, spawn.y, 0.5);
  EXPECT_EQ(fieldsOf(back, "SitdownHelper").value("sit", json()), false);
  EXPECT_TRUE(activeAt(back, "HUD/PlayPanel"));
  EXPECT_FALSE(activeAt(back, "HUD/CarPanel"));
  EXPECT_FALSE(activeAt(back, "CarCameraRig"));
}

// ---------------------------------------------------------------- a tipped car

TEST(TippedCar, AfterTwoSecondsOnItsRoofRightTheCarAndRStandItOnItsWheels) {
  auto dir = workDir("tipped-car");
  const std::string script =
      "wait 30\n"
      "call Services SitdownHelper.SitDown\n"
      "wait 10\n"
      "key press R\n"  // upright: R does nothing
      "wait 5\n"
      "dump upright.json\n"
      // A shove up and a roll about the car's length lay it on its roof.
      "set Car_Small Rigidbody.velocity [0, 3, 0]\n"
      "set Car_Small Rigidbody.angular_velocity [0, 0, 300]\n"
      "wait 100\n"
      "dump lying.json\n"
      "wait 90\n"
      "dump offered.json\n"
      "key press R\n"
      "wait 3\n"
      "dump righted.json\n"
      "wait 120\n"
      "dump settled.json\n"
      "key down W\n"
      "wait 120\n"
      "dump drives.json\n"
      "quit\n";
  RunResult run = runProgram(dir, script, "--scene Town");
  ASSERT_EQ(run.status, 0) << run.log;
  json upright = readJson(dir / "upright.json"), lying = readJson(dir / "lying.json"),
       offered = readJson(dir / "offered.json"), righted = readJson(dir / "righted.json"),
       settled = readJson(dir / "settled.json"), drives = readJson(dir / "drives.json");
  for (const json* d : {&upright, &lying, &offered, &righted, &settled, &drives}) ASSERT_FALSE(d->is_discarded());
  // Height of the car's up axis: 1 on its wheels, 0 on its side, -1 on its roof. It does not
  // depend on the heading.
  auto upOf = [](const json& d) { return turn(object(d, "Car_Small")["euler"], {0, 1, 0}).y; };

  EXPECT_GT(upOf(upright), 0.99);
  EXPECT_FALSE(activeAt(upright, "HUD/CarPanel/RightCar"));
  // First and last find agree only if the word is in the log at most once. The search for the
  // car's own line further down shows that it is there, so just one of the two presses of R
  // righted the car.
  EXPECT_EQ(run.log.find("righted"), run.log.rfind("righted")) << "R on an upright car does nothing";

  // Stops the test if the shove did not tip the car, since nothing after it would mean anything.
  ASSERT_LT(upOf(lying), -0.5) << "on its roof";
  // 100 frames at 60 a second are about 1.7 s, rolling included, so the button must still be
  // hidden. The 90 more before the next dump bring it to about 3.2 s, past the limit.
  EXPECT_FALSE(activeAt(lying, "HUD/CarPanel/RightCar")) << "not before it has lain there 2 s";
  EXPECT_LT(upOf(offered), -0.5);
  EXPECT_TRUE(activeAt(offered, "HUD/CarPanel/RightCar")) << "the button shows";
  EXPECT_EQ(textAt(offered, "HUD/CarPanel/RightCar/Label"), "Right the car");
  EXPECT_LT(widestCorner(offered), 0.9) << "the chase camera, upright above the road, still sees the car";
  EXPECT_GT(positionOf(offered, "CarCameraRig/Camera").y, 1.0);

  EXPECT_GT(upOf(righted), 0.99) << "R turned it upright";
  const double headingBefore = object(offered, "Car_Small")["euler"][1].get<double>();
  // On its roof the heading reads half a turn off together with the roll; compare forwards instead.
  const V3 fBefore = turn(object(offered, "Car_Small")["euler"], {0, 0, 1});
  const V3 fAfter = turn(object(righted, "Car_Small")["euler"], {0, 0, 1});
  // The dot product of the two forwards on the ground. 0.95 allows about 18 degrees between them.
  EXPECT_GT(fBefore.x * fAfter.x + fBefore.z * fAfter.z, 0.95) << "facing the way it lay, heading " << headingBefore;
  EXPECT_FALSE(activeAt(righted, "HUD/CarPanel/RightCar"));
  EXPECT_NE(run.log.find("car: \"Car_Small\" righted"), std::string::npos);
  // righted.json comes 3 frames after the key and shows the turn itself. This dump, 120 frames
  // later, shows that the car did not tip over again as it came down.
  EXPECT_GT(upOf(settled), 0.98) << "it landed on its wheels";
  EXPECT_LT(positionOf(settled, "Car_Small").y, 0.3);
  EXPECT_GT(fieldsAt(drives, "Car_Small", "CarController").value("forwardSpeed", 0.0), 3.0) << "and drives on";
}

// ---------------------------------------------------------------- parked cars

TEST(ParkedCars, TheGravityGunCarriesOneAndASaveHoldsEachCarOnce) {
  auto dir = workDir("parked-cars");
  // The parked car stands 7 m ahead and 30 degrees to the right, a metre below the eye.
  const std::string script =
      "wait 30\n"
      "dump start.json\n"
      "set Player PlayerControllerRigidbody.rotation [8, 30, 0]\n"
      "wait 30\n"
      "mouse click Left\n"
      "wait 10\n"
      "set Player PlayerControllerRigidbody.rotation [8, 0, 0]\n"
      "wait 90\n"
      "dump carried.json\n"
      "mouse click Left\n"
      "wait 120\n"
      "dump dropped.json\n"
      "call SaveAndLoad SaveAndLoad.Save parked\n"
      "wait 2\n"
      "quit\n";
  RunResult run = runProgram(dir, script, "--scene Town");
  ASSERT_EQ(run.status, 0) << run.log;
  json start = readJson(dir / "start.json"), carried = readJson(dir / "carried.json"),
       dropped = readJson(dir / "dropped.json");
  for (const json* d : {&start, &carried, &dropped}) ASSERT_FALSE(d->is_discarded());
  const V3 parked = positionOf(start, "Car_Small");
  const V3 held = positionOf(carried, "Car_Small");
  EXPECT_GT(len(held - parked), 2.0) << "the gun took the car along with the view";
  // At 7 m and 30 degrees the car starts 7 * sin 30 = 3.5 m to the right of the player. With the
  // view turned to 0 it should hang nearly straight ahead, so its x drops by more than 2.
  EXPECT_LT(held.x, parked.x - 2.0) << "to the left, where the view turned";
  const V3 left = positionOf(dropped, "Car_Small");

  const std::string file = readFile(dir / "Assets/SavePc/parked.xml");
  ASSERT_FALSE(file.empty()) << run.log;
  // rfind with position 0 can match only at the very start, so this means "begins with".
  // MapObjects="1" marks a save that holds the map's own cars.
  EXPECT_EQ(file.rfind("<Town MapObjects=\"1\">", 0), 0u) << file.substr(0, 80);
  EXPECT_NE(file.find("<Car_Small "), std::string::npos);
  EXPECT_NE(file.find("<Pickup "), std::string::npos);

  // Opened again: each car stands once, the carried one where it was left.
  std::ofstream(dir / "prefs.json") << R"({"Level": "parked.xml"})";
  // Level in prefs.json picks the save, so no menu is needed. The stream that wrote it was a
  // temporary, closed at the end of its statement, and the file is complete before the program
  // starts.
  RunResult again = runProgram(dir, "wait 5\ndump first.json\nwait 60\ndump opened.json\nquit\n", "--scene Town");
  ASSERT_EQ(again.status, 0) << again.log;
  json first = readJson(dir / "first.json"), opened = readJson(dir / "opened.json");
  for (const json* d : {&first, &opened}) ASSERT_FALSE(d->is_discarded());
  // Counted soon after opening and again 60 frames later, so neither a second car that is there
  // only at first nor one that turns up late gets through.
  for (const json* d : {&first, &opened}) {
    EXPECT_EQ(countNamed(*d, "Car_Small"), 1);
    EXPECT_EQ(countNamed(*d, "Pickup"), 1);
  }
  EXPECT_LT(len(positionOf(opened, "Car_Small") - left), 0.3) << "where the player left it";
  EXPECT_LT(len(positionOf(opened, "Pickup") - positionOf(start, "Pickup")), 0.3);

  // A save from before the mark holds no parked car: the map's stay.
  std::ofstream(dir / "Assets/SavePc/older.xml")
      << "<Town>\n  <Block_1x1 Px=\"0\" Py=\"1\" Pz=\"-30\" Rx=\"0\" Ry=\"0\" Rz=\"0\" Vx=\"0\" Vy=\"0\" Vz=\"0\" "
         "Mass=\"10\" Gravity=\"True\" Kinematic=\"False\" />\n</Town>\n";
  // This save has no MapObjects mark and no car in it, unlike the one above.
  std::ofstream(dir / "prefs.json") << R"({"Level": "older.xml"})";
  RunResult older = runProgram(dir, "wait 30\ndump older.json\nquit\n", "--scene Town");
  ASSERT_EQ(older.status, 0) << older.log;
  json o = readJson(dir / "older.json");
  ASSERT_FALSE(o.is_discarded());
  // The block is in the file only, so it shows that the save was really loaded and that the cars
  // below are not just those of a fresh map.
  EXPECT_EQ(countNamed(o, "Block_1x1"), 1);
  EXPECT_EQ(countNamed(o, "Car_Small"), 1);
  // Compared with the position from the first run's start, not with the place where the gun
  // dropped the car: nothing from the other save may carry over.
  EXPECT_LT(len(positionOf(o, "Car_Small") - parked), 0.3) << "parked where the map parks it";
  EXPECT_EQ(countNamed(o, "Pickup"), 1);
}

// ---------------------------------------------------------------- seats

TEST(SeatsOnTown, ASquareBenchIsAChairWithItsOwnHintsAndOneButtonGetsOut) {
  auto dir = workDir("seats-town-bench");
  // From the spawn point the west bench of the square lies 62 m away,
  // 15.8 degrees right of north; flying keeps the way clear.
  const std::string script =
      "wait 30\n"
      "set Player PlayerControllerRigidbody.rotation [0, 15.8, 0]\n"
      "wait 30\n"
      "key press F\n"
      "key down W\n"
      "wait 356\n"
      "key up W\n"
      "wait 20\n"
      "key press F\n"
      "wait 60\n"
      "dump at-bench.json\n"
      "key press E\n"
      "wait 5\n"
      "dump on-bench.json\n"
      "key press E\n"
      "wait 5\n"
      "dump stood.json\n"
      "quit\n";
  RunResult run = runProgram(dir, script, "--scene Town");
  ASSERT_EQ(run.status, 0) << run.log;
  json at = readJson(dir / "at-bench.json"), on = readJson(dir / "on-bench.json"), stood = readJson(dir / "stood.json");
  for (const json* d : {&at, &on, &stood}) ASSERT_FALSE(d->is_discarded());
  const std::string seat = "Map/SquareBench1Seat";
  ASSERT_NE(objectAt(at, seat), nullptr);
  EXPECT_TRUE(activeAt(at, "HUD/SitButton")) << "beside the bench, the sit button shows; the player is at "
                                              << positionOf(at, "Player").x << ", " << positionOf(at, "Player").z;
  EXPECT_EQ(textAt(at, "HUD/SitButton/Label"), "Sit");
  // The id ties the button to this very bench. The label "Sit" alone would read the same beside
  // any other seat.
  EXPECT_EQ(fieldsOf(at, "SitdownHelper").value("last_vehicle", json()), object(at, seat)["id"]);

  EXPECT_EQ(fieldsAt(on, seat, "Sitdown").value("sit", json()), true) << "E sat down on the bench";
  EXPECT_TRUE(activeAt(on, seat + "/View")) << "its own view";
  EXPECT_EQ(textAt(on, "HUD/CarPanel/DriveHints"), "E stand up\nQ tools   Esc pause") << "no car keys on a bench";
  EXPECT_EQ(textAt(on, "HUD/SitButton/Label"), "Stand up");
  EXPECT_TRUE(activeAt(on, "HUD/SitButton"));
  // The object must not exist at all; a hidden one would fail this check too.
  EXPECT_EQ(objectAt(on, "HUD/CarPanel/StandUp"), nullptr) << "one button to get out, not two";
  EXPECT_FALSE(activeAt(on, "HUD/CarPanel/RightCar"));

  EXPECT_EQ(fieldsAt(stood, seat, "Sitdown").value("sit", json()), false) << "E stood up";
  EXPECT_TRUE(activeAt(stood, "Player"));
  EXPECT_EQ(textAt(stood, "HUD/SitButton/Label"), "Sit");
}

TEST(SeatsOnTown, InACarTheHintsNameItsKeysAndTheOneButtonReadsGetOut) {
  auto dir = workDir("seats-town-car");
  // Here the player walks up to the car and presses E, where other tests call SitDown directly, so
  // the way in through the key is covered as well.
  const std::string script =
      "wait 30\n"
      "set Player PlayerControllerRigidbody.rotation [0, 33, 0]\n"
      "wait 5\n"
      "key down W\n"
      "wait 60\n"
      "key up W\n"
      "wait 10\n"
      "key press E\n"
      "wait 5\n"
      "dump in-car.json\n"
      "key press E\n"
      "wait 5\n"
      "dump out.json\n"
      "quit\n";
  RunResult run = runProgram(dir, script, "--scene Town");
  ASSERT_EQ(run.status, 0) << run.log;
  json in = readJson(dir / "in-car.json"), out = readJson(dir / "out.json");
  for (const json* d : {&in, &out}) ASSERT_FALSE(d->is_discarded());
  // The hints and labels below make sense only with the driver in this seat, so the test ends here
  // if E did not reach it.
  ASSERT_EQ(fieldsAt(in, "Car_Small/DriverSeat", "Sitdown").value("sit", json()), true);
  EXPECT_NE(textAt(in, "HUD/CarPanel/DriveHints").find("Space hand brake"), std::string::npos);
  EXPECT_NE(textAt(in, "HUD/CarPanel/DriveHints").find("R right the car"), std::string::npos);
  EXPECT_EQ(textAt(in, "HUD/SitButton/Label"), "Get out");
  EXPECT_TRUE(activeAt(in, "HUD/SitButton"));
  EXPECT_EQ(objectAt(in, "HUD/CarPanel/StandUp"), nullptr);
  EXPECT_EQ(fieldsAt(out, "Car_Small/DriverSeat", "Sitdown").value("sit", json()), false);
  EXPECT_EQ(textAt(out, "HUD/SitButton/Label"), "Sit");
}

// ---------------------------------------------------------------- the chase camera

TEST(ChaseCamera, KeepsTheCarInFrameThroughAFullLockCorner) {
  // Two run-ups, 120 and 300 frames of W, so that the corner is entered at different speeds.
  for (int runUp : {120, 300}) {
    SCOPED_TRACE(runUp);
    // Each run-up has a folder of its own. Both write d0 to d59, and dumps left by the first could
    // otherwise be read as the second's.
    auto dir = workDir("chase-camera-corner-" + std::to_string(runUp));
    std::string script = "wait 30\ncall Services SitdownHelper.SitDown\nwait 10\nkey down W\nwait " +
                         std::to_string(runUp) + "\nkey down A\n";
    // 60 dumps, 5 frames apart, follow 300 frames of the corner with W and A both still held.
    for (int i = 0; i < 60; ++i) script += "wait 5\ndump d" + std::to_string(i) + ".json\n";
    script += "quit\n";
    RunResult run = runProgram(dir, script, "--scene Town");
    ASSERT_EQ(run.status, 0) << run.log;
    json last = readJson(dir / "d59.json");
    ASSERT_FALSE(last.is_discarded());
    // remainder brings the heading into -180 to 180, so 359.5 reads as -0.5 and does not count as
    // a turn. The car starts out facing north, and a change of over 1 degree shows that it did
    // steer.
    EXPECT_GT(std::fabs(std::remainder(object(last, "Car_Small")["euler"][1].get<double>(), 360.0)), 1.0);
    EXPECT_LT(widestCorner(dir, 60), 0.9) << "the whole car stays in the view";
  }
}

// ---------------------------------------------------------------- seated spawn

TEST(SeatedSpawn, ABlockSpawnedFromTheCarLandsAheadOfItInTheChaseView) {
  auto dir = workDir("seated-spawn");
  // The block is spawned with Space, the hand brake, held for 90 frames already and let go only
  // after another 30, so that the car does not drive on into the block or away from it.
  const std::string script =
      "wait 30\n"
      "call Services SitdownHelper.SitDown\n"
      "wait 10\n"
      "key down W\n"
      "wait 120\n"
      "key up W\n"
      "key down Space\n"
      "wait 90\n"
      "call Services GameManager.Buld Block_1x1\n"
      "wait 30\n"
      "key up Space\n"
      "dump spawned.json\n"
      "quit\n";
  RunResult run = runProgram(dir, script, "--scene Town");
  ASSERT_EQ(run.status, 0) << run.log;
  json d = readJson(dir / "spawned.json");
  ASSERT_FALSE(d.is_discarded());
  ASSERT_EQ(countNamed(d, "Block_1x1"), 1);
  const json& car = object(d, "Car_Small");
  const V3 ahead = turn(car["euler"], {0, 0, 1});
  const V3 block = positionOf(d, "Block_1x1") - positionOf(d, "Car_Small");
  // The distance is measured along the car's own forward axis, so the check holds whatever way the
  // car points after the drive.
  EXPECT_GT(dot(block, ahead), 2.5) << "past the car's front (1.9 m from its middle)";
  EXPECT_LT(dot(block, ahead), 8.0);
  EXPECT_LT(std::fabs(dot(block, turn(car["euler"], {1, 0, 0}))), 1.0) << "straight ahead";
  // And the chase camera sees it.
  const json& cam = object(d, "CarCameraRig/Camera");
  const V3 p = positionOf(d, "Block_1x1") - vec(cam["position"]);
  const double along = dot(p, turn(cam["euler"], {0, 0, 1}));
  // Rules out a block behind or right at the camera before the divisions below, where a negative
  // distance would pass for a point in view.
  ASSERT_GT(along, 1.0);
  // The same view limits as in widestCorner, about 1.026 to the side and 0.577 up and down, but
  // for the block's position alone and not its corners.
  EXPECT_LT(std::fabs(dot(p, turn(cam["euler"], {1, 0, 0})) / along), std::tan(30 * M_PI / 180) * 16 / 9);
  EXPECT_LT(std::fabs(dot(p, turn(cam["euler"], {0, 1, 0})) / along), std::tan(30 * M_PI / 180));
}

// ---------------------------------------------------------------- touch

TEST(TouchDriving, TheDrivingPanelPausesAndOpensTheTools) {
  auto dir = workDir("touch-driving-panel");
  // Resume has to come before the tools button, because the pause menu is still open until then.
  // Each step is dumped before the next click changes the panels.
  const std::string script =
      "wait 30\n"
      "call Services SitdownHelper.SitDown\n"
      "wait 5\n"
      "dump seated.json\n"
      "click HUD/CarPanel/PauseButton\n"
      "wait 3\n"
      "dump paused.json\n"
      "click HUD/PauseMenu/Box/Resume\n"
      "wait 3\n"
      "click HUD/CarPanel/ToolsButton\n"
      "wait 3\n"
      "dump tools.json\n"
      "click HUD/ToolMenu/Close\n"
      "wait 3\n"
      "dump closed.json\n"
      "quit\n";
  RunResult run = runProgram(dir, script, "--scene Town --mobile");
  ASSERT_EQ(run.status, 0) << run.log;
  json seated = readJson(dir / "seated.json"), paused = readJson(dir / "paused.json"),
       tools = readJson(dir / "tools.json"), closed = readJson(dir / "closed.json");
  for (const json* d : {&seated, &paused, &tools, &closed}) ASSERT_FALSE(d->is_discarded());
  EXPECT_TRUE(activeAt(seated, "HUD/CarPanel/PauseButton"));
  EXPECT_TRUE(activeAt(seated, "HUD/CarPanel/ToolsButton"));
  EXPECT_TRUE(activeAt(paused, "HUD/PauseMenu")) << "a seated touch player can pause, save and leave";
  EXPECT_EQ(paused["time_scale"], 0.0);
  EXPECT_TRUE(activeAt(tools, "HUD/ToolMenu"));
  // The tool menu takes the place of the driving panel, so closing it has to bring that panel
  // back; the checks on closed.json below cover this.
  EXPECT_FALSE(activeAt(tools, "HUD/CarPanel"));
  EXPECT_FALSE(activeAt(closed, "HUD/ToolMenu"));
  EXPECT_TRUE(activeAt(closed, "HUD/CarPanel")) << "back at the wheel";
  EXPECT_FALSE(activeAt(closed, "HUD/PlayPanel")) << "not the on-foot panels under the seat";
}

}  // namespace
}  // namespace bw::e2e
