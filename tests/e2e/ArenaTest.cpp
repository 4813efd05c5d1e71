// The Arena through the real program: its hunters walk the navigation mesh
// to the player around the barrier, re-plan on every sixth frame, hit on
// contact and then every 3 s (the third hit shows the death panel, and they
// go on), rest no longer while the game is paused, and never notice a player
// who was away when they started; its health pickups turn, give one life
// each and go. Opened from the main menu like the other maps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

using nlohmann::json;

constexpr const char* kHunter = "Enemies/Enemy[0]";  // starts behind the barrier
constexpr int kEvery = 30;                           // frames between dumps
constexpr int kRestFrames = 180;                     // 3 s at 60 frames a second

// The other two hunters stand still (speed 0), so that one hunter's hits are counted.
const std::string kOneHunter =
    "set Enemies/Enemy[1] NavMeshAgent.speed 0\n"
    "set Enemies/Enemy[2] NavMeshAgent.speed 0\n";

std::string dumpsEvery(int every, int count, const std::string& prefix) {
  std::string s;
  for (int i = 1; i <= count; ++i) s += "wait " + std::to_string(every) + "\ndump " + prefix + std::to_string(i) + ".json\n";
  return s;
}

int lifeIn(const json& dump) { return fieldsAt(dump, "Player", "PlayerControllerRigidbody")["life"].get<int>(); }
const json& hunter(const json& dump, const std::string& type, const char* path = kHunter) {
  return fieldsAt(dump, path, type);
}
V3 positionOf(const json& dump, const std::string& path) { return vec((*objectAt(dump, path))["position"]); }
double flatDistance(V3 a, V3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

struct Series {
  std::vector<json> dumps;
  // The index of the first dump after the first hit, or -1.
  int firstHit() const {
    for (size_t i = 0; i < dumps.size(); ++i)
      if (lifeIn(dumps[i]) < 3) return static_cast<int>(i);
    return -1;
  }
};

Series readSeries(const std::filesystem::path& dir, const std::string& prefix, int count) {
  Series s;
  for (int i = 1; i <= count; ++i) s.dumps.push_back(readJson(dir / (prefix + std::to_string(i) + ".json")));
  return s;
}

class ArenaChase : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new std::filesystem::path(workDir("arena-chase"));
    RunResult r = runProgram(*dir_, kOneHunter + dumpsEvery(kEvery, kDumps, "d") + "quit\n", "--scene Arena");
    status_ = r.status;
    log_ = new std::string(r.log);
    series_ = new Series(readSeries(*dir_, "d", kDumps));
  }
  static void TearDownTestSuite() {
    delete series_;
    delete log_;
    delete dir_;
  }
  static constexpr int kDumps = 44;  // 22 s
  static inline std::filesystem::path* dir_ = nullptr;
  static inline std::string* log_ = nullptr;
  static inline Series* series_ = nullptr;
  static inline int status_ = -1;
};

TEST_F(ArenaChase, TheHunterWalksToThePlayerAroundTheBarrier) {
  ASSERT_EQ(status_, 0) << *log_;
  const Series& s = *series_;
  int hit = s.firstHit();
  ASSERT_GT(hit, 2) << "the hunter never reached the player, or did at once";
  V3 player = positionOf(s.dumps[0], "Player");
  V3 start = positionOf(s.dumps[0], kHunter);
  EXPECT_GT(start.z, 8.0) << "starts behind the barrier (z = 2)";
  // Its plan bends round an end of the 16 m barrier.
  const json& path = hunter(s.dumps[1], "NavMeshAgent")["path"];
  ASSERT_GE(path.size(), 3u) << path.dump();
  double widest = 0;
  for (const json& corner : path) widest = std::max(widest, std::fabs(corner[0].get<double>()));
  EXPECT_GT(widest, 8.0) << path.dump();
  EXPECT_TRUE(hunter(s.dumps[1], "NavMeshAgent")["hasPath"].get<bool>());
  // And so does its walk: where it passes the barrier's line it is beyond its end.
  bool passed = false;
  for (int i = 0; i < hit; ++i) {
    V3 at = positionOf(s.dumps[i], kHunter);
    if (at.z > 1.0 && at.z < 3.0) {
      EXPECT_GT(std::fabs(at.x), 8.0) << "frame " << s.dumps[i]["frame"];
    }
    passed = passed || at.z < 1.0;
  }
  EXPECT_TRUE(passed);
  // When the first hit has landed, it stands at the player.
  EXPECT_LT(flatDistance(positionOf(s.dumps[hit], kHunter), player), 1.0);
  // A little slower than the player's walk.
  double speed = hunter(s.dumps[0], "NavMeshAgent")["speed"].get<double>();
  double walk = fieldsAt(s.dumps[0], "Player", "PlayerControllerRigidbody")["playerSpeed"].get<double>();
  EXPECT_LT(speed, walk);
  EXPECT_GT(speed, 0.6 * walk);
}

