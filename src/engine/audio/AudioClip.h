#pragma once
// Sounds by name. The game ships no recordings: the clips it needs are
// synthesised when the library is first used ("ToolGunShot", "ThrusterRoar",
// "CarEngine", "Explosion", "UIClick", "GravityGrab", "GravityDrop",
// "GravityFreeze", "WeldJoin", and the knocks of the surfaces "ImpactWood",
// "ImpactMetal", "ImpactRubber", "ImpactIce", "ImpactBouncy").
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bw {

// Mono 16-bit PCM.
struct AudioClip {
  std::string name;
  int sampleRate = 44100;  // samples per second
  std::vector<int16_t> samples;
  // Seconds at pitch 1.
  float length() const { return sampleRate > 0 ? static_cast<float>(samples.size()) / sampleRate : 0.0f; }
};

class AudioClips {
 public:
  // Null for an unknown name.
  static std::shared_ptr<const AudioClip> find(std::string_view name);
  static std::vector<std::string> names();
};

// The built-in sounds, exposed for tests and for listening to them.
namespace ClipSynth {
std::shared_ptr<AudioClip> toolGunShot();
std::shared_ptr<AudioClip> thrusterRoar();
std::shared_ptr<AudioClip> carEngine();
std::shared_ptr<AudioClip> explosion();
std::shared_ptr<AudioClip> uiClick();
std::shared_ptr<AudioClip> gravityGrab();
std::shared_ptr<AudioClip> gravityDrop();
std::shared_ptr<AudioClip> gravityFreeze();
std::shared_ptr<AudioClip> weldJoin();
std::shared_ptr<AudioClip> pickupChime();  // "Pickup"
// What a body of each surface sounds like when it hits something.
std::shared_ptr<AudioClip> impactWood();
std::shared_ptr<AudioClip> impactMetal();
std::shared_ptr<AudioClip> impactRubber();
std::shared_ptr<AudioClip> impactIce();
std::shared_ptr<AudioClip> impactBouncy();
}  // namespace ClipSynth

}  // namespace bw
