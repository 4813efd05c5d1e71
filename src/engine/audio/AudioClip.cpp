#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <map>
#include <mutex>

#include "engine/math/Scalar.h"

namespace bw {

namespace {

constexpr int kRate = 44100;
constexpr double kTwoPi = 6.283185307179586;

// Deterministic white noise in -1..1, so the sounds are the same every run.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed ? seed : 1u) {}
  float next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_) / 2147483648.0f - 1.0f;
  }

 private:
  uint32_t state_;
};

// Chamberlin state-variable filter; stable for cut-offs well below rate / 6.
struct Svf {
  float low = 0, band = 0;
  float q = 1.0f;  // damping: 2 is very soft, small values ring
  float process(float in, float cutoffHz) {
    float f = 2.0f * std::sin(static_cast<float>(kTwoPi) * 0.5f * std::min(cutoffHz, kRate / 7.0f) / kRate);
    low += f * band;
    float high = in - low - q * band;
    band += f * high;
    return low;
  }
};

std::shared_ptr<AudioClip> makeClip(const char* name, const std::vector<float>& wave, float peak = 0.85f) {
  float maxAbs = 0;
  for (float s : wave) maxAbs = std::max(maxAbs, std::fabs(s));
  float gain = maxAbs > 0 ? peak / maxAbs : 0.0f;
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->sampleRate = kRate;
  clip->samples.resize(wave.size());
  for (size_t i = 0; i < wave.size(); ++i)
    clip->samples[i] = static_cast<int16_t>(std::lround(std::clamp(wave[i] * gain, -1.0f, 1.0f) * 32767.0f));
  return clip;
}

// `wave` holds `loopLength` + fade samples; the tail is faded into the head so
// that the loop point is seamless. Returns the loop of `loopLength` samples.
std::vector<float> closeLoop(const std::vector<float>& wave, size_t loopLength) {
  size_t fade = wave.size() - loopLength;
  std::vector<float> out(wave.begin(), wave.begin() + static_cast<long>(loopLength));
  for (size_t i = 0; i < fade; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(fade);
    float in = std::sin(t * kPi * 0.5f), outGain = std::cos(t * kPi * 0.5f);  // equal power
    out[i] = wave[i] * in + wave[loopLength + i] * outGain;
  }
  return out;
}

std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>>& library() {
  static std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clips;
  return clips;
}

std::mutex& libraryMutex() {
  static std::mutex m;
  return m;
}

void addBuiltins(std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>>& clips) {
  for (auto clip : {ClipSynth::toolGunShot(), ClipSynth::thrusterRoar(), ClipSynth::carEngine(),
                    ClipSynth::explosion(), ClipSynth::uiClick(), ClipSynth::gravityGrab(), ClipSynth::gravityDrop(),
                    ClipSynth::gravityFreeze(), ClipSynth::weldJoin(),
                    ClipSynth::pickupChime(), ClipSynth::impactWood(), ClipSynth::impactMetal(),
                    ClipSynth::impactRubber(), ClipSynth::impactIce(), ClipSynth::impactBouncy()})
    clips.emplace(clip->name, clip);
}

std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>>& builtLibrary() {
  auto& clips = library();
  static bool built = false;
  if (!built) {
    built = true;
    addBuiltins(clips);
  }
  return clips;
}

}  // namespace

std::shared_ptr<const AudioClip> AudioClips::find(std::string_view name) {
  std::lock_guard lock(libraryMutex());
  auto& clips = builtLibrary();
  auto it = clips.find(name);
  return it == clips.end() ? nullptr : it->second;
}

std::vector<std::string> AudioClips::names() {
  std::lock_guard lock(libraryMutex());
  std::vector<std::string> out;
  for (auto& [name, clip] : builtLibrary()) out.push_back(name);
  return out;
}

