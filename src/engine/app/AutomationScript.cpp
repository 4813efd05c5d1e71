/*
 * Plays a text script against the engine as if someone were at the controls. The whole text is
 * split and checked for known commands and word counts before any line runs. After that each frame
 * lets go of the last frame's presses, counts down a wait, and then runs lines until one ends the
 * frame or the script is over, so lines without a wait between them share a frame. A line that
 * goes wrong is logged, asks the engine to quit with status 2 and moves the script to its end.
 */
#include "engine/app/AutomationScript.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/app/SceneDump.h"
#include "engine/log/Log.h"
#include "engine/log/Utf8.h"

namespace bw {

namespace {
// Any run of white space separates words and there is no quoting, so a single word, such as an
// object path, cannot hold a space.
std::vector<std::string> splitWords(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// Text after the first `n` words of `s`, trimmed.
std::string afterWords(const std::string& s, size_t n) {
  // White space inside the remaining text is kept, which joining the split words would lose: "set
  // Hud Text.text  Hello  world " with n = 3 gives "Hello  world". With n words or fewer the
  // result is empty.
  size_t i = 0;
  for (size_t k = 0; k < n; ++k) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  }
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  size_t end = s.size();
  while (end > i && std::isspace(static_cast<unsigned char>(s[end - 1]))) --end;
  return s.substr(i, end - i);
}

// Comparing used with the size refuses trailing characters: "12px" returns false, though out
// already holds 12. Empty text and overflow throw inside stoi and also end as false.
bool parseInt(const std::string& s, int& out) {
  try {
    size_t used = 0;
    out = std::stoi(s, &used);
    return used == s.size();
  } catch (...) {
    return false;
  }
}

bool parseFloat(const std::string& s, float& out) {
  try {
    size_t used = 0;
    out = std::stof(s, &used);
    // stof accepts "inf" and "nan", so the finite check is what keeps them away from input
    // positions and axes.
    return used == s.size() && std::isfinite(out);
  } catch (...) {
    return false;
  }
}

// The numbers are the button codes handed to Input. Button 0 is the one that can also act as a
// pointer.
int mouseButtonFromName(const std::string& s) {
  if (s == "left" || s == "Left" || s == "0") return 0;
  if (s == "right" || s == "Right" || s == "1") return 1;
  if (s == "middle" || s == "Middle" || s == "2") return 2;
  return -1;
}

// Minimum and maximum words of each command, the command word included.
struct Shape {
  size_t min, max;
};
const std::map<std::string, Shape>& commandShapes() {
  // run() and runPad() index words on the strength of these minimums, so a lowered one needs a new
  // size check there. The command counts too: "pointer down 10 20" is 4 words, 5 with an ID. Where
  // a command has several forms, as pad has, the branches check the exact count themselves.
  static const std::map<std::string, Shape> shapes = {
      {"wait", {2, 2}},  {"key", {3, 3}},  {"mouse", {3, 4}},      {"pointer", {4, 5}}, {"click", {2, 2}},
      {"call", {3, 4}},  {"set", {4, 1000}}, {"scene", {2, 2}}, {"screenshot", {2, 2}}, {"dump", {2, 2}},
      {"quit", {1, 1}}, {"pad", {2, 5}},
  };
  return shapes;
}
}  // namespace

bool AutomationScript::loadFile(const std::string& path) {
  std::error_code ec;
  std::ifstream in(path, std::ios::binary);
  // Opening a directory as a stream can succeed on some platforms, hence the test for a regular
  // file. Passing ec keeps that test from throwing.
  if (!std::filesystem::is_regular_file(path, ec) || !in) {
    Log::error("script " + path + " cannot be read (not a readable file)");
    // There is no line to blame yet, so this asks for the quit directly instead of going through
    // fail().
    engine_.requestQuit(2);
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return loadText(ss.str(), path);
}

bool AutomationScript::loadText(const std::string& text, const std::string& name) {
  name_ = name;
  lines_.clear();
  next_ = 0;
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    // Blank lines and comments are counted too, so the number in a message matches the one in a
    // text editor.
    ++number;
    // The file is read in binary mode, so the carriage return of a Windows line ending is still
    // there.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (!isValidUtf8(raw)) {
      // fail() moves next_ past the lines accepted so far, so none of them runs even if the caller
      // ignores the false result.
      fail(Line{number, {}, {}}, "the line is not UTF-8 text");
      return false;
    }
    std::string body = raw;
    // `#` starts a comment, except inside the value of a `set` line.
    auto words = splitWords(body);
    if (words.empty() || words[0][0] == '#') continue;
    // "key press a # jump" is cut to three words, while "set Hud Text.color #ff0000" keeps its
    // value. The words are split again after the cut, or those of the comment would count towards
    // the limit.
    if (words[0] != "set") {
      size_t hash = body.find('#');
      if (hash != std::string::npos) body = body.substr(0, hash);
      words = splitWords(body);
      if (words.empty()) continue;
    }
    Line line{number, words, afterWords(body, 3)};
    auto shape = commandShapes().find(words[0]);
    if (shape == commandShapes().end()) {
      fail(line, "unknown command \"" + words[0] + "\"");
      return false;
    }
    if (words.size() < shape->second.min || words.size() > shape->second.max) {
      fail(line, "wrong number of words for \"" + words[0] + "\"");
      return false;
    }
    lines_.push_back(std::move(line));
  }
  return true;
}

