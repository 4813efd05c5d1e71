/*
 * Finds the asset folder from the place of the running executable, read once through
 * /proc/self/exe, with the compiled-in path as fallback.
 */
#include "engine/core/AssetDir.h"

#include <filesystem>
#include <system_error>

namespace bw {

namespace fs = std::filesystem;

std::string installedAssetDir(const std::string& exePath) {
  fs::path dir = fs::path(exePath).parent_path();  // .../lib/brasswick or .../bin
  // Both /usr/lib/brasswick/x and /usr/bin/x thus lead to /usr/share/brasswick/assets.
  if (dir.filename() == "brasswick") dir = dir.parent_path();
  return (dir.parent_path() / "share" / "brasswick" / "assets").string();
}

std::string defaultAssetDir() {
  static const std::string dir = [] {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
      const std::string installed = installedAssetDir(exe.string());
      // Only a folder that holds `scenes` counts as installed.
      if (fs::is_directory(fs::path(installed) / "scenes", ec)) return installed;
    }
    return std::string(BRASSWICK_ASSET_DIR);
  }();
  return dir;
}

}  // namespace bw
