/*
 * Runs sound sources through an engine stepped frame by frame and compares two views of the
 * result: what AudioSource reports and what the device was told. The fixture swaps in a device
 * that only writes to a log, so a test builds a scene, calls Play or Stop, steps frames and then
 * reads both. Source state changes at the call itself, while voices are checked after a further
 * frame has passed the change on. The last tests set up their own engine to cover output without a
 * device, and read the samples of the built-in clips.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineFixture.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"

namespace bw::test {

namespace {

// What the device was told, for checking what a player would hear.
struct DeviceLog {
  // Counts of calls, not of live voices: a voice made and given back leaves both at 1.
  int created = 0, released = 0;
  std::vector<std::string> starts;  // clip names
  // Indexed by voice number and sized up front, because the device writes to a slot without
  // growing the list. The 64 must match the wrap in createVoice.
  std::vector<VoiceParams> lastParams = std::vector<VoiceParams>(64);
  std::vector<bool> paused = std::vector<bool>(64, false);
};

// Makes no sound and keeps only a reference to the log, so the log has to outlive the device.
class RecordingDevice : public AudioDevice {
 public:
  explicit RecordingDevice(DeviceLog& log) : log_(log) {}
  bool real() const override { return true; }
  int createVoice() override {
    ++log_.created;
    // Voices are numbered from 0, which is why tests with one sound read slot 0. After 63 the
    // numbers wrap to 0, keeping the index inside the log's lists; a 65th voice would share slot 0
    // with the first.
    return next_++ % 64;
  }
  void releaseVoice(int) override { ++log_.released; }
  void start(int, const std::shared_ptr<const AudioClip>& clip, bool, float) override {
    // A second start of the same clip adds a second entry, so the list's size counts restarts too.
    log_.starts.push_back(clip->name);
  }
  void setPaused(int voice, bool paused) override { log_.paused[static_cast<size_t>(voice)] = paused; }
  void update(int voice, const VoiceParams& p) override { log_.lastParams[static_cast<size_t>(voice)] = p; }

 private:
  DeviceLog& log_;
  int next_ = 0;
};

class AudioTest : public EngineTest {
 protected:
  // The system owns the device, while the fixture keeps the system and registers it by pointer.
  AudioTest() : audio_(std::make_unique<RecordingDevice>(device_)) { engine_.addSystem(&audio_); }
  // The path must name an object that the test has already built.
  AudioSource* source(const std::string& path) { return scene().find(path)->getComponent<AudioSource>(); }

  // Declared before audio_ because members are destroyed in reverse: the system and its device go
  // first, while the log they refer to still exists.
  DeviceLog device_;
  AudioSystem audio_;
};

TEST_F(AudioTest, LoopingSourcePlaysUntilStopped) {
  build(R"({"objects": [{"name": "Thruster", "components": [
    {"type": "AudioSource", "fields": {"clip": "ThrusterRoar", "loop": true, "playOnAwake": false}}]}]})");
  AudioSource* s = source("Thruster");
  frames(2);
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  EXPECT_TRUE(s->isPlaying());
  frames(300);  // 5 s, more than two passes of the 2 s loop
  EXPECT_TRUE(s->isPlaying());
  // After 5 s the position must have wrapped into the 2 s clip instead of counting on.
  EXPECT_LT(s->time(), AudioClips::find("ThrusterRoar")->length());
  EXPECT_EQ(device_.starts, std::vector<std::string>{"ThrusterRoar"});  // the device loops it, no restarts
  EXPECT_EQ(audio_.voiceCount(), 1);
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  // isPlaying has to drop at the call to Stop; the voice gets one frame to go back to the device.
  frames(1);
  EXPECT_EQ(audio_.voiceCount(), 0);
  EXPECT_EQ(device_.released, 1);
}

// A one-shot stops by itself once its length / pitch has passed in game time.
TEST_F(AudioTest, OneShotEndsAfterItsLengthInGameTime) {
  struct Case {
    float pitch, timeScale;
  };
  const float length = AudioClips::find("ToolGunShot")->length();
  const float dt = 1.0f / 60.0f;
  // With a clip of 0.3 s the four cases should last 0.3, 0.15, 0.6 and 0.6 s: double pitch halves
  // the time, while half pitch and half game speed each double it.
  for (Case c : {Case{1, 1}, Case{2, 1}, Case{0.5f, 1}, Case{1, 0.5f}}) {
    SCOPED_TRACE("pitch " + std::to_string(c.pitch) + ", time scale " + std::to_string(c.timeScale));
    GameObject* gun = scene().createObject("Gun");
    auto* s = gun->addComponent<AudioSource>();
    s->clip = "ToolGunShot";
    s->pitch = c.pitch;
    engine_.time().setTimeScale(c.timeScale);
    s->Play();
    int framesPlaying = 0;
    // The cap turns a source that never ends into a failed check instead of a test that hangs.
    while (s->isPlaying() && framesPlaying < 1000) {
      frames(1, dt);
      ++framesPlaying;
    }
    float heard = (framesPlaying - 1) * dt;  // the frame it started in gives it no time
    float expected = length / c.pitch / c.timeScale;
    // The end is only noticed on a frame boundary, so the measured time may be off by about a
    // frame.
    EXPECT_NEAR(heard, expected, 1.5f * dt);
    // Removes this case's source, with a frame to carry it out, before the next case changes the
    // time scale.
    scene().destroy(gun);
    frames(1);
  }
  engine_.time().setTimeScale(1);
}

TEST_F(AudioTest, PausedGameHoldsSoundsExceptThoseThatIgnoreTheTimeScale) {
  build(R"({"objects": [
    {"name": "Boom", "components": [{"type": "AudioSource", "fields": {"clip": "Explosion"}}]},
    {"name": "Click", "components": [{"type": "AudioSource", "fields": {"clip": "UIClick", "playOnAwake": false,
                                                                        "ignoreTimeScale": true}}]}]})");
  AudioSource* boom = source("Boom");
  AudioSource* click = source("Click");
  // Boom starts without a Play call, since playOnAwake is on unless the data turns it off. Ten
  // frames, less the one it starts in, give 0.15 s.
  frames(10);
  float before = boom->time();
  EXPECT_GT(before, 0.1f);
  engine_.time().setTimeScale(0);
  click->Play();
  // Five real seconds: far more than the click's 0.05 s, and no game time at all for the
  // explosion.
  frames(300);
  EXPECT_TRUE(boom->isPlaying());
  EXPECT_FLOAT_EQ(boom->time(), before);
  EXPECT_FALSE(click->isPlaying());  // ran out in real time although the game is paused
  // The explosion played first, so it holds voice 0.
  EXPECT_TRUE(device_.paused[0]);
  engine_.time().setTimeScale(1);
  // About 3.3 s of game time, enough for what is left of the 3 s explosion. It resumes from where
  // it was held.
  frames(200);
  EXPECT_FALSE(boom->isPlaying());
}

TEST_F(AudioTest, PlayAgainRestartsAndDisablingStops) {
  build(R"({"objects": [{"name": "Gun", "components": [
    {"type": "AudioSource", "fields": {"clip": "ToolGunShot", "playOnAwake": false}}]}]})");
  AudioSource* s = source("Gun");
  s->Play();
  // Long enough to pass 0.05 s, yet well short of the shot's 0.3 s, so the second Play hits a
  // sound still running.
  frames(6);
  float midway = s->time();
  EXPECT_GT(midway, 0.05f);
  // Play on a playing source goes back to the start at once, before a frame runs; the device hears
  // of it in the next frame.
  s->Play();
  EXPECT_EQ(s->time(), 0.0f);
  frames(1);
  EXPECT_EQ(device_.starts.size(), 2u);  // the shot is heard again from its start
  // Deactivating the object ends the sound without a Stop call.
  scene().find("Gun")->setActive(false);
  EXPECT_FALSE(s->isPlaying());
  frames(1);
  EXPECT_EQ(audio_.voiceCount(), 0);
  s->Play();  // an inactive source cannot play
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(log_.contains("cannot play while disabled or inactive"));
}

TEST_F(AudioTest, DestroyedSourceReleasesItsVoice) {
  build(R"({"objects": [{"name": "Car", "components": [
    {"type": "AudioSource", "fields": {"clip": "CarEngine", "loop": true}}]}]})");
  frames(2);
  EXPECT_EQ(audio_.voiceCount(), 1);
  // The loop would never end by itself and nobody calls Stop, so the release must come from the
  // destruction.
  scene().destroy(scene().find("Car"));
  frames(1);
  EXPECT_EQ(audio_.voiceCount(), 0);
  EXPECT_EQ(device_.released, 1);
}

TEST_F(AudioTest, MissingClipIsLoggedAndNothingPlays) {
  build(R"({"objects": [{"name": "S", "components": [
    {"type": "AudioSource", "fields": {"clip": "NoSuchSound"}}]}]})");
  AudioSource* s = source("S");
  // The source tries to play while the scene is built, so the missing clip is already logged
  // before the first frame.
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(log_.contains("no clip named \"NoSuchSound\""));
  frames(2);
  // No voice is even requested for a clip that does not exist.
  EXPECT_EQ(device_.created, 0);
}

// Sounds are placed in the listener's frame: x right, z ahead.
TEST_F(AudioTest, VoicesArePlacedRelativeToTheLatestListener) {
  build(R"({"objects": [
    {"name": "Head", "euler": [0, 90, 0], "components": [{"type": "AudioListener"}]},
    {"name": "Other", "position": [0, 0, 10], "components": [{"type": "AudioListener"}]},
    {"name": "Thruster", "position": [3, 0, 0], "components": [
      {"type": "AudioSource", "fields": {"clip": "ThrusterRoar", "loop": true, "spatialBlend": 1,
                                          "minDistance": 2, "maxDistance": 50}}]},
    {"name": "Menu", "position": [3, 0, 0], "components": [
      {"type": "AudioSource", "fields": {"clip": "ThrusterRoar", "loop": true, "spatialBlend": 0}}]}]})");
  frames(1);
  EXPECT_EQ(AudioListener::current(scene())->gameObject().name(), "Other");  // enabled last
  // Other stands at z 10 without rotation, so the thruster at (3, 0, 0) is 3 to the right and 10
  // behind.
  Vec3 rel = device_.lastParams[0].relativePosition;
  EXPECT_NEAR(rel.x, 3, 1e-4);
  EXPECT_NEAR(rel.z, -10, 1e-4);

  // With Other off, hearing falls back to Head, the listener that is still enabled.
  scene().find("Other")->setActive(false);
  frames(1);
  rel = device_.lastParams[0].relativePosition;  // the head faces +x: the thruster is straight ahead
  EXPECT_NEAR(rel.x, 0, 1e-4);
  EXPECT_NEAR(rel.z, 3, 1e-4);
  EXPECT_FLOAT_EQ(device_.lastParams[0].minDistance, 2);
  EXPECT_FLOAT_EQ(device_.lastParams[0].maxDistance, 50);
  // Menu stands exactly where the thruster does; only its spatialBlend of 0 makes the position
  // drop out.
  Vec3 flat = device_.lastParams[1].relativePosition;
  EXPECT_EQ(flat, Vec3{});  // 2D: at the ears
}

// A chase camera or a seat's own view carries no listener: with the
// player's ears off (the body is off while seated), the view that renders
// hears, not the world origin.
TEST_F(AudioTest, WithoutAListenerTheCameraInUseHears) {
  // Camera and engine share height and z, and differ by 6 along x. Turned 90 degrees, the camera
  // sees that x offset as distance ahead.
  build(R"({"objects": [
    {"name": "Chase", "position": [100, 2, 50], "euler": [0, 90, 0], "components": [{"type": "Camera"}]},
    {"name": "Engine", "position": [106, 2, 50], "components": [
      {"type": "AudioSource", "fields": {"clip": "CarEngine", "loop": true, "spatialBlend": 1,
                                          "minDistance": 4, "maxDistance": 80}}]}]})");
  source("Engine")->Play();
  frames(1);
  const Vec3 rel = device_.lastParams[0].relativePosition;
  EXPECT_NEAR(rel.x, 0, 1e-3) << "the camera faces +x: the engine is straight ahead";
  EXPECT_NEAR(rel.y, 0, 1e-3);
  EXPECT_NEAR(rel.z, 6, 1e-3) << "6 m away, not 118 m from the world origin";
}

TEST_F(AudioTest, CarEnginePitchFollowsTheField) {
  build(R"({"objects": [{"name": "Car", "components": [
    {"type": "AudioSource", "fields": {"clip": "CarEngine", "loop": true}}]}]})");
  AudioSource* s = source("Car");
  frames(1);
  // Writing the field is enough: the value reaches the device with the next frame, without a new
  // Play.
  s->pitch = 1.8f;
  frames(1);
  EXPECT_FLOAT_EQ(device_.lastParams[0].pitch, 1.8f);
  s->pitch = -3;  // not a playable rate: kept to the lowest
  frames(1);
  EXPECT_FLOAT_EQ(device_.lastParams[0].pitch, 0.05f);
}

TEST(AudioSystemDevice, HeadlessOneShotEndsOnTheNullDevice) {
  EngineConfig c;
  c.loadTemplates = false;
  c.headless = true;
  Engine engine(c);
  AudioSystem audio(AudioOutput::Silent);
  EXPECT_FALSE(audio.hasRealDevice());
  // The scene has to be active first, because engine.scene() is used below to create the object.
  engine.scenes().setActive(std::make_unique<Scene>("T"));
  engine.addSystem(&audio);
  auto* s = engine.scene().createObject("Gun")->addComponent<AudioSource>();
  s->clip = "ToolGunShot";
  s->Play();
  for (int i = 0; i < 15; ++i) engine.frame(1.0f / 60.0f);  // 0.23 s of a 0.3 s shot
  EXPECT_TRUE(s->isPlaying());
  // Now 21 frames, 20 of which count: 0.33 s, past the end of the shot.
  for (int i = 0; i < 6; ++i) engine.frame(1.0f / 60.0f);
  EXPECT_FALSE(s->isPlaying());
}

// OpenAL Soft reads its driver list when first used; no such driver means no
// device. The game goes on silently and still knows what is playing.
TEST(AudioSystemDevice, UnopenableDeviceFallsBackToSilence) {
  // Must be set before the AudioSystem is constructed, which is when the device is opened. The 1
  // replaces a value already in the environment.
  setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
  // Created ahead of the system so that it catches the message logged during construction.
  LogCapture log;
  EngineConfig c;
  c.loadTemplates = false;
  c.headless = false;
  Engine engine(c);
  AudioSystem audio(AudioOutput::DefaultDevice);
  // The environment belongs to the whole process, so the setting is removed as soon as the attempt
  // is over.
  unsetenv("ALSOFT_DRIVERS");
  EXPECT_FALSE(audio.hasRealDevice());
  EXPECT_TRUE(log.contains("no sound output device could be opened"));
  engine.scenes().setActive(std::make_unique<Scene>("T"));
  engine.addSystem(&audio);
  auto* s = engine.scene().createObject("Gun")->addComponent<AudioSource>();
  s->clip = "UIClick";
  s->Play();
  engine.frame(1.0f / 60.0f);
  EXPECT_TRUE(s->isPlaying());
  // Six frames in all, five of which count: 0.083 s against a click of 0.05 s.
  for (int i = 0; i < 5; ++i) engine.frame(1.0f / 60.0f);
  EXPECT_FALSE(s->isPlaying());
}

// The synthesised sounds exist, have sound in them and do not clip; the
// looping ones join without a click.
TEST(AudioClips, BuiltInSoundsAreUsable) {
  struct Case {
    const char* name;
    float length;
    bool loops;
  };
  for (Case c : {Case{"ToolGunShot", 0.3f, false}, Case{"ThrusterRoar", 2.0f, true}, Case{"CarEngine", 1.0f, true},
                 Case{"Explosion", 3.0f, false}, Case{"UIClick", 0.05f, false}, Case{"GravityGrab", 0.28f, false},
                 Case{"GravityDrop", 0.24f, false}, Case{"GravityFreeze", 0.5f, false}, Case{"WeldJoin", 0.45f, false},
                 Case{"Pickup", 0.45f, false}, Case{"ImpactWood", 0.18f, false}, Case{"ImpactMetal", 0.6f, false},
                 Case{"ImpactRubber", 0.15f, false}, Case{"ImpactIce", 0.25f, false},
                 Case{"ImpactBouncy", 0.3f, false}}) {
    SCOPED_TRACE(c.name);
    auto clip = AudioClips::find(c.name);
    // Stops here on a missing clip, since the lines below dereference it.
    ASSERT_NE(clip, nullptr);
    EXPECT_NEAR(clip->length(), c.length, 0.01f);
    double sum = 0, steps = 0;
    int peak = 0;
    for (size_t i = 0; i < clip->samples.size(); ++i) {
      sum += double(clip->samples[i]) * clip->samples[i];
      peak = std::max(peak, std::abs(int(clip->samples[i])));
      // The first sample has no predecessor, so n samples give n - 1 steps, the divisor used for
      // the mean below.
      if (i) steps += std::abs(int(clip->samples[i]) - int(clip->samples[i - 1]));
    }
    double rms = std::sqrt(sum / clip->samples.size()) / 32767.0;
    // Relative to full scale: 0.02 is an RMS of about 655 in sample units, enough to rule out a
    // silent clip.
    EXPECT_GT(rms, 0.02);
    // A sample at full scale already counts as clipped.
    EXPECT_LT(peak, 32767);
    if (c.loops) {
      double meanStep = steps / (clip->samples.size() - 1);
      // In a loop the first sample follows the last, so that jump is held to the clip's own
      // movement: with a mean step of 200, anything from 600 up would fail.
      EXPECT_LT(std::abs(int(clip->samples.front()) - int(clip->samples.back())), 3 * meanStep);
    }
  }
  EXPECT_EQ(AudioClips::find("Nope"), nullptr);
}

}  // namespace

}  // namespace bw::test
