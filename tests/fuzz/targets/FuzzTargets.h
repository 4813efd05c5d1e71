#pragma once
// Fuzz targets: each takes arbitrary bytes and must neither crash nor hang.
#include <cstddef>
#include <cstdint>

namespace bw::fuzz {

// Bytes as a scene data file, built into a fresh scene and run for a frame.
int dataFile(const uint8_t* data, size_t size);
// Bytes as an automation script, loaded and run for a few frames.
int automationScript(const uint8_t* data, size_t size);
// How many scripts so far were well-formed enough to run.
int scriptsRun();

}  // namespace bw::fuzz
