#pragma once
// The automation script: one command a line, run at the start of frames as
// if a player were at the devices. `wait N` lets N frames pass; `help` logs
// every command with its arguments. The commands are one table (verbs()):
// each form of a command with its arguments, their kinds and its handler.
// The table makes the checks and their messages: an unknown command, or a
// word count that fits no form of it, refuses the script when it is read;
// the form a line takes (its first word), its word count and its words
// (choices, numbers, key and button names) are checked when the line runs,
// then paths, components, operations and files. Any fault logs the line
// number and the reason and ends the program with status 2.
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

  struct Line;
  // What one word after the command stands for.
  enum class WordKind {
    Choice,       // one of the words of its label, "down|up|press"
    Frames,       // a whole number of frames, 0 or more
    Number,       // a finite decimal number
    WholeNumber,  // an integer
    Key,          // a key name (keyFromName)
    MouseButton,  // left, right or middle
    PadButton,    // a gamepad button (padButtonFromName)
    Path,         // a scene object by path, looked up when the line runs
    Member,       // COMPONENT.MEMBER
    Word,         // any one word (an operation's argument, a scene name)
    File,         // a file to write
    Text,         // the rest of the line, spaces and all
  };
  struct ArgSpec {
    const char* label;  // as `help` and the messages show it
    WordKind kind;
    bool optional = false;  // shown as [LABEL]; only last
  };
  // One form of a command: "mouse move DX DY" and "mouse wheel NOTCHES" are
  // two forms of `mouse`, told apart by their first word (a choice).
  struct Verb {
    const char* name;
    std::vector<ArgSpec> args;
    bool (AutomationScript::*run)(const Line& line);  // false: stop for this frame
  };
  static const std::vector<Verb>& verbs();
  // "pointer down|move|up X Y [ID]"
  static std::string usage(const Verb& verb);

  struct Line {
    int number;
    std::vector<std::string> words;
    std::string rest;  // text after the command's fixed words (for set values)
    const Verb* verb = nullptr;
    // Set when the line runs, by word position: the value of a number word,
    // the code of a frame count, key or button word.
    std::vector<float> numbers;
    std::vector<int> codes;
  };

 private:
  struct Release {
    enum Kind { Key, Mouse, Pointer, PadButton } kind;
    int code;
    Vec2 position;
  };
  // Whether the line's command exists and some form of it takes that many words.
  bool fitsSomeForm(const Line& line);
  // The form the line takes and its values; false (logged) when it fits none.
  bool resolve(Line& line);
  bool wait(const Line& line);
  bool key(const Line& line);
  bool mouseMove(const Line& line);
  bool mouseWheel(const Line& line);
  bool mouseButton(const Line& line);
  bool pointer(const Line& line);
  bool click(const Line& line);
  bool call(const Line& line);
  bool set(const Line& line);
  bool scene(const Line& line);
  bool screenshot(const Line& line);
  bool dump(const Line& line);
  bool quit(const Line& line);
  bool help(const Line& line);
  bool padConnect(const Line& line);
  bool padButton(const Line& line);
  bool padStick(const Line& line);
  bool padTrigger(const Line& line);
  bool sendPad(const Line& line, const VirtualPadAction& action);
  void fail(const Line& line, const std::string& reason);
  GameObject* findPath(const Line& line, const std::string& path);
  // The component named before the dot of word 2 on the object at word 1;
  // null (logged) if none.
  Component* findComponent(const Line& line, std::string& typeName, std::string& member);

  Engine& engine_;
  std::string name_;
  std::vector<Line> lines_;
  size_t next_ = 0;
  int waitFrames_ = 0;
  std::vector<Release> releases_;  // presses let go on the next frame
};

}  // namespace bw
