#pragma once
// Runs the real program headless with a script and reads what it leaves.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace bw::e2e {

struct RunResult {
  int status = -1;
  std::string log;
};

inline std::filesystem::path workDir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / ("brasswick-e2e-" + std::to_string(::getpid())) / name;
  std::filesystem::create_directories(dir);
  return dir;
}

inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Writes `script` into `dir`, runs `brasswick --headless --script ... args`.
inline RunResult runProgram(const std::filesystem::path& dir, const std::string& script, const std::string& args) {
  std::ofstream(dir / "script.txt") << script;
  std::string cmd = std::string("cd '") + dir.string() + "' && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" +
                    BRASSWICK_EXE + "' --headless --script script.txt --prefs prefs.json --log run.log " + args +
                    " > stdout.txt 2> stderr.txt";
  RunResult r;
  int raw = std::system(cmd.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.log = readFile(dir / "run.log");
  return r;
}

inline nlohmann::json readJson(const std::filesystem::path& p) {
  return nlohmann::json::parse(readFile(p), nullptr, false);
}

}  // namespace bw::e2e