TEST_F(ArenaChase, ReplansOnEverySixthFrameWhileHuntingAndNotWhileResting) {
  const Series& s = *series_;
  int hit = s.firstHit();
  ASSERT_GT(hit, 2);
  for (int i = 0; i < hit; ++i) {
    const json& enemy = hunter(s.dumps[i], "EnemyController");
    long frame = s.dumps[i]["frame"].get<long>();
    long last = enemy["lastReplanFrame"].get<long>();
    EXPECT_EQ(last % 6, 0) << "frame " << frame;
    EXPECT_LE(frame - last, 6);
    if (i > 0) {
      // Thirty frames hold five multiples of six.
      EXPECT_EQ(enemy["replans"].get<int>() - hunter(s.dumps[i - 1], "EnemyController")["replans"].get<int>(), 5);
    }
  }
  // Across the dumps where it rests from its first hit, no new plan.
  int resting = 0;
  for (size_t i = hit; i + 1 < s.dumps.size(); ++i) {
    const json& a = hunter(s.dumps[i], "EnemyController");
    const json& b = hunter(s.dumps[i + 1], "EnemyController");
    if (!a["canCapture"].get<bool>() && !b["canCapture"].get<bool>() && lifeIn(s.dumps[i]) == lifeIn(s.dumps[i + 1])) {
      EXPECT_EQ(a["replans"], b["replans"]) << "frame " << s.dumps[i]["frame"];
      ++resting;
    }
  }
  EXPECT_GE(resting, 8);
}

TEST_F(ArenaChase, HitsOnContactThenEveryThreeSecondsAndGoesOnAfterTheDeathPanel) {
  const Series& s = *series_;
  int hit = s.firstHit();
  ASSERT_GT(hit, 0);
  // The first hit came between the two dumps around it; then one every 3 s
  // (the rest, and the next physics step in the zone).
  long after = s.dumps[hit]["frame"].get<long>(), before = s.dumps[hit - 1]["frame"].get<long>();
  for (const json& d : s.dumps) {
    long f = d["frame"].get<long>();
    auto hitsBy = [&](long first, long period) { return f < first ? 0L : 1 + (f - first) / period; };
    long most = hitsBy(before + 1, kRestFrames), least = hitsBy(after, kRestFrames + 3);
    int life = lifeIn(d);
    EXPECT_GE(life, 3 - most) << "frame " << f;
    EXPECT_LE(life, 3 - least) << "frame " << f;
    EXPECT_EQ(activeAt(d, "HUD/DeathPanel"), life <= 0) << "frame " << f;
  }
  const json& last = s.dumps.back();
  EXPECT_LE(lifeIn(last), -1) << "the hunter stopped after the death panel";
  int hits = 3 - lifeIn(last);
  size_t pos = 0;
  int logged = 0;
  while ((pos = log_->find("抓到玩家!", pos)) != std::string::npos) ++logged, ++pos;
  EXPECT_EQ(logged, hits);
  EXPECT_NE(log_->find("玩家受到3次伤害死亡,重新开始游戏"), std::string::npos);
  EXPECT_NE(log_->find("恢复移动!"), std::string::npos);
}

