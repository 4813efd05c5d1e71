#pragma once
// Fuzz targets: each takes arbitrary bytes and must neither crash nor hang.
#include <cstddef>
#include <cstdint>

namespace bw::fuzz {

// The map that scripts act on: its objects carry the game's components, so
// `call`, `set` and `click` reach real operations and fields.
inline constexpr const char* kScriptMap = "Sandbox";
// Frames a script runs at most: enough for a round of play to its end.
inline constexpr int kMaxScriptFrames = 1200;

// Bytes as a scene data file, built into a fresh scene and run for two frames.
int dataFile(const uint8_t* data, size_t size);
// Bytes as an automation script, run on the map above to its end (at least
// 8 frames, at most kMaxScriptFrames).
int automationScript(const uint8_t* data, size_t size);
// Bytes as a save file: read as the saves list reads it, then rebuilt by the
// loader into a fresh scene with the game's templates and run for two frames.
int saveFile(const uint8_t* data, size_t size);
// How many save files so far were well-formed enough to reach the loader.
int savesLoaded();
// How many scripts so far were well-formed enough to run.
int scriptsRun();
// The exit status the last script that ran asked for (0, or 2 after an error).
int lastScriptStatus();

}  // namespace bw::fuzz
