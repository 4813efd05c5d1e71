#pragma once
// The language of the HUD's and the menus' captions: English or Chinese.
// Captions are written in English in the data and looked up in the Chinese
// table (assets/lang/zh.json, English text -> Chinese text); the few Chinese
// captions the game was made with (the tool names) are looked up the other
// way for English. Log lines are never translated.
#include <string>
#include <string_view>

#include "settings/GameSettings.h"

namespace bw {

enum class Language { English = 0, Chinese = 1 };

// Chinese for a locale that names it ("zh_CN.UTF-8", "zh_TW", "zh"), English
// for any other: the first set of LC_ALL, LC_MESSAGES and LANG decides.
Language languageFromLocale(std::string_view lcAll, std::string_view lcMessages, std::string_view lang);

// The language of the system's locale (LC_ALL, LC_MESSAGES, LANG).
Language localeLanguage();
// The chosen language (settings::language), else the one of the system's locale.
Language currentLanguage();
// Keeps `language` in the preferences; every Localizer shows it on its next frame.
void setLanguage(Language language);
// Tells the captions that the language changed (the setting's way of applying).
void noteLanguageChanged();
// Grows by one at every change, so that a caption can tell it is out of date.
int languageVersion();

// `text` in `language`: its entry in the table, else `text` itself.
std::string translate(const std::string& text, Language language);
inline std::string translate(const std::string& text) { return translate(text, currentLanguage()); }

}  // namespace bw
