#pragma once
// The settings the game applies: the look sensitivity and the language of
// the captions. (The quality and the dead zone are the engine's:
// engine/app/EngineSettings.h.)
#include "engine/prefs/Setting.h"

namespace bw::settings {

// The look sensitivity, a whole number: the player's camSpeed, given by the
// scene's SettingsMenu; the walkers' MouseLook reads it when they start
// and turns at sensitivity / default times their own rate.
extern const Setting& sensitivity;
// The captions' language: 0 English ("en"), 1 Chinese ("zh"); absent, the
// system's locale decides. Every Localizer shows a change on its next frame.
extern const Setting& language;

}  // namespace bw::settings
