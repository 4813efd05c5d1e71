/*
 * Keeps the playing state of sources and decides which listener a scene is heard by, without
 * touching a device. Enabled sources and listeners enter themselves in the scene's AudioWorld
 * lists and leave them when disabled. Playing or stopping only changes fields here; AudioSystem
 * reads them in its next audio pass, compares playSerial_ with the voice's serial, and starts or
 * releases the voice then.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioWorld.h"
#include "engine/log/Log.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace bw {

BW_REFLECT(AudioSource, Component,
           field("clip", &AudioSource::clip),
           field("loop", &AudioSource::loop),
           field("volume", &AudioSource::volume),
           field("pitch", &AudioSource::pitch),
           field("playOnAwake", &AudioSource::playOnAwake),
           field("spatialBlend", &AudioSource::spatialBlend),
           field("minDistance", &AudioSource::minDistance),
           field("maxDistance", &AudioSource::maxDistance),
           field("ignoreTimeScale", &AudioSource::ignoreTimeScale),
           readonly("isPlaying", &AudioSource::isPlaying),
           readonly("time", &AudioSource::time),
           op("Play", &AudioSource::Play),
           op("Stop", &AudioSource::Stop))

BW_REFLECT(AudioListener, Component)

float AudioSource::effectivePitch() const { return std::isfinite(pitch) ? std::clamp(pitch, 0.05f, 10.0f) : 1.0f; }

// A refused call on a disabled source leaves its state as it was, while an empty or unknown clip
// name also ends the sound already playing.
void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    Log::warning("AudioSource on " + gameObject().path() + ": cannot play while disabled or inactive");
    return;
  }
  if (clip.empty()) {
    Log::warning("AudioSource on " + gameObject().path() + ": no clip set");
    playing_ = false;
    return;
  }
  clip_ = AudioClips::find(clip);
  if (!clip_) {
    Log::warning("AudioSource on " + gameObject().path() + ": no clip named \"" + clip + "\"");
    playing_ = false;
    return;
  }
  playing_ = true;
  // Makes the next audio pass skip one advance, so the clip is heard from 0 and not from one frame
  // in.
  fresh_ = true;
  playhead_ = 0;
  ++playSerial_;
}

void AudioSource::Stop() {
  playing_ = false;
  fresh_ = false;
  playhead_ = 0;
}

void AudioSource::onEnable() {
  auto& list = scene().extension<AudioWorld>().sources;
  if (std::find(list.begin(), list.end(), this) == list.end()) list.emplace_back(this);
  if (playOnAwake && !clip.empty()) Play();
}

// Dead references left in the list are swept out along with this one.
void AudioSource::onDisable() {
  Stop();
  auto& list = scene().extension<AudioWorld>().sources;
  list.erase(std::remove_if(list.begin(), list.end(), [&](const Ref<AudioSource>& r) { return !r || r == this; }),
             list.end());
}

void AudioListener::onEnable() {
  // Shared by the listeners of every scene and counted from 1, so enabling a listener again makes
  // it the newest.
  static uint64_t serial = 0;
  enableSerial_ = ++serial;
  auto& list = scene().extension<AudioWorld>().listeners;
  if (std::find(list.begin(), list.end(), this) == list.end()) list.emplace_back(this);
}

void AudioListener::onDisable() {
  auto& list = scene().extension<AudioWorld>().listeners;
  list.erase(std::remove_if(list.begin(), list.end(), [&](const Ref<AudioListener>& r) { return !r || r == this; }),
             list.end());
}

// With serials 3 and 5 enabled, 5 hears; once it is disabled, 3 takes over again.
AudioListener* AudioListener::current(Scene& scene) {
  AudioWorld* world = scene.findExtension<AudioWorld>();
  if (!world) return nullptr;
  AudioListener* best = nullptr;
  for (const auto& ref : world->listeners) {
    AudioListener* l = ref.get();
    if (l && l->isActiveAndEnabled() && (!best || l->enableSerial_ > best->enableSerial_)) best = l;
  }
  return best;
}

void AudioListener::earsOf(Scene& scene, Vec3& position, Quat& rotation) {
  // Set first, so that the early return below still leaves valid ears.
  position = Vec3{};
  rotation = Quat::identity();
  const Transform* ears = nullptr;
  if (AudioListener* listener = current(scene))
    ears = &listener->transform();
  else if (Camera* view = Camera::current(scene))
    ears = &view->transform();
  if (!ears) return;
  position = ears->position();
  rotation = ears->rotation();
}

}  // namespace bw
