/*
 * Finds the pictures folder by trying the environment, then the desktop's user-dirs.dirs file,
 * then a default below the home folder. Each source yields an empty string when it has no usable
 * answer, which is what moves the search on to the next.
 */
#include "engine/platform/UserFolders.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace bw {

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// "$HOME/x" -> home + "/x"; absolute kept; anything else (relative, other
// variables) refused, as the desktop never writes it.
std::string expandHome(const std::string& value, const std::string& home) {
  if (value == "$HOME") return home;
  // substr(5) drops "$HOME" but keeps the slash: with home "/home/a", "$HOME/Art" becomes
  // "/home/a/Art".
  if (value.rfind("$HOME/", 0) == 0) return home.empty() ? "" : home + value.substr(5);
  if (!value.empty() && value[0] == '/') return value;
  return "";
}

}  // namespace

std::string userDirFrom(const std::string& dirsText, const std::string& key, const std::string& home) {
  std::istringstream lines(dirsText);
  std::string line;
  std::string found;
  while (std::getline(lines, line)) {
    // The key must start the line and be followed directly by "=", so comment lines and longer
    // names are passed over.
    if (line.rfind(key + "=", 0) != 0) continue;
    std::string value = line.substr(key.size() + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    found = expandHome(value, home);  // the last line for a key wins
  }
  return found;
}

std::string userPicturesFolder() {
  const std::string home = env("HOME");
  if (std::string dir = expandHome(env("XDG_PICTURES_DIR"), home); !dir.empty()) return dir;
  std::string config = env("XDG_CONFIG_HOME");
  if (config.empty() && !home.empty()) config = home + "/.config";
  if (!config.empty()) {
    // A file that cannot be opened leaves the text empty, so the lookup finds nothing and the
    // default applies.
    std::ifstream in(config + "/user-dirs.dirs");
    std::stringstream text;
    text << in.rdbuf();
    if (std::string dir = userDirFrom(text.str(), "XDG_PICTURES_DIR", home); !dir.empty()) return dir;
  }
  return home.empty() ? "" : home + "/Pictures";
}

}  // namespace bw
