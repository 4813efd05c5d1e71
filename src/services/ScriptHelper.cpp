#include "services/ScriptHelper.h"

namespace bw {

Ref<ScriptHelper> ScriptHelper::instance_;

BW_REFLECT(ScriptHelper, Component, field("game_manager", &ScriptHelper::game_manager),
           field("gui_manager", &ScriptHelper::gui_manager),
           field("platform_manager", &ScriptHelper::platform_manager),
           field("parameter", &ScriptHelper::parameter), field("button_event", &ScriptHelper::button_event),
           field("sitdown_helper", &ScriptHelper::sitdown_helper))

void ScriptHelper::awake() { instance_.reset(this); }

}  // namespace bw
