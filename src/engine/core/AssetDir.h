#pragma once
// Where the game's scenes, templates, shaders, fonts and textures are read
// from when no folder is given: beside an installed program (its prefix's
// share/brasswick/assets, as the Debian package lays it out), else the
// source tree the program was built from.
#include <string>

namespace bw {

std::string defaultAssetDir();

// The installed layout's folder for a program at `exePath`, whether or not
// it exists: <prefix>/share/brasswick/assets for <prefix>/lib/brasswick/NAME
// or <prefix>/bin/NAME.
std::string installedAssetDir(const std::string& exePath);

}  // namespace bw
