#pragma once
// Plays an animation controller on its object: keeps the parameter values,
// steps the state machine of every layer and poses the animated objects.
// It evaluates in LateUpdate, after every Update of the frame, so a trigger
// set in an Update takes effect in the same frame. Triggers stay set until a
// transition uses them (or ResetTrigger).
//
// `controller` names assets/animations/NAME.json (see docs/animation.md).
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/scene/Component.h"

namespace bw {

class Animator : public Component {
  BW_COMPONENT(Animator)

 public:
  std::string controller;  // the controller's name
  float speed = 1;         // playback rate of every layer

  void SetFloat(const std::string& name, float value);
  void SetBool(const std::string& name, bool value);
  void SetTrigger(std::string name);
  void ResetTrigger(std::string name);
  float GetFloat(const std::string& name) const;
  bool GetBool(const std::string& name) const;  // also a trigger's state
  // Jumps layer 0 to a state, from its start, without a cross-fade.
  void Play(std::string stateName);

  // Name of the current state of `layer` (the source state during a
  // cross-fade); empty without a controller or for a missing layer.
  std::string currentStateName(int layer = 0) const;
  bool isInTransition(int layer = 0) const;
  // Time in the current state, in lengths of its clip (1 = one play through).
  float normalizedTime(int layer = 0) const;
  const AnimatorController* controllerAsset() const { return ctrl_.get(); }
  std::string baseStateName() const { return currentStateName(0); }

  // Steps the state machines by `dt` scaled seconds and poses the objects
  // (what lateUpdate does with the frame's time).
  void evaluate(float dt);

  void awake() override;
  void lateUpdate() override;

 private:
  struct LayerState {
    int state = 0;
    float time = 0;   // seconds in `state`
    int next = -1;    // the state faded into, or -1
    float nextTime = 0;
    float fadeElapsed = 0, fadeDuration = 0;
  };
  // One animated object.
  struct Binding {
    std::string path;
    Ref<GameObject> target;
    bool bound = false;  // rest pose taken
    bool warned = false;
    Vec3 restPosition, restScale{1, 1, 1};
    Quat restRotation;
    bool animates[3] = {false, false, false};  // position, rotation, scale
  };
  struct Pose {
    Vec3 position, scale{1, 1, 1};
    Quat rotation;
  };

  bool bind();
  int bindingFor(const std::string& path);
  GameObject* resolve(Binding& b);
  bool conditionsHold(const AnimTransition& t) const;
  void consumeTriggers(const AnimTransition& t);
  void stepLayer(size_t layerIndex, float dt);
  void samplePoseInto(const AnimState& state, float time, std::vector<Pose>& poses,
                      const std::vector<int>& curveBindings) const;
  int parameterOrWarn(const std::string& name, AnimParamType type, const char* what);

  std::shared_ptr<const AnimatorController> ctrl_;
  bool bindTried_ = false;
  std::string boundName_;  // the controller name last bound (a changed field rebinds)
  std::vector<float> floats_;  // by parameter index
  std::vector<bool> flags_;    // bools and triggers, by parameter index
  std::vector<LayerState> layers_;
  std::vector<Binding> bindings_;
  // [layer][state][curve] -> binding index
  std::vector<std::vector<std::vector<int>>> curveBindings_;
  std::vector<std::vector<bool>> layerAnimates_;  // [layer][binding * 3 + property]
  std::set<std::string> warned_;
};

}  // namespace bw
