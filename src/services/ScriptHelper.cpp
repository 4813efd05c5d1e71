/*
 * Keeps the weak handle to the scene's locator and registers its six services as required fields.
 */
#include "services/ScriptHelper.h"

namespace bw {

// Each awake overwrites this, so the locator that awoke last is the one Instance returns.
Ref<ScriptHelper> ScriptHelper::instance_;

BW_REFLECT(ScriptHelper, Component, field("game_manager", &ScriptHelper::game_manager).required(),
           field("gui_manager", &ScriptHelper::gui_manager).required(),
           field("platform_manager", &ScriptHelper::platform_manager).required(),
           field("parameter", &ScriptHelper::parameter).required(), field("button_event", &ScriptHelper::button_event).required(),
           field("sitdown_helper", &ScriptHelper::sitdown_helper).required())

void ScriptHelper::awake() { instance_.reset(this); }

}  // namespace bw
