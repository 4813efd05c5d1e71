#pragma once
// Where sounds go: OpenAL Soft on a real output device, or a null device for
// headless runs and machines without sound. The AudioSystem keeps the
// playing state itself (by game time), so both behave the same to the game.
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/math/Math.h"

namespace bw {

// What one playing voice sounds like this frame. Positions are relative to
// the listener, in the listener's own frame (x right, y up, z forward).
struct VoiceParams {
  float gain = 1;   // 0..
  float pitch = 1;  // > 0
  Vec3 relativePosition;
  float minDistance = 1;   // metres: full volume inside
  float maxDistance = 500; // metres: no further fall-off beyond
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // False for the null device.
  virtual bool real() const = 0;
  // A voice id, or -1 when none is free (the sound is then silent).
  virtual int createVoice() = 0;
  virtual void releaseVoice(int voice) = 0;
  // Starts `clip` on `voice` from `offset` seconds.
  virtual void start(int voice, const std::shared_ptr<const AudioClip>& clip, bool loop, float offset) = 0;
  virtual void setPaused(int voice, bool paused) = 0;
  virtual void update(int voice, const VoiceParams& params) = 0;

  // The null device.
  static std::unique_ptr<AudioDevice> makeNull();
  // OpenAL on the default output; null (with the reason logged) when it cannot be opened.
  static std::unique_ptr<AudioDevice> openDefault();
};

}  // namespace bw
