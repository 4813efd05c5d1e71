/*
 * Builds clips from JSON and samples their curves at a given time. fromJson drops a bad curve with
 * a log line and keeps the others, sorts keys by time and stretches length to the last key. The
 * samplers rely on that: times ascend and match, one to one, the value list chosen by the curve's
 * property. Elapsed time goes through localTime first, and its result is what the samplers expect.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/log/Log.h"

namespace bw {

namespace {

// Index of the last key at or before t (0 when t is before the first).
size_t keyBefore(const std::vector<float>& times, float t) {
  // upper_bound finds the first key later than t, so the one before it is wanted. With times 0, 1,
  // 1, 2 and t = 1 it finds index 3 and the result is 2, the last of the equal keys.
  auto it = std::upper_bound(times.begin(), times.end(), t);
  return it == times.begin() ? 0 : static_cast<size_t>(it - times.begin() - 1);
}

}  // namespace

Vec3 AnimationCurve::sampleVector(float t) const {
  if (vectors.empty()) return {};
  if (t <= times.front()) return vectors.front();
  if (t >= times.back()) return vectors.back();
  // The two checks above leave t between the first and last key, so i + 1 is a valid index. Keys
  // at 0 and 2 with t = 0.5 give the fraction 0.25.
  size_t i = keyBefore(times, t);
  float span = times[i + 1] - times[i];
  return Vec3::lerp(vectors[i], vectors[i + 1], span > 0 ? (t - times[i]) / span : 1.0f);
}

Quat AnimationCurve::sampleRotation(float t) const {
  if (rotations.empty()) return {};
  if (t <= times.front()) return rotations.front();
  if (t >= times.back()) return rotations.back();
  size_t i = keyBefore(times, t);
  float span = times[i + 1] - times[i];
  return Quat::slerp(rotations[i], rotations[i + 1], span > 0 ? (t - times[i]) / span : 1.0f);
}

float AnimationClip::localTime(float t) const {
  // The negated test also catches a NaN length, and it keeps fmod from dividing by zero.
  if (!(length > 0)) return 0;
  if (loop) {
    float w = std::fmod(t, length);
    // fmod keeps the sign of t: with length 2, t = -0.5 stays -0.5 and is shifted to 1.5, while t
    // = 2 wraps to 0.
    return w < 0 ? w + length : w;
  }
  return std::clamp(t, 0.0f, length);
}

std::shared_ptr<AnimationClip> AnimationClip::fromJson(const json& doc, const std::string& clipName,
                                                       const std::string& where) {
  std::string at = where + ": clip \"" + clipName + "\"";
  if (!doc.is_object()) {
    Log::error(at + ": expected an object");
    return nullptr;
  }
  auto clip = std::make_shared<AnimationClip>();
  clip->name = clipName;
  try {
    clip->loop = doc.value("loop", false);
    clip->additive = doc.value("additive", false);
    clip->length = doc.value("length", 0.0f);
  } catch (const json::exception& e) {
    // Not fatal: values read before the failure are kept and the later ones stay at their
    // defaults.
    Log::error(at + ": " + e.what());
  }
  if (!std::isfinite(clip->length) || clip->length < 0) {
    Log::error(at + ": length must be a positive number of seconds");
    clip->length = 0;
  }
  auto curves = doc.find("curves");
  if (curves == doc.end() || !curves->is_array()) {
    Log::error(at + ": no \"curves\" list");
    return nullptr;
  }
  for (size_t ci = 0; ci < curves->size(); ++ci) {
    const json& c = (*curves)[ci];
    std::string cat = at + " curve " + std::to_string(ci);
    // The curve joins the clip only after all its keys have passed, so a failure part way never
    // leaves half a curve behind.
    try {
      AnimationCurve curve;
      curve.path = c.value("path", std::string());
      std::string prop = c.at("property").get<std::string>();
      if (prop == "position") curve.property = AnimProperty::Position;
      else if (prop == "rotation") curve.property = AnimProperty::Rotation;
      else if (prop == "scale") curve.property = AnimProperty::Scale;
      else {
        Log::error(cat + ": unknown property \"" + prop + "\" (position, rotation or scale)");
        continue;
      }
      const json& keys = c.at("keys");
      if (!keys.is_array() || keys.empty()) {
        Log::error(cat + ": needs a non-empty \"keys\" list");
        continue;
      }
      struct Key {
        float t;
        Vec3 v;
        Quat q;
      };
      std::vector<Key> parsed;
      ReadContext ctx;
      ctx.where = cat;
      for (const json& k : keys) {
        Key key{k.at("t").get<float>(), {}, {}};
        // Thrown as a json exception so that the catch below drops the whole curve, just as for a
        // missing or mistyped value.
        if (!std::isfinite(key.t) || key.t < 0) throw json::other_error::create(501, "key time must be 0 or more", &k);
        if (curve.property == AnimProperty::Rotation) {
          FieldCodec<Quat>::read(k.at("value"), key.q, ctx);
          if (!key.q.isFinite()) throw json::other_error::create(501, "rotation is not finite", &k);
        } else {
          FieldCodec<Vec3>::read(k.at("value"), key.v, ctx);
          if (!key.v.isFinite()) throw json::other_error::create(501, "value is not finite", &k);
        }
        parsed.push_back(key);
      }
      // Stable, so keys with equal times keep their file order; two keys at one time make a jump
      // from the first value to the second.
      std::stable_sort(parsed.begin(), parsed.end(), [](const Key& a, const Key& b) { return a.t < b.t; });
      for (const Key& k : parsed) {
        curve.times.push_back(k.t);
        if (curve.property == AnimProperty::Rotation) curve.rotations.push_back(k.q);
        else curve.vectors.push_back(k.v);
      }
      // A stated length of 1 with a last key at 1.5 becomes 1.5; a longer stated length stays and
      // holds the last value.
      clip->length = std::max(clip->length, curve.times.back());
      clip->curves.push_back(std::move(curve));
    } catch (const json::exception& e) {
      Log::error(cat + ": " + e.what());
    }
  }
  if (clip->curves.empty()) {
    Log::error(at + ": no usable curve");
    return nullptr;
  }
  return clip;
}

}  // namespace bw
