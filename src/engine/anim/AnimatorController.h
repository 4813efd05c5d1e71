#pragma once
// A state machine for an Animator: parameters (floats, bools, triggers) and
// layers of named states, each playing a clip, with transitions between
// them on conditions and exit times. Read from assets/animations/NAME.json
// (format in docs/animation.md), loaded once and shared by every animator
// that names it.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"

namespace bw {

enum class AnimParamType { Float, Bool, Trigger };

struct AnimParameter {
  std::string name;
  AnimParamType type = AnimParamType::Float;
  float defaultFloat = 0;
  bool defaultBool = false;
};

enum class AnimConditionMode { Greater, Less, True, False };

struct AnimCondition {
  int parameter = -1;  // index into the controller's parameters
  AnimConditionMode mode = AnimConditionMode::True;
  float threshold = 0;
};

struct AnimTransition {
  static constexpr int kAnyState = -1;
  int from = kAnyState;  // a state index, or any state
  int to = 0;
  std::vector<AnimCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1;   // normalised time of the source state (1 = its clip's length)
  float duration = 0;   // seconds of cross-fade
  bool canTransitionToSelf = true;  // for any-state transitions
};

struct AnimState {
  std::string name;
  std::shared_ptr<const AnimationClip> clip;  // null: holds the bound pose
  float speed = 1;
  // Seconds that normalised time 1 stands for.
  float length() const { return clip && clip->length > 0 ? clip->length : 1.0f; }
};

struct AnimLayer {
  std::string name;
  float weight = 1;
  int defaultState = 0;
  std::vector<AnimState> states;
  std::vector<AnimTransition> transitions;  // any-state ones are tried first, then in file order
  int findState(std::string_view stateName) const;
};

class AnimatorController {
 public:
  std::string name;
  std::vector<AnimParameter> parameters;
  std::vector<AnimLayer> layers;
  std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>> clips;

  int findParameter(std::string_view paramName) const;

  // Bad parts are logged with `where` and left out; null when no layer with
  // a state is left.
  static std::shared_ptr<AnimatorController> fromJson(const json& doc, const std::string& controllerName,
                                                      const std::string& where);
  // By name: a controller added with add(), else assets/animations/NAME.json
  // of the running engine (loaded once). Null, logged once, when missing.
  static std::shared_ptr<const AnimatorController> find(std::string_view controllerName);
  static void add(const std::string& controllerName, std::shared_ptr<const AnimatorController> controller);
  // Forgets every controller (tests).
  static void clearCache();
};

}  // namespace bw
