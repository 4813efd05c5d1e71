#include "FuzzTargets.h"

#include <memory>
#include <string>

#include "engine/app/AutomationScript.h"
#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/scene/SceneFile.h"

namespace bw::fuzz {

namespace {
int scriptRuns = 0;

EngineConfig quietConfig() {
  Log::setStderrEnabled(false);
  EngineConfig c;
  c.loadTemplates = false;
  return c;
}
}  // namespace

int dataFile(const uint8_t* data, size_t size) {
  json doc = json::parse(data, data + size, nullptr, false, true);
  if (doc.is_discarded()) return 0;
  Engine engine(quietConfig());
  engine.scenes().setActive(std::make_unique<Scene>("Fuzz", 2));
  buildScene(engine.scene(), doc, engine.templates(), "fuzz");
  engine.templates().loadJson(doc, "fuzz");
  for (int i = 0; i < 2; ++i) engine.frame(0.02f);
  return 0;
}

int automationScript(const uint8_t* data, size_t size) {
  Engine engine(quietConfig());
  engine.scenes().setActive(std::make_unique<Scene>("Fuzz", 2));
  GameObject* a = engine.scene().createObject("A");
  engine.scene().createObject("B", a);
  AutomationScript script(engine);
  if (!script.loadText(std::string(reinterpret_cast<const char*>(data), size), "fuzz")) return 0;
  ++scriptRuns;
  engine.addSystem(&script);
  for (int i = 0; i < 8 && !engine.quitRequested(); ++i) engine.frame(0.02f);
  engine.removeSystem(&script);
  return 0;
}

int scriptsRun() { return scriptRuns; }

}  // namespace bw::fuzz
