#pragma once
// A sound on a scene object. Play starts the clip from the beginning (again,
// if it was playing), Stop ends it. The sound is placed where its object is;
// `spatialBlend` 0 is a flat 2D sound (UI, the player's own gun), 1 fully
// positional, in between partly. Is-playing follows game time, also without a
// sound device: a one-shot clip stops by itself once its length, divided by
// its pitch, has passed in scaled time (unscaled with `ignoreTimeScale`).
// While the time scale is 0 the game is paused and so are its sounds, except
// those that ignore the time scale (menu clicks).
#include <memory>
#include <string>

#include "engine/scene/Component.h"

namespace bw {

struct AudioClip;

class AudioSource : public Component {
  BW_COMPONENT(AudioSource)

 public:
  std::string clip;        // a name in AudioClips
  bool loop = false;
  float volume = 1;        // gain, 0..1
  float pitch = 1;         // playback rate; kept to 0.05 .. 10 when played
  bool playOnAwake = true; // plays when enabled
  float spatialBlend = 0;  // 0: 2D, 1: 3D
  float minDistance = 1;   // metres: full volume within
  float maxDistance = 500; // metres: no more fall-off beyond
  bool ignoreTimeScale = false;

  void Play();
  void Stop();
  bool isPlaying() const { return playing_; }
  // Seconds into the clip (at pitch 1).
  float time() const { return playhead_; }
  // The pitch actually used.
  float effectivePitch() const;

  void onEnable() override;
  void onDisable() override;

 private:
  friend class AudioSystem;
  std::shared_ptr<const AudioClip> clip_;
  bool playing_ = false;
  bool fresh_ = false;  // started this frame: no time has passed yet
  float playhead_ = 0;
  uint64_t playSerial_ = 0;  // bumped by every Play, so a restart reaches the device
};

}  // namespace bw