// The run above gives the frame of the first hit (the program runs headless
// at a fixed frame time, so a second run meets it at the same frame).
TEST(ArenaPause, PausedTheThreeSecondRestDoesNotRun) {
  auto dir = workDir("arena-pause-probe");
  RunResult probe = runProgram(dir, kOneHunter + dumpsEvery(kEvery, 24, "p") + "quit\n", "--scene Arena");
  ASSERT_EQ(probe.status, 0) << probe.log;
  Series s = readSeries(dir, "p", 24);
  int hit = s.firstHit();
  ASSERT_GT(hit, 0);
  long hitBy = s.dumps[hit]["frame"].get<long>();  // the first hit landed within the 30 frames before

  // The rest has run 30 to 60 frames when the game pauses for 600 frames.
  auto run = workDir("arena-pause");
  std::string script = kOneHunter + "wait " + std::to_string(hitBy - 1) + "\ndump hit.json\nwait 30\n" +
                       "key press Escape\nwait 2\ndump paused.json\nwait 600\ndump stillPaused.json\n"
                       "key press Escape\nwait 100\ndump resumed.json\nwait 60\ndump later.json\nquit\n";
  RunResult r = runProgram(run, script, "--scene Arena");
  ASSERT_EQ(r.status, 0) << r.log;
  json atHit = readJson(run / "hit.json"), paused = readJson(run / "paused.json"),
       still = readJson(run / "stillPaused.json"), resumed = readJson(run / "resumed.json"),
       later = readJson(run / "later.json");
  ASSERT_EQ(lifeIn(atHit), 2) << "the second run went otherwise";
  EXPECT_EQ(paused["time_scale"], 0.0);
  EXPECT_TRUE(activeAt(paused, "HUD/PauseMenu"));
  EXPECT_FALSE(hunter(still, "EnemyController")["canCapture"].get<bool>());
  EXPECT_EQ(lifeIn(still), 2);
  EXPECT_EQ(resumed["time_scale"], 1.0);
  // 130 to 160 frames of rest have run: still resting.
  EXPECT_FALSE(hunter(resumed, "EnemyController")["canCapture"].get<bool>());
  EXPECT_EQ(lifeIn(resumed), 2);
  // 190 to 220: rested, and hit again at once.
  EXPECT_EQ(lifeIn(later), 1);
}

TEST(ArenaAway, HuntersStartedWhileThePlayerIsInactiveNeitherChaseNorTurn) {
  auto dir = workDir("arena-away");
  // Before the first frame's starts the player object is made inactive (the
  // seat helper's button operation on the player, as a seat would), and is
  // made active again two seconds later.
  std::string script =
      "set Services SitdownHelper.sit_button Player\n"
      "call Services SitdownHelper.ActiveButton false\n"
      "wait 2\n"
      "dump away.json\n"
      "wait 118\n"
      "call Services SitdownHelper.ActiveButton true\n"
      "wait 240\n"
      "dump back.json\n"
      "quit\n";
  RunResult r = runProgram(dir, script, "--scene Arena");
  ASSERT_EQ(r.status, 0) << r.log;
  json away = readJson(dir / "away.json"), back = readJson(dir / "back.json");
  ASSERT_FALSE(activeAt(away, "Player"));
  ASSERT_TRUE(activeAt(back, "Player"));
  for (const char* path : {"Enemies/Enemy[0]", "Enemies/Enemy[1]", "Enemies/Enemy[2]"}) {
    SCOPED_TRACE(path);
    const json& enemy = fieldsAt(back, path, "EnemyController");
    EXPECT_TRUE(enemy["player"].is_null());
    EXPECT_EQ(enemy["replans"], 0);
    EXPECT_FALSE(fieldsAt(back, path, "NavMeshAgent")["hasPath"].get<bool>());
    EXPECT_LT(flatDistance(positionOf(back, path), positionOf(away, path)), 1e-3);
    EXPECT_NEAR((*objectAt(back, path))["euler"][1].get<double>(), 0.0, 1e-3);
  }
  EXPECT_EQ(lifeIn(back), 3);
  EXPECT_EQ(r.log.find("抓到玩家!"), std::string::npos);
}

