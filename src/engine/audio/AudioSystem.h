#pragma once
// Runs the sounds of the active scene once a frame, in the frame's audio
// hook: advances each playing source by the frame's time, ends finished
// one-shots, places every voice relative to the current listener and hands
// it to the device. Headless engines get the null device; a real device
// that cannot be opened is logged and replaced by the null device.
#include <memory>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/audio/AudioDevice.h"
#include "engine/scene/Ref.h"

namespace bw {

class AudioSource;

// Where the sound goes: nowhere (headless runs, tests) or the default device.
enum class AudioOutput { Silent, DefaultDevice };

class AudioSystem : public EngineSystem {
 public:
  explicit AudioSystem(AudioOutput output);
  explicit AudioSystem(std::unique_ptr<AudioDevice> device);
  ~AudioSystem() override;

  void audio(Scene& scene) override;
  void onSceneUnloading(Scene& scene) override;

  bool hasRealDevice() const { return device_->real(); }
  // Voices the device holds now (one per playing source).
  int voiceCount() const { return static_cast<int>(voices_.size()); }

 private:
  struct Voice {
    int id = -1;
    Ref<AudioSource> owner;
    uint64_t serial = 0;  // the owner's Play that started it
  };
  Voice* voiceOf(const AudioSource& source);
  void releaseStale();

  std::unique_ptr<AudioDevice> device_;
  std::vector<Voice> voices_;
};

}  // namespace bw
