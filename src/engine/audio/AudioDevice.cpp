#include "engine/audio/AudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <map>
#include <vector>

#include "engine/log/Log.h"

namespace bw {

namespace {

// Hands out rising ids and never reports failure, so code that uses voices runs unchanged without
// sound.
class NullDevice final : public AudioDevice {
 public:
  bool real() const override { return false; }
  int createVoice() override { return nextVoice_++; }
  void releaseVoice(int) override {}
  void start(int, const std::shared_ptr<const AudioClip>&, bool, float) override {}
  void setPaused(int, bool) override {}
  void update(int, const VoiceParams&) override {}

 private:
  int nextVoice_ = 0;
};

class OpenAlDevice final : public AudioDevice {
 public:
  OpenAlDevice(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alDopplerFactor(0.0f);
    // The listener never moves: voices are placed relative to it.
    alListener3f(AL_POSITION, 0, 0, 0);
    // The first three numbers are the direction the listener faces, the last three its up vector.
    ALfloat orientation[6] = {0, 0, -1, 0, 1, 0};
    alListenerfv(AL_ORIENTATION, orientation);
  }

  ~OpenAlDevice() override {
    // Order matters: a buffer still attached to a source cannot be deleted, so sources go first.
    // Both need the context current, so it is released only afterwards, and the device closes
    // last.
    for (ALuint s : sources_)
      if (s) {
        alSourceStop(s);
        alDeleteSources(1, &s);
      }
    for (auto& [clip, entry] : buffers_) alDeleteBuffers(1, &entry.buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
  }

  bool real() const override { return true; }

  int createVoice() override {
    // Clears any earlier error, so that the check below reports on alGenSources alone.
    alGetError();
    ALuint s = 0;
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR || !s) {
      if (!warnedFull_) Log::warning("audio: out of OpenAL sources; further sounds play silently");
      warnedFull_ = true;
      return -1;
    }
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(s, AL_ROLLOFF_FACTOR, 1.0f);
    // Freed slots are reused: with voices 0, 1 and 2, releasing 1 makes the next call return 1. An
    // id kept after its release may therefore address someone else's voice.
    for (size_t i = 0; i < sources_.size(); ++i)
      if (!sources_[i]) {
        sources_[i] = s;
        return static_cast<int>(i);
      }
    sources_.push_back(s);
    return static_cast<int>(sources_.size() - 1);
  }

  void releaseVoice(int voice) override {
    ALuint s = source(voice);
    if (!s) return;
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, 0);
    alDeleteSources(1, &s);
    sources_[static_cast<size_t>(voice)] = 0;
  }

  void start(int voice, const std::shared_ptr<const AudioClip>& clip, bool loop, float offset) override {
    ALuint s = source(voice);
    if (!s || !clip) return;
    // OpenAL refuses a new buffer on a playing or paused source, so the voice is stopped first.
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, static_cast<ALint>(bufferFor(clip)));
    alSourcei(s, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    if (offset > 0) alSourcef(s, AL_SEC_OFFSET, offset);
    alSourcePlay(s);
  }

  void setPaused(int voice, bool paused) override {
    ALuint s = source(voice);
    if (!s) return;
    ALint state = 0;
    alGetSourcei(s, AL_SOURCE_STATE, &state);
    // The state is checked because alSourcePlay restarts a source that is already playing and
    // replays one that has finished; only a paused voice may resume.
    if (paused && state == AL_PLAYING) alSourcePause(s);
    if (!paused && state == AL_PAUSED) alSourcePlay(s);
  }

  void update(int voice, const VoiceParams& p) override {
    ALuint s = source(voice);
    if (!s) return;
    alSourcef(s, AL_GAIN, p.gain);
    alSourcef(s, AL_PITCH, p.pitch);
    // With roll-off 1 the gain is minDistance / distance, the distance being clamped to the two
    // limits: for limits 2 and 50, a sound 8 away plays at 0.25 and one beyond 50 stays at 0.04.
    alSourcef(s, AL_REFERENCE_DISTANCE, p.minDistance);
    alSourcef(s, AL_MAX_DISTANCE, p.maxDistance);
    // Our frame is left-handed with +z forward; OpenAL's listener looks down -z.
    alSource3f(s, AL_POSITION, p.relativePosition.x, p.relativePosition.y, -p.relativePosition.z);
  }

 private:
  struct BufferEntry {
    std::shared_ptr<const AudioClip> clip;  // keeps the samples' owner alive with the buffer
    ALuint buffer = 0;
  };

  // Gives 0 for a negative, out-of-range or released id, which turns the callers into no-ops; the
  // -1 from a failed createVoice can thus be passed on.
  ALuint source(int voice) const {
    return voice >= 0 && static_cast<size_t>(voice) < sources_.size() ? sources_[static_cast<size_t>(voice)] : 0;
  }

  ALuint bufferFor(const std::shared_ptr<const AudioClip>& clip) {
    // Keyed by address, not name: a clip that replaces another under the same name gets its own
    // buffer. The entry's shared pointer keeps the address from being reused by a different clip.
    auto it = buffers_.find(clip.get());
    if (it != buffers_.end()) return it->second.buffer;
    ALuint b = 0;
    alGenBuffers(1, &b);
    // The size is in bytes, two per sample: 44100 samples make 88200.
    alBufferData(b, AL_FORMAT_MONO16, clip->samples.data(), static_cast<ALsizei>(clip->samples.size() * 2),
                 clip->sampleRate);
    buffers_[clip.get()] = {clip, b};
    return b;
  }

  ALCdevice* device_;
  ALCcontext* context_;
  std::vector<ALuint> sources_;  // by voice id; 0 for a free slot
  std::map<const AudioClip*, BufferEntry> buffers_;
  bool warnedFull_ = false;
};

}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::makeNull() { return std::make_unique<NullDevice>(); }

std::unique_ptr<AudioDevice> AudioDevice::openDefault() {
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) {
    Log::warning("audio: no sound output device could be opened; playing silently");
    return nullptr;
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  // The context must be current before the device object is built, since its constructor already
  // makes OpenAL calls.
  if (!context || !alcMakeContextCurrent(context)) {
    Log::warning("audio: the OpenAL context could not be created; playing silently");
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    return nullptr;
  }
  const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
  Log::info(std::string("audio: playing through ") + (name ? name : "the default device"));
  return std::make_unique<OpenAlDevice>(device, context);
}

}  // namespace bw