bool AutomationScript::wantsScreenshots() const {
  for (auto& l : lines_)
    if (l.words[0] == "screenshot") return true;
  return false;
}

// pad connect | pad disconnect | pad down|up|press BUTTON |
// pad stick left|right X Y | pad trigger left|right VALUE
bool AutomationScript::runPad(const Line& line) {
  const auto& w = line.words;
  VirtualPadAction action{};
  auto number = [&](size_t i, float& out) { return i < w.size() && parseFloat(w[i], out); };
  // Each pad action goes through here, so a run in which no system accepts it stops with a message
  // instead of carrying on without input.
  auto send = [&](const VirtualPadAction& a) {
    if (engine_.virtualPad(a)) return true;
    fail(line, "no virtual gamepad in this run");
    return false;
  };
  if (w[1] == "connect" || w[1] == "disconnect") {
    action.kind = w[1] == "connect" ? VirtualPadAction::Kind::Connect : VirtualPadAction::Kind::Disconnect;
    return send(action);
  }
  if (w[1] == "down" || w[1] == "up" || w[1] == "press") {
    action.kind = VirtualPadAction::Kind::Button;
    // PadButton::Count stands for "no button", so a wrong word count and an unknown name share one
    // error.
    action.button = w.size() == 3 ? padButtonFromName(w[2]) : PadButton::Count;
    if (action.button == PadButton::Count) {
      fail(line, "pad " + w[1] + " needs a button (a, b, x, y, back, start, leftshoulder, dpup, ...)");
      return false;
    }
    action.down = w[1] != "up";
    if (!send(action)) return false;
    // Queued only after the press was accepted. The code is stored as an int because Release uses
    // one field for keys, buttons and pointers alike.
    if (w[1] == "press") releases_.push_back({Release::PadButton, static_cast<int>(action.button), {}});
    return true;
  }
  if (w[1] == "stick" && w.size() == 5 && (w[2] == "left" || w[2] == "right")) {
    float x = 0, y = 0;
    // Both numbers are read before anything is sent, so a bad Y does not leave the stick with only
    // its X moved. Each axis is then an action of its own, and a refused X stops before Y.
    if (!number(3, x) || !number(4, y)) {
      fail(line, "pad stick needs left|right X Y");
      return false;
    }
    action.kind = VirtualPadAction::Kind::Axis;
    const bool left = w[2] == "left";
    action.axis = left ? PadAxis::LeftX : PadAxis::RightX;
    action.value = x;
    if (!send(action)) return false;
    action.axis = left ? PadAxis::LeftY : PadAxis::RightY;
    action.value = y;
    return send(action);
  }
  if (w[1] == "trigger" && w.size() == 4 && (w[2] == "left" || w[2] == "right")) {
    action.kind = VirtualPadAction::Kind::Axis;
    action.axis = w[2] == "left" ? PadAxis::LeftTrigger : PadAxis::RightTrigger;
    if (!number(3, action.value)) {
      fail(line, "pad trigger needs left|right VALUE");
      return false;
    }
    return send(action);
  }
  fail(line, "pad needs connect, disconnect, down, up, press, stick or trigger");
  return false;
}

// lines_ is left alone because the caller's line usually refers into it. With next_ at the end and
// releases_ empty, finished() turns true at once.
void AutomationScript::fail(const Line& line, const std::string& reason) {
  Log::error(name_ + ":" + std::to_string(line.number) + ": " + reason);
  engine_.requestQuit(2);
  next_ = lines_.size();
  releases_.clear();
}

// Null means the failure has been reported already, so callers only return false.
GameObject* AutomationScript::findPath(const Line& line, const std::string& path) {
  GameObject* obj = engine_.scene().find(path);
  if (!obj) fail(line, "no object at path \"" + path + "\" in scene \"" + engine_.scene().name() + "\"");
  return obj;
}