int pickupsIn(const json& dump) {
  int n = 0;
  for (const auto& o : dump["objects"]) n += o["name"] == "HealthPack";
  return n;
}

TEST(ArenaPickups, EachGivesOneLifeAboveThreeAndGoesAndTheyTurnAtFortyDegreesASecond) {
  auto dir = workDir("arena-pickups");
  // From the start (0, -15) west through the pack at (-6, -14), on to about
  // (-8.1, -13.6), then north-east through the one at (6, -4).
  std::string script = kOneHunter +
                       "set Enemies/Enemy[0] NavMeshAgent.speed 0\n"
                       "wait 30\n"
                       "dump before.json\n"
                       "wait 60\n"
                       "dump turned.json\n"
                       "set Player PlayerControllerRigidbody.rotation [0, -80.54, 0]\n"
                       "wait 20\n"
                       "key down W\nwait 100\nkey up W\nwait 30\n"
                       "dump first.json\n"
                       "set Player PlayerControllerRigidbody.rotation [0, 55.67, 0]\n"
                       "wait 20\n"
                       "key down W\nwait 240\nkey up W\nwait 30\n"
                       "dump second.json\n"
                       "quit\n";
  RunResult r = runProgram(dir, script, "--scene Arena");
  ASSERT_EQ(r.status, 0) << r.log;
  json before = readJson(dir / "before.json"), turned = readJson(dir / "turned.json"),
       first = readJson(dir / "first.json"), second = readJson(dir / "second.json");
  EXPECT_EQ(pickupsIn(before), 5);
  EXPECT_EQ(lifeIn(before), 3);
  // 60 frames: 40 degrees about each pack's own up axis.
  for (const auto& o : before["objects"]) {
    if (o["name"] != "HealthPack") continue;
    const json* later = objectAt(turned, o["path"].get<std::string>());
    ASSERT_TRUE(later);
    double turn = std::fmod((*later)["euler"][1].get<double>() - o["euler"][1].get<double>() + 360.0, 360.0);
    EXPECT_NEAR(turn, 40.0, 0.1) << o["path"];
    EXPECT_NEAR((*later)["euler"][0].get<double>(), 0.0, 1e-3);
  }
  EXPECT_EQ(lifeIn(first), 4);
  EXPECT_EQ(pickupsIn(first), 4);
  EXPECT_EQ(lifeIn(second), 5);
  EXPECT_EQ(pickupsIn(second), 3);
  EXPECT_NE(r.log.find("玩家吃到血包 = 4"), std::string::npos);
  EXPECT_NE(r.log.find("玩家吃到血包 = 5"), std::string::npos);
  EXPECT_EQ(r.log.find("玩家吃到血包 = 6"), std::string::npos);
}

// The Arena's services are the other maps' own: a chair spawned there shows
// the sit button when walked into, and E sits down in it.
TEST(ArenaSeats, AChairSpawnedOnArenaCanBeSatIn) {
  auto dir = workDir("arena-seats");
  std::string script = kOneHunter +
                       "set Enemies/Enemy[0] NavMeshAgent.speed 0\n"
                       "wait 30\n"
                       "set Player PlayerControllerRigidbody.rotation [60, 0, 0]\n"
                       "wait 10\n"
                       "call Services GameManager.Buld Chair\n"
                       "wait 60\n"
                       "dump near.json\n"
                       "key press E\n"
                       "wait 10\n"
                       "dump seated.json\n"
                       "quit\n";
  RunResult r = runProgram(dir, script, "--scene Arena");
  ASSERT_EQ(r.status, 0) << r.log;
  json near = readJson(dir / "near.json"), seated = readJson(dir / "seated.json");
  ASSERT_NE(objectAt(near, "Chair"), nullptr);
  EXPECT_TRUE(activeAt(near, "HUD/SitButton")) << "beside the chair, the sit button shows";
  EXPECT_EQ(fieldsAt(seated, "Chair/SeatPoint", "Sitdown").value("sit", json()), true);
  EXPECT_FALSE(activeAt(seated, "Player"));
  EXPECT_EQ(fieldsOf(seated, "SitdownHelper").value("sit", json()), true);
}

