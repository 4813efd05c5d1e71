/*
 * Turns JSON documents into animation state machines and keeps the finished ones in a process-wide
 * cache keyed by name. find() answers from that cache, or reads the named file, passes the parsed
 * document to fromJson() and stores the result; names that failed are remembered too, so a bad
 * file is read and reported once. fromJson() resolves names to indices and clip pointers as it
 * goes, which is why parameters and clips are built before layers, and the states of a layer
 * before its transitions. A faulty entry is logged and then dropped or given a default, while the
 * rest still loads.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <set>

#include "engine/core/AssetDir.h"
#include "engine/core/EngineContext.h"
#include "engine/log/Log.h"

namespace bw {

namespace {

// Both containers compare with std::less<>, so find() can look up a string_view without building a
// std::string first. The key is the name alone: a change of the asset folder has no effect on a
// name already looked up until add() or clearCache() removes its entry.
struct Cache {
  std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> byName;
  std::set<std::string, std::less<>> missing;  // logged once
};

Cache& cache() {
  static Cache c;
  return c;
}

// Worked out anew on each call, because there may be no current engine context, or one with an
// empty assetDir; both cases fall back to the default directory.
std::string assetFolder() {
  const EngineContext* e = EngineContext::current();
  std::string dir = e && !e->assetDir.empty() ? e->assetDir : defaultAssetDir();
  return dir + "/animations";
}

// The name becomes part of a file path, and as dots and slashes are refused it cannot point into
// another folder: "Run_01" passes, "../run" and "" do not. The cast is needed because isalnum is
// undefined for negative char values, which the bytes of non-ASCII text can have.
bool validName(std::string_view n) {
  if (n.empty() || n.size() > 128) return false;
  for (char c : n)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ' ')) return false;
  return true;
}

}  // namespace

// A miss gives -1, the same value as AnimTransition::kAnyState, so a caller that stores the result
// as the source of a transition has to tell the two apart itself.
int AnimLayer::findState(std::string_view stateName) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == stateName) return static_cast<int>(i);
  return -1;
}

// Conditions store the index returned here, so the parameters must keep their order once
// transitions have been built.
int AnimatorController::findParameter(std::string_view paramName) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == paramName) return static_cast<int>(i);
  return -1;
}

std::shared_ptr<AnimatorController> AnimatorController::fromJson(const json& doc, const std::string& controllerName,
                                                                 const std::string& where) {
  if (!doc.is_object()) {
    Log::error(where + ": an animation controller must be a JSON object");
    return nullptr;
  }
  auto ctrl = std::make_shared<AnimatorController>();
  ctrl->name = controllerName;

  if (auto it = doc.find("parameters"); it != doc.end() && it->is_array()) {
    for (const json& p : *it) {
      // With a try block for each entry, a missing name or a default of the wrong JSON type costs
      // that one parameter and not the whole controller.
      try {
        AnimParameter param;
        param.name = p.at("name").get<std::string>();
        std::string type = p.value("type", std::string("float"));
        if (type == "float") {
          param.type = AnimParamType::Float;
          param.defaultFloat = p.value("default", 0.0f);
        } else if (type == "bool") {
          param.type = AnimParamType::Bool;
          param.defaultBool = p.value("default", false);
        } else if (type == "trigger") {
          param.type = AnimParamType::Trigger;
        } else {
          Log::error(where + ": parameter \"" + param.name + "\" has unknown type \"" + type +
                     "\" (float, bool or trigger)");
          continue;
        }
        // The first definition wins, as it does for states below. Lookup stops at the first match,
        // so a second entry could never be reached by name.
        if (ctrl->findParameter(param.name) >= 0) {
          Log::error(where + ": parameter \"" + param.name + "\" given twice");
          continue;
        }
        ctrl->parameters.push_back(param);
      } catch (const json::exception& e) {
        Log::error(where + ": parameter: " + e.what());
      }
    }
  }

  // A clip that does not parse is left out of the map, so a state that names it is reported
  // further down as naming a missing clip.
  if (auto it = doc.find("clips"); it != doc.end() && it->is_object()) {
    for (auto& [clipName, clipDoc] : it->items())
      if (auto clip = AnimationClip::fromJson(clipDoc, clipName, where)) ctrl->clips[clipName] = clip;
  }

  auto layers = doc.find("layers");
  if (layers == doc.end() || !layers->is_array()) {
    Log::error(where + ": no \"layers\" list");
    return nullptr;
  }
  for (size_t li = 0; li < layers->size(); ++li) {
    const json& l = (*layers)[li];
    // Messages count layers by their place in the file. Once a layer has been dropped, this number
    // is higher than the index in ctrl->layers.
    std::string lat = where + ": layer " + std::to_string(li);
    AnimLayer layer;
    try {
      layer.name = l.value("name", "Layer " + std::to_string(li));
      layer.weight = l.value("weight", 1.0f);
      // A number such as 1e39 is valid JSON but too large for a float, so the result is checked
      // after the conversion. Negative weights pass unchanged.
      if (!std::isfinite(layer.weight)) layer.weight = 1;
      for (const json& s : l.at("states")) {
        try {
          AnimState state;
          state.name = s.at("name").get<std::string>();
          state.speed = s.value("speed", 1.0f);
          if (!std::isfinite(state.speed)) state.speed = 1;
          // A state with no clip, a null one or a missing one stays in the layer with a null
          // pointer, so transitions that name the state still resolve.
          if (auto c = s.find("clip"); c != s.end() && !c->is_null()) {
            std::string clipName = c->get<std::string>();
            auto found = ctrl->clips.find(clipName);
            if (found == ctrl->clips.end())
              Log::error(lat + ": state \"" + state.name + "\" names a missing clip \"" + clipName + "\"");
            else
              state.clip = found->second;
          }
          if (layer.findState(state.name) >= 0) {
            Log::error(lat + ": state \"" + state.name + "\" given twice");
            continue;
          }
          layer.states.push_back(std::move(state));
        } catch (const json::exception& e) {
          Log::error(lat + ": state: " + e.what());
        }
      }
      if (layer.states.empty()) {
        Log::error(lat + ": has no state");
        continue;
      }
      // Needs the finished state list. Without the key, the name of the first state is looked up
      // and gives index 0; a value that is not a string throws, and the outer catch then drops the
      // whole layer.
      std::string def = l.value("defaultState", layer.states.front().name);
      layer.defaultState = layer.findState(def);
      if (layer.defaultState < 0) {
        Log::error(lat + ": default state \"" + def + "\" does not exist; using \"" + layer.states.front().name + "\"");
        layer.defaultState = 0;
      }
      if (auto ts = l.find("transitions"); ts != l.end() && ts->is_array()) {
        for (const json& t : *ts) {
          try {
            // "from" is a state, "*" for any state, or a list of states.
            std::vector<std::string> froms;
            const json& fromJson = t.at("from");
            if (fromJson.is_array())
              for (const json& f : fromJson) froms.push_back(f.get<std::string>());
            else
              froms.push_back(fromJson.get<std::string>());
            // Each source gets its own transition: from ["Idle", "Walk"] to "Jump" makes two. An
            // unknown source in the list drops only its own.
            for (const std::string& from : froms) {
              AnimTransition transition;
              std::string to = t.at("to").get<std::string>();
              transition.from = from == "*" ? AnimTransition::kAnyState : layer.findState(from);
              transition.to = layer.findState(to);
              // For "*" the -1 in `from` is wanted, for any other text it means a miss, so the
              // text has to be tested along with the index.
              if ((from != "*" && transition.from < 0) || transition.to < 0) {
                Log::error(lat + ": transition " + from + " -> " + to + " names a missing state");
                continue;
              }
              // max() lifts a negative duration to 0 but lets infinity through, which the next
              // line catches.
              transition.duration = std::max(0.0f, t.value("duration", 0.0f));
              if (!std::isfinite(transition.duration)) transition.duration = 0;
              if (auto e = t.find("exitTime"); e != t.end() && !e->is_null()) {
                transition.hasExitTime = true;
                transition.exitTime = e->get<float>();
                if (!std::isfinite(transition.exitTime)) transition.exitTime = 1;
              }
              transition.canTransitionToSelf = t.value("canTransitionToSelf", true);
              // One bad condition discards the whole transition, since leaving out just that
              // condition would let it fire on fewer tests than the file asks for. The flag
              // carries the verdict out, because `break` only leaves the condition loop.
              bool conditionsOk = true;
              if (auto cs = t.find("conditions"); cs != t.end() && cs->is_array()) {
                for (const json& c : *cs) {
                  AnimCondition cond;
                  std::string pname = c.at("parameter").get<std::string>();
                  cond.parameter = ctrl->findParameter(pname);
                  std::string mode = c.value("mode", std::string("true"));
                  if (cond.parameter < 0) {
                    Log::error(lat + ": transition " + from + " -> " + to + " tests a missing parameter \"" + pname + "\"");
                    conditionsOk = false;
                    break;
                  }
                  AnimParamType type = ctrl->parameters[static_cast<size_t>(cond.parameter)].type;
                  if (mode == "greater" || mode == "less") {
                    if (type != AnimParamType::Float) {
                      Log::error(lat + ": \"" + mode + "\" needs a float parameter, \"" + pname + "\" is not one");
                      conditionsOk = false;
                      break;
                    }
                    cond.mode = mode == "greater" ? AnimConditionMode::Greater : AnimConditionMode::Less;
                    cond.threshold = c.value("threshold", 0.0f);
                  } else if (mode == "true" || mode == "trigger") {
                    cond.mode = AnimConditionMode::True;
                  } else if (mode == "false") {
                    cond.mode = AnimConditionMode::False;
                  } else {
                    Log::error(lat + ": unknown condition mode \"" + mode + "\" (greater, less, true, false, trigger)");
                    conditionsOk = false;
                    break;
                  }
                  // Comes after the mode is settled, so it also catches a float condition with no
                  // mode given, which defaults to "true".
                  if ((cond.mode == AnimConditionMode::True || cond.mode == AnimConditionMode::False) &&
                      type == AnimParamType::Float) {
                    Log::error(lat + ": \"" + pname + "\" is a float; test it with greater or less");
                    conditionsOk = false;
                    break;
                  }
                  transition.conditions.push_back(cond);
                }
              }
              if (!conditionsOk) continue;
              if (transition.conditions.empty() && !transition.hasExitTime) {
                // It would fire every frame; the only sensible reading is "when the state has played".
                Log::warning(lat + ": transition " + from + " -> " + to +
                             " has neither conditions nor an exit time; it leaves at exit time 1");
                transition.hasExitTime = true;
                transition.exitTime = 1;
              }
              layer.transitions.push_back(std::move(transition));
            }
          } catch (const json::exception& e) {
            Log::error(lat + ": transition: " + e.what());
          }
        }
      }
      // Moves any-state transitions to the front and keeps file order within both groups:
      // Idle->Walk, *->Hit, Walk->Idle becomes *->Hit, Idle->Walk, Walk->Idle. Transitions refer
      // to states by index, so moving them breaks no reference.
      std::stable_partition(layer.transitions.begin(), layer.transitions.end(),
                            [](const AnimTransition& t) { return t.from == AnimTransition::kAnyState; });
      ctrl->layers.push_back(std::move(layer));
    } catch (const json::exception& e) {
      Log::error(lat + ": " + e.what());
    }
  }
  if (ctrl->layers.empty()) {
    Log::error(where + ": no usable layer");
    return nullptr;
  }
  return ctrl;
}

std::shared_ptr<const AnimatorController> AnimatorController::find(std::string_view controllerName) {
  Cache& c = cache();
  // The cache is asked before the name is checked, so a controller registered through add() is
  // found even under a name that validName() refuses.
  if (auto it = c.byName.find(controllerName); it != c.byName.end()) return it->second;
  if (c.missing.count(controllerName)) return nullptr;
  std::string name(controllerName);
  if (!validName(name)) {
    Log::error("animation controller \"" + name + "\": not a valid name (letters, digits, space, _ and -)");
    c.missing.insert(name);
    return nullptr;
  }
  std::string path = assetFolder() + "/" + name + ".json";
  std::ifstream in(path);
  if (!in) {
    Log::error("animation controller \"" + name + "\": cannot read " + path);
    c.missing.insert(name);
    return nullptr;
  }
  // The flags turn exceptions off and allow comments in the file; a syntax error gives a discarded
  // value instead of a throw.
  json doc = json::parse(in, nullptr, false, true);
  if (doc.is_discarded()) {
    Log::error("animation controller \"" + name + "\": " + path + " is not valid JSON");
    c.missing.insert(name);
    return nullptr;
  }
  std::shared_ptr<const AnimatorController> ctrl = fromJson(doc, name, path);
  if (!ctrl) {
    c.missing.insert(name);
    return nullptr;
  }
  c.byName[name] = ctrl;
  return ctrl;
}

void AnimatorController::add(const std::string& controllerName, std::shared_ptr<const AnimatorController> controller) {
  Cache& c = cache();
  // Matters when `controller` is null: with both records gone, the next find() reads the file
  // again instead of repeating an old failure.
  c.missing.erase(controllerName);
  if (controller) c.byName[controllerName] = std::move(controller);
  else c.byName.erase(controllerName);
}

// Releases only the references held by the cache. A controller still held elsewhere lives on, and
// a later find() loads a separate object.
void AnimatorController::clearCache() {
  cache().byName.clear();
  cache().missing.clear();
}

}  // namespace bw
