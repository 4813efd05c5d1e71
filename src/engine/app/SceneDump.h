#pragma once
// The scene dump: a JSON picture of the active scene that tests and tools read.
#include <string>

#include "engine/scene/Reflection.h"

namespace bw {

class Engine;
class GameObject;

json dumpScene(Engine& engine);
json dumpObject(const GameObject& obj);
// False (logged) when the file cannot be written.
bool writeSceneDump(Engine& engine, const std::string& path);

}  // namespace bw
