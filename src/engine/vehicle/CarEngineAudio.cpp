/*
 * Drives an AudioSource from a car's state. StartSound and StopSound switch running_; while it is
 * set, update() refreshes pitch and volume through follow() and restarts a source that has
 * stopped. The car and source references are resolved at each use, and without either one follow()
 * leaves the sound as it is.
 */
#include "engine/vehicle/CarEngineAudio.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/log/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/vehicle/CarController.h"

namespace bw {

BW_REFLECT(CarEngineAudio, Component, field("car", &CarEngineAudio::car), field("source", &CarEngineAudio::source),
           field("lowPitch", &CarEngineAudio::lowPitch), field("highPitch", &CarEngineAudio::highPitch),
           field("idleVolume", &CarEngineAudio::idleVolume), field("fullVolume", &CarEngineAudio::fullVolume),
           field("running", &CarEngineAudio::running_), op("StartSound", &CarEngineAudio::StartSound),
           op("StopSound", &CarEngineAudio::StopSound))

void CarEngineAudio::StartSound() {
  // Set even when there is no source, so running() still reports the engine as on.
  running_ = true;
  AudioSource* s = source.get();
  if (!s) {
    Log::warning("CarEngineAudio on \"" + gameObject().path() + "\": no audio source; the engine runs silent");
    return;
  }
  s->loop = true;
  // Before Play, so the sound does not begin with an old pitch or volume.
  follow();
  if (!s->isPlaying()) s->Play();
}

void CarEngineAudio::StopSound() {
  running_ = false;
  if (AudioSource* s = source.get(); s && s->isPlaying()) s->Stop();
}

void CarEngineAudio::follow() {
  AudioSource* s = source.get();
  CarController* c = car.get();
  if (!s || !c) return;
  // With the default pitches, revs of 0.5 give 0.7 + 1.5 * 0.5 = 1.45.
  s->pitch = lowPitch + (highPitch - lowPitch) * std::clamp(c->revs(), 0.0f, 1.0f);
  // A pushed-back pedal that reverses works the engine as the throttle does.
  const float load = std::clamp(std::max(c->throttle(), -c->footBrake()), 0.0f, 1.0f);
  s->volume = std::clamp(idleVolume + (fullVolume - idleVolume) * load, 0.0f, 1.0f);
}

void CarEngineAudio::update() {
  if (!running_) return;
  follow();
  // A source re-enabled after its object was switched off starts again.
  if (AudioSource* s = source.get(); s && !s->isPlaying()) s->Play();
}

// running_ stays set, so the next update() starts the sound again.
void CarEngineAudio::onDisable() {
  if (AudioSource* s = source.get(); s && s->isPlaying()) s->Stop();
}

}  // namespace bw
