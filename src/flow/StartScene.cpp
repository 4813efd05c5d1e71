/*
 * Turns the component's start into a scene change, which reflection also offers by name.
 */
#include "flow/StartScene.h"

#include "engine/app/Engine.h"

namespace bw {

BW_REFLECT(StartScene, Component, op("LoadMenu", &StartScene::LoadMenu))

void StartScene::start() { LoadMenu(); }

void StartScene::LoadMenu() { Engine::current().scenes().loadScene("Menu"); }

}  // namespace bw
