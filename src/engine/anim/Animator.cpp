/*
 * Runs layered state machines over named parameters and writes the blended result into the local
 * transforms of the animated objects. bind loads the controller and builds tables parallel to its
 * parameters, layers, states and curves; the other methods index them unchecked, so they rely on a
 * successful bind. The setters only change parameter values. Each evaluate then steps every layer,
 * samples the current and incoming states from the rest pose, blends the layers in order and
 * writes what differs. Rest poses are read when an object is resolved, and additive clips build on
 * them.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/log/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"

namespace bw {

BW_REFLECT(Animator, Component,
           field("controller", &Animator::controller),
           field("speed", &Animator::speed),
           readonly("state", &Animator::baseStateName),
           op("SetTrigger", &Animator::SetTrigger),
           op("ResetTrigger", &Animator::ResetTrigger),
           op("Play", &Animator::Play))

void Animator::awake() { bind(); }

// Without a clock the step is 0 seconds: state times stand still, but transitions are still tested
// and the pose is still written.
void Animator::lateUpdate() {
  const Time* clock = scene().clock();
  evaluate(clock ? clock->deltaTime() : 0.0f);
}

// Takes the controller and sets every parameter and layer to its start.
bool Animator::bind() {
  // The outcome for an unchanged name is reused, failure included, so a missing controller is
  // neither searched for nor logged again every frame.
  if (bindTried_ && boundName_ == controller) return ctrl_ != nullptr;
  bindTried_ = true;
  boundName_ = controller;
  ctrl_.reset();
  floats_.clear();
  flags_.clear();
  layers_.clear();
  bindings_.clear();
  curveBindings_.clear();
  layerAnimates_.clear();
  if (controller.empty()) {
    Log::warning("Animator on " + gameObject().path() + ": no controller set");
    return false;
  }
  ctrl_ = AnimatorController::find(controller);
  if (!ctrl_) {
    Log::warning("Animator on " + gameObject().path() + ": controller \"" + controller + "\" not found; it stays still");
    return false;
  }
  // Both arrays get an entry for every parameter, whatever its type, so one parameter index fits
  // either. Triggers start unset.
  for (const AnimParameter& p : ctrl_->parameters) {
    floats_.push_back(p.defaultFloat);
    flags_.push_back(p.type == AnimParamType::Bool && p.defaultBool);
  }
  for (const AnimLayer& layer : ctrl_->layers) {
    LayerState s;
    s.state = layer.defaultState;
    layers_.push_back(s);
    std::vector<std::vector<int>> perState;
    for (const AnimState& state : layer.states) {
      std::vector<int> perCurve;
      if (state.clip)
        for (const AnimationCurve& c : state.clip->curves) perCurve.push_back(bindingFor(c.path));
      // A state without a clip still adds an empty list, which keeps the state index valid in
      // curveBindings_.
      perState.push_back(std::move(perCurve));
    }
    curveBindings_.push_back(std::move(perState));
  }
  // Which properties each layer drives: those keyed by any of its states.
  for (size_t li = 0; li < ctrl_->layers.size(); ++li) {
    // The mask's size depends on the final number of bindings, so it is built only after the loop
    // above has registered every curve's path. Rotation of binding 2 sits at 2 * 3 + 1 = 7, which
    // relies on the order of AnimProperty.
    std::vector<bool> mask(bindings_.size() * 3, false);
    const AnimLayer& layer = ctrl_->layers[li];
    for (size_t si = 0; si < layer.states.size(); ++si) {
      if (!layer.states[si].clip) continue;
      const auto& curves = layer.states[si].clip->curves;
      for (size_t ci = 0; ci < curves.size(); ++ci) {
        size_t b = static_cast<size_t>(curveBindings_[li][si][ci]);
        mask[b * 3 + static_cast<size_t>(curves[ci].property)] = true;
        bindings_[b].animates[static_cast<size_t>(curves[ci].property)] = true;
      }
    }
    layerAnimates_.push_back(std::move(mask));
  }
  // Rest poses are taken here, before this binding has written anything to the objects.
  for (Binding& b : bindings_) resolve(b);
  return true;
}

// Curves with the same path share one binding across states and layers; that is what lets their
// values blend in a single pose slot.
int Animator::bindingFor(const std::string& path) {
  for (size_t i = 0; i < bindings_.size(); ++i)
    if (bindings_[i].path == path) return static_cast<int>(i);
  Binding b;
  b.path = path;
  bindings_.push_back(std::move(b));
  return static_cast<int>(bindings_.size() - 1);
}

// A live target is returned at once, with its rest pose untouched. Otherwise the path is looked up
// again, so an object that appears later is picked up by a later evaluate; the warning for a
// missing one is given once.
GameObject* Animator::resolve(Binding& b) {
  if (GameObject* g = b.target.get()) return g;
  GameObject* found = b.path.empty() ? &gameObject() : transform().find(b.path);
  if (!found) {
    if (!b.warned)
      Log::warning("Animator on " + gameObject().path() + ": controller \"" + controller + "\" animates \"" + b.path +
                   "\", which is not below it");
    b.warned = true;
    b.bound = false;
    return nullptr;
  }
  b.target.reset(found);
  b.restPosition = found->transform().localPosition();
  b.restRotation = found->transform().localRotation();
  b.restScale = found->transform().localScale();
  b.bound = true;
  return found;
}

// Binds first, so a setter also works before awake has run. It returns the parameter's index, or
// -1 when the caller must change nothing. The three failures use different keys in warned_, so
// each is logged once without silencing the others.
int Animator::parameterOrWarn(const std::string& name, AnimParamType type, const char* what) {
  if (!bind()) {
    if (warned_.insert("\x01").second)
      Log::warning("Animator on " + gameObject().path() + ": no controller; " + what + "(\"" + name + "\") ignored");
    return -1;
  }
  int i = ctrl_->findParameter(name);
  if (i < 0) {
    if (warned_.insert(name).second)
      Log::warning("Animator on " + gameObject().path() + ": controller \"" + ctrl_->name + "\" has no parameter \"" +
                   name + "\"");
    return -1;
  }
  if (ctrl_->parameters[static_cast<size_t>(i)].type != type) {
    if (warned_.insert(name + "\x02").second)
      Log::warning("Animator on " + gameObject().path() + ": " + what + " on parameter \"" + name +
                   "\" of another type, ignored");
    return -1;
  }
  return i;
}

void Animator::SetFloat(const std::string& name, float value) {
  int i = parameterOrWarn(name, AnimParamType::Float, "SetFloat");
  // A NaN or infinite value is dropped and the last good one stays; a NaN would fail Greater and
  // Less alike.
  if (i >= 0 && std::isfinite(value)) floats_[static_cast<size_t>(i)] = value;
}

void Animator::SetBool(const std::string& name, bool value) {
  int i = parameterOrWarn(name, AnimParamType::Bool, "SetBool");
  if (i >= 0) flags_[static_cast<size_t>(i)] = value;
}

void Animator::SetTrigger(std::string name) {
  int i = parameterOrWarn(name, AnimParamType::Trigger, "SetTrigger");
  if (i >= 0) flags_[static_cast<size_t>(i)] = true;
}

void Animator::ResetTrigger(std::string name) {
  int i = parameterOrWarn(name, AnimParamType::Trigger, "ResetTrigger");
  if (i >= 0) flags_[static_cast<size_t>(i)] = false;
}

// Being const it cannot bind, so before binding, or for an unknown name, it quietly returns 0.
float Animator::GetFloat(const std::string& name) const {
  int i = ctrl_ ? ctrl_->findParameter(name) : -1;
  return i >= 0 ? floats_[static_cast<size_t>(i)] : 0.0f;
}

bool Animator::GetBool(const std::string& name) const {
  int i = ctrl_ ? ctrl_->findParameter(name) : -1;
  return i >= 0 && flags_[static_cast<size_t>(i)];
}

void Animator::Play(std::string stateName) {
  if (!bind() || layers_.empty()) return;
  int s = ctrl_->layers[0].findState(stateName);
  if (s < 0) {
    Log::warning("Animator on " + gameObject().path() + ": no state \"" + stateName + "\" on layer 0");
    return;
  }
  // A fresh LayerState also drops a cross-fade in progress. Parameters and set triggers are kept.
  layers_[0] = LayerState{};
  layers_[0].state = s;
}

std::string Animator::currentStateName(int layer) const {
  if (!ctrl_ || layer < 0 || static_cast<size_t>(layer) >= layers_.size()) return {};
  return ctrl_->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(layers_[static_cast<size_t>(layer)].state)].name;
}

bool Animator::isInTransition(int layer) const {
  return ctrl_ && layer >= 0 && static_cast<size_t>(layer) < layers_.size() && layers_[static_cast<size_t>(layer)].next >= 0;
}

// The time is not wrapped for looping clips: 5 seconds in a state of length 2 give 2.5. During a
// cross-fade it is the source state's time.
float Animator::normalizedTime(int layer) const {
  if (!ctrl_ || layer < 0 || static_cast<size_t>(layer) >= layers_.size()) return 0;
  const LayerState& L = layers_[static_cast<size_t>(layer)];
  return L.time / ctrl_->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(L.state)].length();
}

// All conditions must hold, and an empty list holds at once. Comparisons are strict: a value of
// 0.5 against a threshold of 0.5 satisfies neither Greater nor Less.
bool Animator::conditionsHold(const AnimTransition& t) const {
  for (const AnimCondition& c : t.conditions) {
    size_t i = static_cast<size_t>(c.parameter);
    switch (c.mode) {
      case AnimConditionMode::Greater:
        if (!(floats_[i] > c.threshold)) return false;
        break;
      case AnimConditionMode::Less:
        if (!(floats_[i] < c.threshold)) return false;
        break;
      case AnimConditionMode::True:
        if (!flags_[i]) return false;
        break;
      case AnimConditionMode::False:
        if (flags_[i]) return false;
        break;
    }
  }
  return true;
}

// Called only for the transition that is taken, so a trigger survives failed attempts. Layers
// share the flags and step in order, so a trigger used by one layer is already cleared for the
// layers after it.
void Animator::consumeTriggers(const AnimTransition& t) {
  for (const AnimCondition& c : t.conditions) {
    size_t i = static_cast<size_t>(c.parameter);
    if (ctrl_->parameters[i].type == AnimParamType::Trigger) flags_[i] = false;
  }
}

void Animator::stepLayer(size_t li, float dt) {
  const AnimLayer& layer = ctrl_->layers[li];
  LayerState& L = layers_[li];
  L.time += dt * layer.states[static_cast<size_t>(L.state)].speed;
  if (L.next >= 0) {
    L.nextTime += dt * layer.states[static_cast<size_t>(L.next)].speed;
    L.fadeElapsed += dt;
    // A fade of 0.25 s stepped by 0.1 s ends on the third step, at 0.3. That same step then goes
    // on to test the new state's transitions.
    if (L.fadeElapsed < L.fadeDuration) return;  // no new transition during a cross-fade
    L.state = L.next;
    // The incoming clip has been running during the fade; keeping its time avoids a jump back to
    // its start.
    L.time = L.nextTime;
    L.next = -1;
  }
  // The order of the list is the priority: the first transition that passes is taken and ends the
  // search.
  for (const AnimTransition& t : layer.transitions) {
    if (t.from == AnimTransition::kAnyState) {
      // Without this, an any-state transition whose conditions stay true would keep restarting the
      // state it leads to.
      if (t.to == L.state && !t.canTransitionToSelf) continue;
    } else if (t.from != L.state) {
      continue;
    }
    // An exit time of 0.9 on a state of length 2 opens at 1.8 s. As the time is not wrapped, it
    // stays open in later loops.
    if (t.hasExitTime && L.time / layer.states[static_cast<size_t>(L.state)].length() < t.exitTime) continue;
    if (!conditionsHold(t)) continue;
    consumeTriggers(t);
    if (t.duration > 0) {
      L.next = t.to;
      // The fade starts at weight 0, so this frame still shows the source state alone.
      L.nextTime = 0;
      L.fadeElapsed = 0;
      L.fadeDuration = t.duration;
    } else {
      L.state = t.to;
      L.time = 0;
    }
    break;
  }
}

// Expects `poses` filled with rest values: what the clip does not key stays at rest.
// `curveBindings` must be the list built for this very state, as it is indexed by curve.
void Animator::samplePoseInto(const AnimState& state, float time, std::vector<Pose>& poses,
                              const std::vector<int>& curveBindings) const {
  if (!state.clip) return;
  const AnimationClip& clip = *state.clip;
  float t = clip.localTime(time);
  for (size_t ci = 0; ci < clip.curves.size(); ++ci) {
    const AnimationCurve& c = clip.curves[ci];
    size_t bi = static_cast<size_t>(curveBindings[ci]);
    const Binding& b = bindings_[bi];
    Pose& p = poses[bi];
    switch (c.property) {
      case AnimProperty::Position:
        // Additive values go on top of the stored rest pose, not the object's present one, so they
        // do not pile up: rest x 2 and key 0.1 give 2.1 every frame.
        p.position = clip.additive ? b.restPosition + c.sampleVector(t) : c.sampleVector(t);
        break;
      case AnimProperty::Rotation:
        p.rotation = clip.additive ? (b.restRotation * c.sampleRotation(t)).normalized() : c.sampleRotation(t);
        break;
      case AnimProperty::Scale:
        p.scale = clip.additive ? Vec3::scale(b.restScale, c.sampleVector(t)) : c.sampleVector(t);
        break;
    }
  }
}

void Animator::evaluate(float dt) {
  if (!bind()) return;
  // Bad or negative steps count as no time. A negative speed also stops the clock, while a NaN or
  // infinite speed counts as 1.
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  dt *= std::isfinite(speed) ? std::max(0.0f, speed) : 1.0f;
  for (size_t li = 0; li < layers_.size(); ++li) stepLayer(li, dt);

  std::vector<Pose> rest(bindings_.size());
  // The initialiser follows the member order of Pose: position, scale, rotation.
  for (size_t i = 0; i < bindings_.size(); ++i) rest[i] = {bindings_[i].restPosition, bindings_[i].restScale, bindings_[i].restRotation};
  std::vector<Pose> result = rest;
  for (size_t li = 0; li < layers_.size(); ++li) {
    const AnimLayer& layer = ctrl_->layers[li];
    const LayerState& L = layers_[li];
    std::vector<Pose> pose = rest;
    samplePoseInto(layer.states[static_cast<size_t>(L.state)], L.time, pose, curveBindings_[li][static_cast<size_t>(L.state)]);
    if (L.next >= 0) {
      std::vector<Pose> into = rest;
      samplePoseInto(layer.states[static_cast<size_t>(L.next)], L.nextTime, into, curveBindings_[li][static_cast<size_t>(L.next)]);
      // 0.05 s into a 0.2 s fade gives 0.25, a quarter of the way to the incoming state.
      float w = L.fadeDuration > 0 ? clamp01(L.fadeElapsed / L.fadeDuration) : 1.0f;
      for (size_t i = 0; i < pose.size(); ++i) {
        pose[i].position = Vec3::lerp(pose[i].position, into[i].position, w);
        pose[i].rotation = Quat::slerp(pose[i].rotation, into[i].rotation, w);
        pose[i].scale = Vec3::lerp(pose[i].scale, into[i].scale, w);
      }
    }
    // Layer 0 ignores its own weight, so the result always has a full base to blend onto.
    float weight = li == 0 ? 1.0f : clamp01(layer.weight);
    const std::vector<bool>& mask = layerAnimates_[li];
    for (size_t i = 0; i < pose.size(); ++i) {
      // Each layer blends from the result of those before it: 2 below, 4 here and weight 0.5 give
      // 3. The mask covers the whole layer, so a property keyed only by another of its states is
      // drawn towards rest, while one that none of them keys passes through.
      if (mask[i * 3 + 0]) result[i].position = Vec3::lerp(result[i].position, pose[i].position, weight);
      if (mask[i * 3 + 1]) result[i].rotation = Quat::slerp(result[i].rotation, pose[i].rotation, weight);
      if (mask[i * 3 + 2]) result[i].scale = Vec3::lerp(result[i].scale, pose[i].scale, weight);
    }
  }
  for (size_t i = 0; i < bindings_.size(); ++i) {
    Binding& b = bindings_[i];
    bool any = b.animates[0] || b.animates[1] || b.animates[2];
    if (!any) continue;
    GameObject* target = resolve(b);
    if (!target) continue;
    Transform& bone = target->transform();
    // Values that are already equal are not set again, and a property that no state keys is left
    // to whoever else moves it.
    if (b.animates[0] && !(bone.localPosition() == result[i].position)) bone.setLocalPosition(result[i].position);
    if (b.animates[1] && !(bone.localRotation() == result[i].rotation)) bone.setLocalRotation(result[i].rotation);
    if (b.animates[2] && !(bone.localScale() == result[i].scale)) bone.setLocalScale(result[i].scale);
  }
}

}  // namespace bw