// Releases come before the wait check, so a press lasts one frame even when "wait 10" follows it.
void AutomationScript::pollEvents() {
  Input& input = engine_.input();
  for (auto& r : releases_) {
    switch (r.kind) {
      case Release::Key: input.keyEvent(static_cast<Key>(r.code), false); break;
      case Release::Mouse:
        input.mouseButtonEvent(r.code, false);
        // Matches the pointer press that run() sent along with the left button; -1 is the pointer
        // ID used for the mouse. The release happens where the mouse is now, not where it was
        // pressed.
        if (r.code == 0 && input.mouseAsPointer())
          input.pointerEvent({-1, PointerPhase::Up, input.mousePosition()});
        break;
      case Release::Pointer: input.pointerEvent({r.code, PointerPhase::Up, r.position}); break;
      case Release::PadButton: {
        VirtualPadAction up{VirtualPadAction::Kind::Button, static_cast<bw::PadButton>(r.code), false, {}, 0};
        // The result is ignored on purpose of order: calling fail() here would clear releases_
        // while this loop is walking it.
        engine_.virtualPad(up);
        break;
      }
    }
  }
  releases_.clear();
  if (engine_.quitRequested()) return;
  // "wait 3" run in frame 1 leaves 2 here. Frames 2 and 3 count it down and return, and the next
  // line runs in frame 4.
  if (waitFrames_ > 0) {
    --waitFrames_;
    return;
  }
  while (next_ < lines_.size() && !engine_.quitRequested()) {
    // next_ moves on before the line runs, so a wait is not repeated and the end position set by
    // fail() is not overwritten. The reference needs lines_ to stay unchanged until run() returns.
    const Line& line = lines_[next_++];
    if (!run(line)) break;
  }
}

