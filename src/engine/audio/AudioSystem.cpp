/*
 * Turns the playing state of a scene's sources into device voices. Each audio pass advances the
 * playheads, ends or wraps clips that ran out, gives a playing source a voice if it has none, and
 * sends the voice its parameters. Voices whose source no longer plays are released at the end of
 * the pass and when a scene unloads. The device never reports back: game time alone decides when a
 * sound ends.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"

namespace bw {

// Both constructors leave device_ non-null, which the rest of the class relies on.
AudioSystem::AudioSystem(AudioOutput output) {
  if (output == AudioOutput::DefaultDevice) device_ = AudioDevice::openDefault();
  if (!device_) device_ = AudioDevice::makeNull();
  AudioClips::names();  // synthesise the built-in sounds now, not on the first shot
}

AudioSystem::AudioSystem(std::unique_ptr<AudioDevice> device) : device_(std::move(device)) {
  if (!device_) device_ = AudioDevice::makeNull();
}

AudioSystem::~AudioSystem() {
  // An engine that outlives this system leaves it when EngineSystem ends.
  for (Voice& v : voices_)
    if (v.id >= 0) device_->releaseVoice(v.id);
}

AudioSystem::Voice* AudioSystem::voiceOf(const AudioSource& source) {
  for (Voice& v : voices_)
    if (v.owner == &source) return &v;
  return nullptr;
}

// A voice outlives its use when its source stopped, was disabled or destroyed
// (also with its whole scene).
void AudioSystem::releaseStale() {
  // The predicate also releases the device voice, which works because remove_if tests each element
  // exactly once.
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                               [&](const Voice& v) {
                                 AudioSource* s = v.owner.get();
                                 bool live = s && s->playing_ && s->isActiveAndEnabled();
                                 if (!live && v.id >= 0) device_->releaseVoice(v.id);
                                 return !live;
                               }),
                voices_.end());
}

void AudioSystem::onSceneUnloading(Scene& scene) {
  // Stopping the sources first makes their voices stale, so the call below frees them before the
  // scene goes.
  if (AudioWorld* world = scene.findExtension<AudioWorld>())
    for (auto& ref : world->sources)
      if (AudioSource* s = ref.get()) s->Stop();
  releaseStale();
}

void AudioSystem::audio(Scene& scene) {
  const Time* time = scene.clock();
  // Without a clock no time passes and nothing counts as paused, so playheads stand still.
  float scaledDt = time ? time->deltaTime() : 0.0f;
  float realDt = time ? time->unscaledDeltaTime() : 0.0f;
  bool paused = time && time->timeScale() == 0.0f;

  Vec3 earPosition;
  Quat earRotation;
  AudioListener::earsOf(scene, earPosition, earRotation);
  Quat toEar = earRotation.inverse();

  AudioWorld* world = scene.findExtension<AudioWorld>();
  if (world) {
    // Walks a copy, so changes to the scene's list cannot upset the loop.
    for (auto& ref : std::vector<Ref<AudioSource>>(world->sources)) {
      AudioSource* s = ref.get();
      if (!s || !s->playing_ || !s->clip_) continue;
      float pitch = s->effectivePitch();
      float length = s->clip_->length();
      if (s->fresh_) {
        s->fresh_ = false;
      } else {
        s->playhead_ += (s->ignoreTimeScale ? realDt : scaledDt) * pitch;
      }
      if (s->playhead_ >= length) {
        // A 2 s loop at 2.5 s wraps to 0.5 s. An empty clip ends even when looping, as fmod by 0
        // gives NaN.
        if (s->loop && length > 0) {
          s->playhead_ = std::fmod(s->playhead_, length);
        } else {
          s->playing_ = false;
          s->playhead_ = 0;
          continue;
        }
      }

      Voice* v = voiceOf(*s);
      if (!v) {
        // Serial 0 never matches a played source, whose count is at least 1, so a new voice is
        // always started below.
        voices_.push_back({device_->createVoice(), Ref<AudioSource>(s), 0});
        v = &voices_.back();
      }
      if (v->id < 0) continue;  // no voice free: silent, still tracked
      if (v->serial != s->playSerial_) {
        device_->start(v->id, s->clip_, s->loop, s->playhead_);
        v->serial = s->playSerial_;
      }
      VoiceParams p;
      p.gain = std::isfinite(s->volume) ? std::max(0.0f, s->volume) : 0.0f;
      p.pitch = pitch;
      float blend = std::isfinite(s->spatialBlend) ? std::clamp(s->spatialBlend, 0.0f, 1.0f) : 0.0f;
      // Blending shrinks the offset from the ear: a source 10 m away is placed at 5 m with blend
      // 0.5, and at the ear itself with 0.
      Vec3 rel = toEar * (s->transform().position() - earPosition) * blend;
      p.relativePosition = rel.isFinite() ? rel : Vec3{};
      p.minDistance = std::isfinite(s->minDistance) ? std::max(0.01f, s->minDistance) : 1.0f;
      p.maxDistance = std::isfinite(s->maxDistance) ? std::max(p.minDistance, s->maxDistance) : 500.0f;
      device_->update(v->id, p);
      device_->setPaused(v->id, paused && !s->ignoreTimeScale);
    }
  }
  // One-shots that ended in the loop above give back their voices in this same pass.
  releaseStale();
}

}  // namespace bw