namespace ClipSynth {

// A short falling zap: two detuned, slightly clipped oscillators sweeping
// down from a bright start, with a noise click on the attack.
std::shared_ptr<AudioClip> toolGunShot() {
  const float seconds = 0.3f;
  const int n = static_cast<int>(seconds * kRate);
  std::vector<float> w(n);
  Noise noise(0x5eed01);
  Svf click;
  click.q = 0.7f;
  double phaseA = 0, phaseB = 0;
  for (int i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / kRate;
    float sweep = 180.0f + 2600.0f * std::exp(-t / 0.045f);  // Hz
    float wobble = 1.0f + 0.04f * std::sin(static_cast<float>(kTwoPi) * 85.0f * t);
    phaseA += kTwoPi * sweep * wobble / kRate;
    phaseB += kTwoPi * sweep * 1.498 / kRate;
    float tone = std::tanh(2.5f * std::sin(static_cast<float>(phaseA))) * 0.7f + 0.3f * std::sin(static_cast<float>(phaseB));
    float env = std::min(1.0f, t / 0.002f) * std::exp(-t / 0.07f);
    float n0 = noise.next();
    float clickPart = (n0 - click.process(n0, 2500.0f)) * std::exp(-t / 0.006f);  // high-passed
    w[i] = tone * env + 0.6f * clickPart;
  }
  // A short fade so that the tail ends on silence.
  for (int i = 0; i < 400; ++i) w[n - 1 - i] *= static_cast<float>(i) / 400.0f;
  return makeClip("ToolGunShot", w, 0.8f);
}

// Low roaring noise: a rumble band and a breathy upper band, with a slow
// flutter whose periods divide the loop so that it repeats cleanly.
std::shared_ptr<AudioClip> thrusterRoar() {
  const size_t loop = 2 * kRate, fade = kRate / 5;
  std::vector<float> w(loop + fade);
  Noise noise(0x7a11);
  Svf rumble, body, hiss;
  rumble.q = 0.9f;
  body.q = 0.6f;
  hiss.q = 1.2f;
  float brown = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    float t = static_cast<float>(i) / kRate;
    float white = noise.next();
    brown = std::clamp(brown * 0.995f + white * 0.06f, -1.0f, 1.0f);
    float low = rumble.process(brown, 110.0f);
    float mid = body.process(white, 650.0f);
    float h = white - hiss.process(white, 2400.0f);
    float flutter = 1.0f + 0.12f * std::sin(static_cast<float>(kTwoPi) * 3.0f * t) +
                    0.07f * std::sin(static_cast<float>(kTwoPi) * 7.5f * t + 1.3f);
    w[i] = (1.6f * low + 0.9f * mid + 0.08f * h) * flutter;
  }
  return makeClip("ThrusterRoar", closeLoop(w, loop), 0.7f);
}

// An engine at idle: harmonics of a 40 Hz firing rate over a 20 Hz
// crank wobble, softened by a low-pass, plus a little mechanical noise.
// Every partial is a multiple of 1 Hz, so the one-second loop is seamless.
std::shared_ptr<AudioClip> carEngine() {
  const size_t loop = kRate, fade = kRate / 10;
  std::vector<float> w(loop + fade);
  Noise noise(0xca4);
  Svf tone, mech;
  tone.q = 0.8f;
  mech.q = 1.0f;
  const float phases[] = {0.0f, 1.1f, 2.3f, 0.4f, 1.7f, 2.9f, 0.8f, 2.1f, 1.4f, 0.2f, 2.6f, 1.9f};
  for (size_t i = 0; i < w.size(); ++i) {
    float t = static_cast<float>(i % loop) / kRate;  // the tonal part repeats exactly
    float s = 0.35f * std::sin(static_cast<float>(kTwoPi) * 20.0f * t);
    for (int k = 1; k <= 12; ++k)
      s += std::sin(static_cast<float>(kTwoPi) * 40.0f * k * t + phases[k - 1]) / std::pow(static_cast<float>(k), 0.9f);
    float filtered = tone.process(std::tanh(0.8f * s), 700.0f);
    float m = mech.process(noise.next(), 1800.0f);
    w[i] = filtered + 0.05f * m;
  }
  return makeClip("CarEngine", closeLoop(w, loop), 0.6f);
}

// A crack, a burst of noise whose brightness falls away, a sub thump and a
// long rumble.
std::shared_ptr<AudioClip> explosion() {
  const float seconds = 3.0f;
  const int n = static_cast<int>(seconds * kRate);
  std::vector<float> w(n);
  Noise noise(0xb00f);
  Svf body, rumble;
  body.q = 0.8f;
  rumble.q = 1.0f;
  float brown = 0;
  double thumpPhase = 0;
  for (int i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / kRate;
    float white = noise.next();
    brown = std::clamp(brown * 0.997f + white * 0.05f, -1.0f, 1.0f);
    float crack = white * std::exp(-t / 0.012f);
    float cutoff = 140.0f + 3200.0f * std::exp(-t / 0.25f);
    float b = body.process(white, cutoff) * std::min(1.0f, t / 0.004f) * std::exp(-t / 0.4f);
    float r = rumble.process(brown, 70.0f) * std::min(1.0f, t / 0.03f) * std::exp(-t / 0.8f);
    thumpPhase += kTwoPi * (30.0f + 30.0f * std::exp(-t / 0.15f)) / kRate;
    float thump = std::sin(static_cast<float>(thumpPhase)) * std::exp(-t / 0.3f);
    w[i] = std::tanh(0.9f * (0.6f * crack + 1.4f * b + 2.2f * r + 0.9f * thump));
  }
  for (int i = 0; i < 2000; ++i) w[n - 1 - i] *= static_cast<float>(i) / 2000.0f;
  return makeClip("Explosion", w, 0.9f);
}

