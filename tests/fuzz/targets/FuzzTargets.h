#pragma once
// Fuzz targets: each takes arbitrary bytes and must neither crash nor hang.
#include <cstddef>
#include <cstdint>

namespace bw::fuzz {

// The map that scripts act on: its objects carry the game's components, so
// `call`, `set` and `click` reach real operations and fields.
inline constexpr const char* kScriptMap = "Sandbox";

// Bytes as a scene data file, built into a fresh scene and run for two frames.
int dataFile(const uint8_t* data, size_t size);
// Bytes as an automation script, run for a few frames on the map above.
int automationScript(const uint8_t* data, size_t size);
// How many scripts so far were well-formed enough to run.
int scriptsRun();
// The exit status the last script that ran asked for (0, or 2 after an error).
int lastScriptStatus();

}  // namespace bw::fuzz