// The hunters are solid: a player who walls himself in with spawned blocks
// is not reached (they used to walk through props), and a hunter that
// reaches the player stands at the edge of the player's capsule, not inside
// the camera.
TEST(ArenaSolidHunters, AWallOfSpawnedBlocksKeepsThemOut) {
  auto dir = workDir("arena-walled-in");
  std::string script = "wait 10\n";
  // Ten 2 m blocks in a ring about 3 m round the player, spawned while the
  // hunters are still behind the barrier.
  for (int i = 0; i < 10; ++i)
    script += "set Player PlayerControllerRigidbody.rotation [25, " + std::to_string(36 * i) +
              ", 0]\nwait 20\ncall Services GameManager.Buld Block_2x1\nwait 5\n";
  script += dumpsEvery(100, 12, "w") + "quit\n";
  RunResult r = runProgram(dir, script, "--scene Arena");
  ASSERT_EQ(r.status, 0) << r.log;
  Series s = readSeries(dir, "w", 12);
  int blocks = 0;
  for (const auto& o : s.dumps[0]["objects"]) blocks += o["name"] == "Block_2x1";
  ASSERT_EQ(blocks, 10);
  const V3 player = positionOf(s.dumps.back(), "Player");
  for (const json& d : s.dumps) EXPECT_EQ(lifeIn(d), 3) << "frame " << d["frame"];
  EXPECT_EQ(r.log.find("抓到玩家!"), std::string::npos);
  // They came, and stand outside the wall.
  for (const char* path : {"Enemies/Enemy[0]", "Enemies/Enemy[1]", "Enemies/Enemy[2]"}) {
    const double d = flatDistance(positionOf(s.dumps.back(), path), player);
    EXPECT_GT(d, 2.2) << path;
    EXPECT_LT(d, 6.0) << path << " came up to the wall";
  }
}

TEST(ArenaSolidHunters, AHunterThatReachesThePlayerStandsAtTheEdgeOfHisCapsule) {
  auto dir = workDir("arena-edge");
  RunResult r = runProgram(dir, dumpsEvery(10, 120, "e") + "quit\n", "--scene Arena");
  ASSERT_EQ(r.status, 0) << r.log;
  Series s = readSeries(dir, "e", 120);
  ASSERT_GT(s.firstHit(), 0) << "the hunters reached the player";
  // The player's capsule is 0.4 m round, a hunter's body 0.45 m.
  double nearest = 1e9;
  for (const json& d : s.dumps)
    for (const char* path : {"Enemies/Enemy[0]", "Enemies/Enemy[1]", "Enemies/Enemy[2]"})
      nearest = std::min(nearest, flatDistance(positionOf(d, path), positionOf(d, "Player")));
  EXPECT_GT(nearest, 0.8);
  EXPECT_LT(nearest, 1.0);
}