// A short, soft tick for buttons.
std::shared_ptr<AudioClip> uiClick() {
  const int n = static_cast<int>(0.05f * kRate);
  std::vector<float> w(n);
  Noise noise(0xc1c);
  for (int i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / kRate;
    float env = std::min(1.0f, t / 0.0005f) * std::exp(-t / 0.007f);
    float tone = std::sin(static_cast<float>(kTwoPi) * 1750.0f * t) + 0.35f * std::sin(static_cast<float>(kTwoPi) * 3500.0f * t);
    w[i] = (tone + 0.25f * noise.next() * std::exp(-t / 0.001f)) * env;
  }
  return makeClip("UIClick", w, 0.5f);
}

namespace {

// A hum gliding from `fromHz` to `toHz` over `seconds`: a soft square-ish
// tone with a fifth above it and a slow tremolo, faded in and out.
std::vector<float> glide(float seconds, float fromHz, float toHz, float tremoloHz) {
  const int n = static_cast<int>(seconds * kRate);
  std::vector<float> w(n);
  double phase = 0, fifth = 0;
  for (int i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / kRate, u = t / seconds;
    float hz = fromHz * std::pow(toHz / fromHz, u);  // an even glide in pitch
    phase += kTwoPi * hz / kRate;
    fifth += kTwoPi * hz * 1.5 / kRate;
    float tone = std::tanh(1.8f * std::sin(static_cast<float>(phase))) + 0.3f * std::sin(static_cast<float>(fifth));
    float tremolo = 1.0f - 0.25f * (0.5f + 0.5f * std::sin(static_cast<float>(kTwoPi) * tremoloHz * t));
    float env = std::min(1.0f, t / 0.01f) * std::min(1.0f, (seconds - t) / 0.06f);
    w[i] = tone * tremolo * env;
  }
  return w;
}

}  // namespace

// The gravity gun taking hold: a hum rising a fifth and a half.
std::shared_ptr<AudioClip> gravityGrab() { return makeClip("GravityGrab", glide(0.28f, 220.0f, 520.0f, 18.0f), 0.55f); }

// Letting go: the same hum falling away.
std::shared_ptr<AudioClip> gravityDrop() { return makeClip("GravityDrop", glide(0.24f, 480.0f, 170.0f, 14.0f), 0.5f); }

// Freezing in place: a glassy ping, two high partials that ring down
// together, over a short click.
std::shared_ptr<AudioClip> gravityFreeze() {
  const float seconds = 0.5f;
  const int n = static_cast<int>(seconds * kRate);
  std::vector<float> w(n);
  Noise noise(0xf4ee2e);
  for (int i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / kRate;
    float ring = std::sin(static_cast<float>(kTwoPi) * 1568.0f * t) + 0.6f * std::sin(static_cast<float>(kTwoPi) * 2349.0f * t) +
                 0.3f * std::sin(static_cast<float>(kTwoPi) * 3951.0f * t);
    float env = std::min(1.0f, t / 0.002f) * std::exp(-t / 0.12f);
    w[i] = ring * env + 0.5f * noise.next() * std::exp(-t / 0.003f);
  }
  for (int i = 0; i < 400; ++i) w[n - 1 - i] *= static_cast<float>(i) / 400.0f;
  return makeClip("GravityFreeze", w, 0.5f);
}

// Two parts joined: a low metallic clunk and a short rising chirp after it.
std::shared_ptr<AudioClip> weldJoin() {
  const float seconds = 0.45f;
  const int n = static_cast<int>(seconds * kRate);
  std::vector<float> w(n);
  Noise noise(0x3e1d);
  Svf body;
  body.q = 0.4f;
  double chirp = 0;
  for (int i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / kRate;
    float white = noise.next();
    float clunk = (body.process(white, 900.0f) * 3.0f + std::sin(static_cast<float>(kTwoPi) * 140.0f * t)) *
                  std::min(1.0f, t / 0.001f) * std::exp(-t / 0.05f);
    float tc = t - 0.12f;
    float c = 0;
    if (tc > 0) {
      chirp += kTwoPi * (900.0f + 2400.0f * tc) / kRate;
      c = std::sin(static_cast<float>(chirp)) * std::min(1.0f, tc / 0.005f) * std::exp(-tc / 0.08f);
    }
    w[i] = clunk + 0.6f * c;
  }
  for (int i = 0; i < 400; ++i) w[n - 1 - i] *= static_cast<float>(i) / 400.0f;
  return makeClip("WeldJoin", w, 0.7f);
}

