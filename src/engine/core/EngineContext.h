#pragma once
// What the running engine lends the systems and components below it: its
// input, its asset folder and its list of systems. The engine installs its
// context while it lives (the innermost of nested engines); code running
// outside any engine sees none and keeps to its own defaults. The clock is
// not here: each scene carries the one it runs by (Scene::clock).
#include <string>
#include <vector>

namespace bw {

class EngineSystem;
class Input;

struct EngineContext {
  Input* input = nullptr;
  std::string assetDir;  // scenes, templates, fonts, shaders, animations below it
  const std::vector<EngineSystem*>* systems = nullptr;

  // The first system of type T, or null.
  template <class T>
  T* findSystem() const {
    if (!systems) return nullptr;
    for (EngineSystem* s : *systems)
      if (auto* t = dynamic_cast<T*>(s)) return t;
    return nullptr;
  }

  // The running engine's context, or null outside of one.
  static const EngineContext* current() { return slot(); }
  // Engine side: makes `context` current (null: none); returns the one it replaces.
  static const EngineContext* install(const EngineContext* context) {
    const EngineContext* previous = slot();
    slot() = context;
    return previous;
  }

 private:
  static const EngineContext*& slot() {
    static const EngineContext* running = nullptr;
    return running;
  }
};

}  // namespace bw