bool AutomationScript::run(const Line& line) {
  Input& input = engine_.input();
  const auto& w = line.words;
  const std::string& cmd = w[0];

  if (cmd == "wait") {
    int n = 0;
    if (!parseInt(w[1], n) || n < 0) {
      fail(line, "wait needs a frame count");
      return false;
    }
    // This frame is the first of the N.
    waitFrames_ = n > 0 ? n - 1 : 0;
    // "wait 0" lets the script go on in the same frame.
    return n == 0;
  }
  if (cmd == "key") {
    Key key = keyFromName(w[2]);
    if (key == Key::Unknown) {
      fail(line, "unknown key \"" + w[2] + "\"");
      return false;
    }
    if (w[1] == "down") input.keyEvent(key, true);
    else if (w[1] == "up") input.keyEvent(key, false);
    else if (w[1] == "press") {
      input.keyEvent(key, true);
      releases_.push_back({Release::Key, static_cast<int>(key), {}});
    } else {
      fail(line, "key needs down, up or press");
      return false;
    }
    return true;
  }
  if (cmd == "pad") return runPad(line);
  if (cmd == "mouse") {
    if (w[1] == "move") {
      float dx = 0, dy = 0;
      if (w.size() != 4 || !parseFloat(w[2], dx) || !parseFloat(w[3], dy)) {
        fail(line, "mouse move needs DX DY");
        return false;
      }
      // Sends both kinds of movement: the relative motion and the new absolute position. A pointer
      // move follows only while the left button is held and the mouse acts as a pointer, as in a
      // drag.
      input.mouseMotion({dx, dy});
      Vec2 p = input.mousePosition() + Vec2{dx, dy};
      input.mouseMoveTo(p);
      if (input.getMouseButton(0) && input.mouseAsPointer()) input.pointerEvent({-1, PointerPhase::Move, p});
      return true;
    }
    if (w[1] == "wheel") {
      // Notches in this frame, up positive: "mouse wheel 2" is two notches at once.
      float notches = 0;
      if (w.size() != 3 || !parseFloat(w[2], notches)) {
        fail(line, "mouse wheel needs NOTCHES");
        return false;
      }
      input.wheelEvent(notches);
      return true;
    }
    int button = w.size() == 3 ? mouseButtonFromName(w[2]) : -1;
    if (button < 0) {
      fail(line, "mouse " + w[1] + " needs a button (left, right, middle)");
      return false;
    }
    bool asPointer = button == 0 && input.mouseAsPointer();
    // A click is a press now with its release queued for the next frame, so the button is seen
    // held for one frame.
    if (w[1] == "down" || w[1] == "click") {
      input.mouseButtonEvent(button, true);
      if (asPointer) input.pointerEvent({-1, PointerPhase::Down, input.mousePosition()});
      if (w[1] == "click") releases_.push_back({Release::Mouse, button, {}});
    } else if (w[1] == "up") {
      input.mouseButtonEvent(button, false);
      if (asPointer) input.pointerEvent({-1, PointerPhase::Up, input.mousePosition()});
    } else {
      fail(line, "mouse needs move, wheel, down, up or click");
      return false;
    }
    return true;
  }
  if (cmd == "pointer") {
    float x = 0, y = 0;
    int id = 0;
    // The ID is 0 when left out; different IDs act as separate fingers. The mouse uses -1 and the
    // click command 99, so a script that gives those numbers shares their pointer.
    if (!parseFloat(w[2], x) || !parseFloat(w[3], y) || (w.size() == 5 && !parseInt(w[4], id))) {
      fail(line, "pointer needs X Y [ID]");
      return false;
    }
    PointerPhase phase;
    if (w[1] == "down") phase = PointerPhase::Down;
    else if (w[1] == "move") phase = PointerPhase::Move;
    else if (w[1] == "up") phase = PointerPhase::Up;
    else {
      fail(line, "pointer needs down, move or up");
      return false;
    }
    input.pointerEvent({id, phase, {x, y}});
    return true;
  }
  if (cmd == "click") {
    GameObject* obj = findPath(line, w[1]);
    if (!obj) return false;
    auto point = engine_.screenPointOf(*obj);
    if (!point) {
      fail(line, "\"" + w[1] + "\" is not a UI element on screen");
      return false;
    }
    // A touch of its own, so that it does not disturb the mouse.
    constexpr int kScriptPointer = 99;
    input.pointerEvent({kScriptPointer, PointerPhase::Down, *point});
    // The release reuses the point of the press, so an element that moves in between gets no
    // corrected position.
    releases_.push_back({Release::Pointer, kScriptPointer, *point});
    return true;
  }
  if (cmd == "call" || cmd == "set") {
    GameObject* obj = findPath(line, w[1]);
    if (!obj) return false;
    size_t dot = w[2].find('.');
    if (dot == std::string::npos) {
      fail(line, "expected COMPONENT." + std::string(cmd == "call" ? "OPERATION" : "FIELD"));
      return false;
    }
    // Splits at the first dot: "Text.a.b" gives component "Text" and member "a.b".
    std::string typeName = w[2].substr(0, dot), member = w[2].substr(dot + 1);
    Component* comp = obj->getComponent(typeName);
    if (!comp) {
      fail(line, "no component " + typeName + " on \"" + w[1] + "\"");
      return false;
    }
    if (cmd == "call") {
      const OpInfo* op = comp->type().findOp(member);
      if (!op) {
        fail(line, typeName + " has no operation \"" + member + "\"");
        return false;
      }
      OpArg arg;
      // Without a fourth word the text is empty, and parseOpArg decides whether the operation
      // accepts that. An argument is one word at most.
      std::string text = w.size() == 4 ? w[3] : "";
      if (!parseOpArg(op->arg, text, arg)) {
        fail(line, typeName + "." + member + " takes " + argKindName(op->arg) + ", not \"" + text + "\"");
        return false;
      }
      op->call(*comp, arg);
      return true;
    }
    const FieldInfo* field = comp->type().findField(member);
    // A read-only field is reported just like one that does not exist.
    if (!field || field->readonly) {
      fail(line, typeName + " has no field \"" + member + "\"");
      return false;
    }
    // The text is tried as JSON first: 5 is a number, "5" in quotes a string, [1,2] a list. Text
    // that does not parse as a whole, such as 5 apples, is taken as a string.
    json value = json::parse(line.rest, nullptr, false);
    if (value.is_discarded()) value = line.rest;  // bare text is a string
    ReadContext ctx;
    ctx.where = name_ + ":" + std::to_string(line.number);
    Scene& scene = engine_.scene();
    // Lets a set line point a field at an object: a string is looked up as a path in the current
    // scene, an integer as an object ID. Anything else resolves to null.
    ctx.resolve = [&scene](const json& ref) -> GameObject* {
      if (ref.is_string()) return scene.find(ref.get<std::string>());
      if (ref.is_number_integer()) return Scene::objectById(ref.get<uint32_t>());
      return nullptr;
    };
    try {
      // An exception from reading the value becomes a script error that carries the line number,
      // instead of leaving the frame.
      field->read(*comp, value, ctx);
    } catch (const std::exception& e) {
      fail(line, typeName + "." + member + ": " + e.what());
      return false;
    }
    return true;
  }
  if (cmd == "scene") {
    if (!engine_.scenes().loadScene(w[1])) {
      fail(line, "unknown scene \"" + w[1] + "\"");
      return false;
    }
    return true;
  }
  if (cmd == "screenshot") {
    if (!engine_.screenshot(w[1])) {
      fail(line, "cannot write screenshot " + w[1]);
      return false;
    }
    return true;
  }
  if (cmd == "dump") {
    if (!writeSceneDump(engine_, w[1])) {
      fail(line, "cannot write dump " + w[1]);
      return false;
    }
    return true;
  }
  if (cmd == "quit") {
    // Returning false ends this frame's lines, and pollEvents runs no more once a quit is
    // requested. Status 0 sets this apart from the 2 of a failed script.
    engine_.requestQuit(0);
    return false;
  }
  // loadText refuses unknown commands, so this is reached only when a command is in commandShapes
  // without a branch here.
  fail(line, "unknown command \"" + cmd + "\"");
  return false;
}

}  // namespace bw