// A bright rising chime for a pickup: two bell notes a fifth apart, the
// second entering as the first rings.
std::shared_ptr<AudioClip> pickupChime() {
  const float seconds = 0.45f;
  const int n = static_cast<int>(seconds * kRate);
  std::vector<float> w(n);
  const float notes[2][2] = {{880.0f, 0.0f}, {1318.5f, 0.09f}};  // Hz, start s
  for (int i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / kRate;
    float v = 0;
    for (const auto& note : notes) {
      const float u = t - note[1];
      if (u < 0) continue;
      const float env = std::min(1.0f, u / 0.003f) * std::exp(-u / 0.12f);
      const float ph = static_cast<float>(kTwoPi) * note[0] * u;
      v += env * (std::sin(ph) + 0.3f * std::sin(2.0f * ph) + 0.12f * std::sin(3.0f * ph));
    }
    w[i] = v;
  }
  for (int i = 0; i < 400; ++i) w[n - 1 - i] *= static_cast<float>(i) / 400.0f;
  return makeClip("Pickup", w, 0.6f);
}

namespace {

// A knock: a burst of noise through a band filter at `bodyHz` (the thud of
// the body), with `partials` ringing over it (Hz, relative level), all dying
// away with `decay` seconds; a short fade at the end.
std::vector<float> knock(float seconds, uint32_t seed, float bodyHz, float q, float noiseDecay,
                         std::initializer_list<std::pair<float, float>> partials, float decay) {
  const int n = static_cast<int>(seconds * kRate);
  std::vector<float> w(n);
  Noise noise(seed);
  Svf body;
  body.q = q;
  for (int i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float thud = body.process(noise.next(), bodyHz) * 3.0f * std::exp(-t / noiseDecay);
    float ring = 0;
    for (const auto& [hz, level] : partials) ring += level * std::sin(static_cast<float>(kTwoPi) * hz * t);
    w[i] = (thud + ring * std::exp(-t / decay)) * std::min(1.0f, t / 0.0015f);
  }
  for (int i = 0; i < 300; ++i) w[n - 1 - i] *= static_cast<float>(i) / 300.0f;
  return w;
}

}  // namespace

// Wood: a dry, hollow knock, mostly noise around 400 Hz with a low wooden tone.
std::shared_ptr<AudioClip> impactWood() {
  return makeClip("ImpactWood", knock(0.18f, 0x700d, 420.0f, 0.5f, 0.025f, {{190.0f, 0.5f}, {530.0f, 0.25f}}, 0.03f),
                  0.7f);
}

// Metal: a clank that rings on, inharmonic partials high above a short hit.
std::shared_ptr<AudioClip> impactMetal() {
  return makeClip("ImpactMetal",
                  knock(0.6f, 0x3e7a1, 2200.0f, 0.3f, 0.01f, {{523.0f, 0.6f}, {1410.0f, 0.5f}, {2767.0f, 0.3f}}, 0.18f),
                  0.6f);
}

// Rubber: a soft, low thump with hardly any ring.
std::shared_ptr<AudioClip> impactRubber() {
  return makeClip("ImpactRubber", knock(0.15f, 0x4b4b, 160.0f, 1.2f, 0.03f, {{95.0f, 0.7f}}, 0.04f), 0.65f);
}

// Ice: a glassy tick, bright and short.
std::shared_ptr<AudioClip> impactIce() {
  return makeClip("ImpactIce", knock(0.25f, 0x1ce, 3800.0f, 0.25f, 0.006f, {{2093.0f, 0.4f}, {3322.0f, 0.3f}}, 0.06f),
                  0.55f);
}

// Bouncy: a springy "boing", a low tone bending up as it fades.
std::shared_ptr<AudioClip> impactBouncy() {
  const float seconds = 0.3f;
  const int n = static_cast<int>(seconds * kRate);
  std::vector<float> w(n);
  double phase = 0;
  for (int i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float hz = 140.0f + 260.0f * (1.0f - std::exp(-t / 0.08f));
    phase += kTwoPi * hz / kRate;
    const float wobble = 1.0f + 0.3f * std::sin(static_cast<float>(kTwoPi) * 18.0f * t);
    w[i] = std::sin(static_cast<float>(phase)) * wobble * std::min(1.0f, t / 0.002f) * std::exp(-t / 0.09f);
  }
  for (int i = 0; i < 300; ++i) w[n - 1 - i] *= static_cast<float>(i) / 300.0f;
  return makeClip("ImpactBouncy", w, 0.6f);
}

}  // namespace ClipSynth

}  // namespace bw
