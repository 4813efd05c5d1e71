#pragma once
// The automation script: one command a line, run at the start of frames as
// if a player were at the devices. `wait N` lets N frames pass. Any unknown
// command, path or operation logs the line number and the reason and ends
// the program with status 2.
#include <string>
#include <vector>

#include "engine/app/Engine.h"

namespace bw {

class AutomationScript : public EngineSystem {
 public:
  explicit AutomationScript(Engine& engine) : engine_(engine) {}
  // False (logged) when the file cannot be read or a line is malformed.
  bool loadFile(const std::string& path);
  bool loadText(const std::string& text, const std::string& name = "script");
  bool finished() const { return next_ >= lines_.size() && releases_.empty(); }
  // Whether some line asks for a screenshot (so headless runs must render).
  bool wantsScreenshots() const;

  void pollEvents() override;

 private:
  struct Line {
    int number;
    std::vector<std::string> words;
    std::string rest;  // text after the command's fixed words (for set values)
  };
  struct Release {
    enum Kind { Key, Mouse, Pointer, PadButton } kind;
    int code;
    Vec2 position;
  };
  bool run(const Line& line);  // false: stop for this frame
  bool runPad(const Line& line);
  void fail(const Line& line, const std::string& reason);
  GameObject* findPath(const Line& line, const std::string& path);

  Engine& engine_;
  std::string name_;
  std::vector<Line> lines_;
  size_t next_ = 0;
  int waitFrames_ = 0;
  std::vector<Release> releases_;  // presses let go on the next frame
};

}  // namespace bw