// The HUD counts the lives on Arena; a health pack flashes the screen green
// and chimes; a hit flashes the damage overlay's own translucent red.
TEST(ArenaLives, TheHudCountsLivesAPickupFlashesAndChimesAHitFlashesRed) {
  auto dir = workDir("arena-lives");
  std::string script = kOneHunter +
                       "set Enemies/Enemy[0] NavMeshAgent.speed 0\n"
                       "wait 30\ndump start.json\n"
                       "set Player PlayerControllerRigidbody.rotation [0, -80.54, 0]\nwait 20\nkey down W\n";
  for (int i = 0; i < 30; ++i) script += "wait 3\ndump walk" + std::to_string(i) + ".json\n";
  script += "key up W\nwait 30\ndump after.json\n"
            "call Player PlayerControllerRigidbody.GetDamage\nwait 2\ndump hit.json\nquit\n";
  RunResult r = runProgram(dir, script, "--scene Arena");
  ASSERT_EQ(r.status, 0) << r.log;
  const json start = readJson(dir / "start.json"), after = readJson(dir / "after.json"), hit = readJson(dir / "hit.json");
  ASSERT_NE(objectAt(start, "HUD/Lives"), nullptr) << "the HUD has a lives readout";
  EXPECT_EQ(textAt(start, "HUD/Lives"), "Lives 3");
  EXPECT_EQ((*component(*objectAt(start, "HUD/Lives"), "Text"))["enabled"], true);
  EXPECT_EQ(textAt(after, "HUD/Lives"), "Lives 4");
  bool flashed = false, chimed = false;
  for (int i = 0; i < 30; ++i) {
    const json d = readJson(dir / ("walk" + std::to_string(i) + ".json"));
    if (lifeIn(d) < 4) continue;
    if (activeAt(d, "HUD/PickupFlash")) {
      const json& colour = fieldsAt(d, "HUD/PickupFlash", "Image")["color"];
      flashed = flashed || (colour[1].get<double>() > colour[0].get<double>() && colour[3].get<double>() > 0.05);
    }
    chimed = chimed || fieldsAt(d, "HUD/Lives", "AudioSource")["isPlaying"].get<bool>();
  }
  EXPECT_TRUE(flashed) << "a green flash after the pickup";
  EXPECT_TRUE(chimed) << "and its chime";
  EXPECT_EQ(textAt(hit, "HUD/Lives"), "Lives 3");
  ASSERT_TRUE(activeAt(hit, "HUD/DamageOverlay"));
  const json& red = fieldsAt(hit, "HUD/DamageOverlay", "Image")["color"];
  EXPECT_NEAR(red[0].get<double>(), 1.0, 1e-3);
  EXPECT_LT(red[1].get<double>(), 0.1) << "red, not white";
  EXPECT_LT(red[3].get<double>(), 0.5) << "translucent";
  EXPECT_GT(red[3].get<double>(), 0.2);
}

TEST(ArenaLives, AMapWithoutHuntersShowsNoLives) {
  auto dir = workDir("sandbox-lives");
  RunResult r = runProgram(dir, "wait 10\ndump d.json\nquit\n", "--scene Sandbox");
  ASSERT_EQ(r.status, 0) << r.log;
  const json d = readJson(dir / "d.json");
  ASSERT_NE(objectAt(d, "HUD/Lives"), nullptr);
  EXPECT_EQ((*component(*objectAt(d, "HUD/Lives"), "Text"))["enabled"], false);
}

TEST(ArenaFromTheMenu, TheMapsPanelOpensArena) {
  auto dir = workDir("arena-menu");
  RunResult r = runProgram(dir,
                           "wait 5\nclick Canvas/MainPanel/Play\nwait 2\n"
                           "dump maps.json\nclick Canvas/MapsPanel/Arena\nwait 30\ndump arena.json\nquit\n",
                           "--scene Menu");
  ASSERT_EQ(r.status, 0) << r.log;
  json maps = readJson(dir / "maps.json"), arena = readJson(dir / "arena.json");
  EXPECT_TRUE(activeAt(maps, "Canvas/MapsPanel/Arena"));
  EXPECT_EQ(textAt(maps, "Canvas/MapsPanel/Arena/Label").rfind("Arena\n", 0), 0u);
  EXPECT_EQ(arena["scene"], "Arena");
  EXPECT_EQ(arena["build_index"], 4);
  EXPECT_TRUE(activeAt(arena, "Player"));
  EXPECT_GT(fieldsOf(arena, "NavMeshSurface")["polygons"].get<int>(), 20);
  EXPECT_NE(r.log.find("navigation mesh of Arena"), std::string::npos);
}

}  // namespace
}  // namespace bw::e2e
