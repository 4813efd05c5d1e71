/*
 * Runs a text script of input, scene and inspection commands against the engine. loadText() splits
 * the text into lines and checks only the command name and word count; pollEvents() then runs
 * lines in order, calling resolve() to check and convert the values of each just before its
 * handler is called through the verb table. A handler returns true to go on within the same poll
 * and false to stop there. Presses and clicks queue an entry in releases_ that the next poll sends
 * as the matching up event. An error in a line goes through fail(), which logs it, requests exit
 * code 2 and skips the rest of the script.
 */
#include "engine/app/AutomationScript.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <fstream>
#include <sstream>
#include <string_view>

#include "engine/app/SceneDump.h"
#include "engine/log/Log.h"
#include "engine/log/Utf8.h"

namespace bw {

namespace {
// Whitespace is the only separator and there is no quoting, so a path or file name with a space in
// it cannot be given as a single word.
std::vector<std::string> splitWords(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// Text after the first `n` words of `s`, trimmed.
std::string afterWords(const std::string& s, size_t n) {
  // Skips words in place instead of joining split ones, so spacing inside the remainder survives:
  // with n = 3, "set A Label.text  two  words " gives "two  words". With n words or fewer the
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

// `used` must reach the end of the word, so "12x" is refused although stoi reads 12 from it. Text
// without digits and values out of range make stoi throw, which counts as a failure too. `out` may
// have been written even when the result is false.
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
    // stof accepts "nan" and "inf", so the finite test is what keeps them out of positions and
    // axis values.
    return used == s.size() && std::isfinite(out);
  } catch (...) {
    return false;
  }
}

// The result is the button number handed to Input, where 0 is the left button; -1 means an unknown
// name.
int mouseButtonFromName(const std::string& s) {
  if (s == "left" || s == "Left" || s == "0") return 0;
  if (s == "right" || s == "Right" || s == "1") return 1;
  if (s == "middle" || s == "Middle" || s == "2") return 2;
  return -1;
}

// "down|up|press" -> {"down", "up", "press"}
std::vector<std::string> choicesOf(const char* label) {
  std::vector<std::string> out;
  std::string_view rest(label);
  while (true) {
    size_t bar = rest.find('|');
    // When no bar is left, `bar` is npos and substr takes the whole remainder, so the last choice,
    // or a label with a single word, is added before the return.
    out.emplace_back(rest.substr(0, bar));
    if (bar == std::string_view::npos) return out;
    rest.remove_prefix(bar + 1);
  }
}

// "down, up or press"
std::string joinedWithOr(const std::vector<std::string>& words) {
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) {
    // Only the gap before the last word gets " or "; a single word comes back unchanged.
    if (i > 0) out += i + 1 == words.size() ? " or " : ", ";
    out += words[i];
  }
  return out;
}

// resolve() picks among forms by this first choice word, and help text and messages depend on it
// as well.
bool startsWithChoice(const AutomationScript::Verb& v) {
  return !v.args.empty() && v.args[0].kind == AutomationScript::WordKind::Choice;
}

std::string argText(const AutomationScript::ArgSpec& a) {
  return a.optional ? "[" + std::string(a.label) + "]" : std::string(a.label);
}

// What a word of this kind is, as `help` says it.
const char* kindDescription(AutomationScript::WordKind kind) {
  using K = AutomationScript::WordKind;
  switch (kind) {
    case K::Choice: return "one of the words shown";
    case K::Frames: return "a frame count";
    case K::Number: return "a number";
    case K::WholeNumber: return "a whole number";
    case K::Key: return "a key name (A, Space, Escape, 3, Left, ...)";
    case K::MouseButton: return "left, right or middle";
    case K::PadButton: return "a gamepad button (a, b, x, y, back, start, leftshoulder, dpup, ...)";
    case K::Path: return "a scene path, A/B/C, [k] picks the k-th of a name";
    case K::Member: return "a component type, a dot and a member";
    case K::Word: return "a word";
    case K::File: return "a file";
    case K::Text: return "the rest of the line (JSON, or bare text)";
  }
  return "";
}

}  // namespace

bool AutomationScript::loadFile(const std::string& path) {
  std::error_code ec;
  std::ifstream in(path, std::ios::binary);
  // The error_code overload reports trouble through its result instead of throwing. The file type
  // is tested as well as the stream, because on some platforms a directory can be opened as a
  // stream.
  if (!std::filesystem::is_regular_file(path, ec) || !in) {
    Log::error("script " + path + " cannot be read (not a readable file)");
    // Requests the quit directly, as there is no script line yet for fail() to report.
    engine_.requestQuit(2);
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return loadText(ss.str(), path);
}


const std::vector<AutomationScript::Verb>& AutomationScript::verbs() {
  using K = WordKind;
  using S = AutomationScript;
  // Rows that share a name are told apart by their first argument, so each of them must begin with
  // a Choice, and their choice words must not overlap, or the earlier row wins. Optional arguments
  // go after required ones and Text goes last, because words are matched to arguments by position.
  // The table is static, so the row pointers kept in Line::verb stay valid.
  static const std::vector<Verb> table = {
      {"wait", {{"N", K::Frames}}, &S::wait},
      {"key", {{"down|up|press", K::Choice}, {"NAME", K::Key}}, &S::key},
      {"mouse", {{"move", K::Choice}, {"DX", K::Number}, {"DY", K::Number}}, &S::mouseMove},
      {"mouse", {{"wheel", K::Choice}, {"NOTCHES", K::Number}}, &S::mouseWheel},
      {"mouse", {{"down|up|click", K::Choice}, {"BUTTON", K::MouseButton}}, &S::mouseButton},
      {"pointer", {{"down|move|up", K::Choice}, {"X", K::Number}, {"Y", K::Number}, {"ID", K::WholeNumber, true}},
       &S::pointer},
      {"click", {{"PATH", K::Path}}, &S::click},
      {"call", {{"PATH", K::Path}, {"COMPONENT.OPERATION", K::Member}, {"ARG", K::Word, true}}, &S::call},
      {"set", {{"PATH", K::Path}, {"COMPONENT.FIELD", K::Member}, {"VALUE", K::Text}}, &S::set},
      {"scene", {{"NAME", K::Word}}, &S::scene},
      {"screenshot", {{"FILE", K::File}}, &S::screenshot},
      {"dump", {{"FILE", K::File}}, &S::dump},
      {"quit", {}, &S::quit},
      {"help", {}, &S::help},
      {"pad", {{"connect|disconnect", K::Choice}}, &S::padConnect},
      {"pad", {{"down|up|press", K::Choice}, {"BUTTON", K::PadButton}}, &S::padButton},
      {"pad", {{"stick", K::Choice}, {"left|right", K::Choice}, {"X", K::Number}, {"Y", K::Number}}, &S::padStick},
      {"pad", {{"trigger", K::Choice}, {"left|right", K::Choice}, {"VALUE", K::Number}}, &S::padTrigger},
  };
  return table;
}

std::string AutomationScript::usage(const Verb& verb) {
  std::string out = verb.name;
  for (const ArgSpec& a : verb.args) out += " " + argText(a);
  return out;
}

namespace {
// How many words a line of this form has, the command word included.
void wordRange(const AutomationScript::Verb& v, size_t& least, size_t& most) {
  // The command word itself counts as one. `wait` gives 2 to 2, `pointer` gives 4 to 5 because of
  // its optional ID, and `set` gives 4 with no upper limit. An argument after Text would make
  // `most + 1` wrap to 0.
  least = most = 1;
  for (const AutomationScript::ArgSpec& a : v.args) {
    if (!a.optional) ++least;
    most = a.kind == AutomationScript::WordKind::Text ? std::numeric_limits<size_t>::max() : most + 1;
  }
}
}  // namespace

// Checks a line at load time against the combined range of the forms with its name. The forms of
// `mouse` take 3 or 4 words, so "mouse wheel 1 2" passes here and is refused by resolve() when its
// turn comes. Needs at least one word in the line.
bool AutomationScript::fitsSomeForm(const Line& line) {
  const auto& w = line.words;
  // Starting values at the opposite extremes let the first matching form set both bounds.
  size_t least = std::numeric_limits<size_t>::max(), most = 0;
  std::string usages;
  for (const Verb& v : verbs()) {
    if (w[0] != v.name) continue;
    size_t l = 0, m = 0;
    wordRange(v, l, m);
    least = std::min(least, l);
    most = std::max(most, m);
    usages += (usages.empty() ? "" : "; ") + usage(v);
  }
  if (usages.empty()) {
    fail(line, "unknown command \"" + w[0] + "\"");
    return false;
  }
  if (w.size() < least || w.size() > most) {
    fail(line, "wrong number of words for \"" + w[0] + "\" (" + usages + ")");
    return false;
  }
  return true;
}

// Picks the form of the line, checks its exact word count and converts its words. As it runs only
// when the line is reached, a bad value stops the script after the lines before it have taken
// effect. fitsSomeForm() has already made sure that `forms` is not empty.
bool AutomationScript::resolve(Line& line) {
  const auto& w = line.words;
  std::vector<const Verb*> forms;
  for (const Verb& v : verbs())
    if (w[0] == v.name) forms.push_back(&v);
  // The form: the only one, or the one whose first word (a choice) the line has.
  const Verb* form = forms.size() == 1 && !startsWithChoice(*forms[0]) ? forms[0] : nullptr;
  // Also entered for a single form that begins with a choice, so "key hold A" reports "key needs
  // down, up or press". The words of all forms are gathered for that message.
  if (!form) {
    std::vector<std::string> firstWords;
    for (const Verb* v : forms) {
      for (const std::string& c : choicesOf(v->args[0].label)) {
        firstWords.push_back(c);
        if (w.size() > 1 && c == w[1] && !form) form = v;
      }
    }
    if (!form) {
      fail(line, w[0] + " needs " + joinedWithOr(firstWords));
      return false;
    }
  }
  size_t least = 0, most = 0;
  wordRange(*form, least, most);
  if (w.size() < least || w.size() > most) {
    fail(line, "wrong number of words for \"" + w[0] + "\" (" + usage(*form) + ")");
    return false;
  }
  // A bad value: "mouse move needs DX DY", "wait needs a frame count".
  const bool chosen = startsWithChoice(*form);
  // `head` takes in the choice already made and `tail` lists what should follow it: "pad stick up
  // 0 1" gives "pad stick needs left|right X Y".
  const std::string head = w[0] + (chosen ? " " + w[1] : "");
  std::string tail;
  for (size_t i = chosen ? 1 : 0; i < form->args.size(); ++i) tail += (tail.empty() ? "" : " ") + argText(form->args[i]);
  auto needs = [&](const std::string& what) {
    fail(line, head + " needs " + what);
    return false;
  };
  // Both arrays are indexed by word position, with the command at 0, so handlers read numbers[2]
  // for words[2]. Entries for words of other kinds stay 0.
  line.numbers.assign(w.size(), 0.0f);
  line.codes.assign(w.size(), 0);
  // The second bound ends the loop early when an optional word is left out.
  for (size_t i = 0; i < form->args.size() && i + 1 < w.size(); ++i) {
    const ArgSpec& a = form->args[i];
    const std::string& word = w[i + 1];
    float& number = line.numbers[i + 1];
    int& code = line.codes[i + 1];
    switch (a.kind) {
      case WordKind::Choice: {
        // The first choice has already matched; this catches later ones, such as left or right
        // after "pad stick".
        auto options = choicesOf(a.label);
        if (std::find(options.begin(), options.end(), word) == options.end()) return needs(tail);
        break;
      }
      case WordKind::Frames:
        if (!parseInt(word, code) || code < 0) return needs("a frame count");
        break;
      case WordKind::Number:
        if (!parseFloat(word, number)) return needs(tail);
        break;
      case WordKind::WholeNumber:
        if (!parseInt(word, code)) return needs(tail);
        break;
      case WordKind::Key:
        code = static_cast<int>(keyFromName(word));
        if (static_cast<Key>(code) == Key::Unknown) {
          fail(line, "unknown key \"" + word + "\"");
          return false;
        }
        break;
      case WordKind::MouseButton:
        code = mouseButtonFromName(word);
        if (code < 0) return needs("a button (left, right, middle)");
        break;
      case WordKind::PadButton:
        code = static_cast<int>(padButtonFromName(word));
        // PadButton::Count serves as the result for an unknown name.
        if (static_cast<PadButton>(code) == PadButton::Count)
          return needs("a button (a, b, x, y, back, start, leftshoulder, dpup, ...)");
        break;
      case WordKind::Member: {
        // COMPONENT.OPERATION: both sides named
        size_t dot = word.find('.');
        // findComponent() splits at this first dot without checking again, so both sides must have
        // text: "Light." and ".color" are refused.
        if (dot == std::string::npos || dot == 0 || dot + 1 == word.size()) {
          fail(line, "expected " + std::string(a.label));
          return false;
        }
        break;
      }
      case WordKind::Path:
      case WordKind::Word:
      case WordKind::File:
      case WordKind::Text: break;
    }
  }
  // Set only once every word has passed, since pollEvents() calls the handler through this
  // pointer.
  line.verb = form;
  return true;
}

bool AutomationScript::loadText(const std::string& text, const std::string& name) {
  name_ = name;
  lines_.clear();
  next_ = 0;
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    // loadFile() opens in binary mode, so the carriage return of a CRLF line ending is still there
    // and would become part of the last character run in the line.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    // Tested before comments are skipped, so a comment line has to be valid UTF-8 as well.
    if (!isValidUtf8(raw)) {
      fail(Line{number, {}, {}, nullptr, {}, {}}, "the line is not UTF-8 text");
      return false;
    }
    std::string body = raw;
    // `#` starts a comment, except inside the value of a `set` line.
    auto words = splitWords(body);
    if (words.empty() || words[0][0] == '#') continue;
    // A `set` value may contain '#', as in a colour like "#ff0000". On other lines the first '#'
    // ends the text even inside a word: "wait 5 # pause" becomes "wait 5".
    if (words[0] != "set") {
      size_t hash = body.find('#');
      if (hash != std::string::npos) body = body.substr(0, hash);
      words = splitWords(body);
      if (words.empty()) continue;
    }
    // The text after three words is used only by set(), where it is VALUE; other commands carry it
    // along unused.
    Line line{number, words, afterWords(body, 3), nullptr, {}, {}};
    if (!fitsSomeForm(line)) return false;
    lines_.push_back(std::move(line));
  }
  return true;
}

// Looks at the loaded lines and not at what has run, so a screenshot line placed after `quit`
// counts too.
bool AutomationScript::wantsScreenshots() const {
  for (auto& l : lines_)
    if (l.words[0] == "screenshot") return true;
  return false;
}

void AutomationScript::fail(const Line& line, const std::string& reason) {
  Log::error(name_ + ":" + std::to_string(line.number) + ": " + reason);
  engine_.requestQuit(2);
  // Moves past the last line so that nothing more runs, and drops the queued releases, so keys and
  // buttons still held get no up event.
  next_ = lines_.size();
  releases_.clear();
}

GameObject* AutomationScript::findPath(const Line& line, const std::string& path) {
  GameObject* obj = engine_.scene().find(path);
  if (!obj) fail(line, "no object at path \"" + path + "\" in scene \"" + engine_.scene().name() + "\"");
  return obj;
}

// Reports its own failures, so callers just return false on null. The two output strings are
// filled in once the object has been found, which lets callers name them in later messages.
Component* AutomationScript::findComponent(const Line& line, std::string& typeName, std::string& member) {
  const auto& w = line.words;
  GameObject* obj = findPath(line, w[1]);
  if (!obj) return nullptr;
  size_t dot = w[2].find('.');
  typeName = w[2].substr(0, dot);
  member = w[2].substr(dot + 1);
  Component* comp = obj->getComponent(typeName);
  if (!comp) fail(line, "no component " + typeName + " on \"" + w[1] + "\"");
  return comp;
}

// One call handles one frame: first the releases queued by the previous call, then any wait, then
// script lines until one returns false. Releases come first so that a press lasts until the next
// call, and they go out even while a wait is running or a quit has been requested.
void AutomationScript::pollEvents() {
  Input& input = engine_.input();
  for (auto& r : releases_) {
    switch (r.kind) {
      case Release::Key: input.keyEvent(static_cast<Key>(r.code), false); break;
      case Release::Mouse:
        input.mouseButtonEvent(r.code, false);
        if (r.code == 0 && input.mouseAsPointer())
          input.pointerEvent({-1, PointerPhase::Up, input.mousePosition()});
        break;
      case Release::Pointer: input.pointerEvent({r.code, PointerPhase::Up, r.position}); break;
      case Release::PadButton: {
        VirtualPadAction up{VirtualPadAction::Kind::Button, static_cast<bw::PadButton>(r.code), false, {}, 0};
        // Calls the engine directly and ignores the result. sendPad() could end in fail(), which
        // clears releases_ while this loop is still walking through it.
        engine_.virtualPad(up);
        break;
      }
    }
  }
  releases_.clear();
  if (engine_.quitRequested()) return;
  if (waitFrames_ > 0) {
    --waitFrames_;
    return;
  }
  while (next_ < lines_.size() && !engine_.quitRequested()) {
    // Advances before the line runs, so a poll after a `wait` starts at the following line, and
    // the end position set by fail() is not moved again.
    Line& line = lines_[next_++];
    if (!resolve(line) || !(this->*line.verb->run)(line)) break;
  }
}

bool AutomationScript::wait(const Line& line) {
  const int n = line.codes[1];
  // This frame is the first of the N.
  waitFrames_ = n > 0 ? n - 1 : 0;
  return n == 0;
}

bool AutomationScript::key(const Line& line) {
  Input& input = engine_.input();
  const Key key = static_cast<Key>(line.codes[2]);
  const std::string& how = line.words[1];
  if (how == "down") input.keyEvent(key, true);
  else if (how == "up") input.keyEvent(key, false);
  else {
    input.keyEvent(key, true);
    // The up event is left to the next poll, so the key stays down for the frame in between.
    releases_.push_back({Release::Key, static_cast<int>(key), {}});
  }
  return true;
}

bool AutomationScript::mouseMove(const Line& line) {
  Input& input = engine_.input();
  const float dx = line.numbers[2], dy = line.numbers[3];
  input.mouseMotion({dx, dy});
  Vec2 p = input.mousePosition() + Vec2{dx, dy};
  input.mouseMoveTo(p);
  // The mouse takes part as pointer -1, and only while the left button is held. The same id is
  // used for its down and up events, so the three belong to one gesture.
  if (input.getMouseButton(0) && input.mouseAsPointer()) input.pointerEvent({-1, PointerPhase::Move, p});
  return true;
}

bool AutomationScript::mouseWheel(const Line& line) {
  // Notches in this frame, up positive: "mouse wheel 2" is two notches at once.
  engine_.input().wheelEvent(line.numbers[2]);
  return true;
}

bool AutomationScript::mouseButton(const Line& line) {
  Input& input = engine_.input();
  const int button = line.codes[2];
  const std::string& how = line.words[1];
  const bool asPointer = button == 0 && input.mouseAsPointer();
  if (how == "down" || how == "click") {
    input.mouseButtonEvent(button, true);
    if (asPointer) input.pointerEvent({-1, PointerPhase::Down, input.mousePosition()});
    // Only the button is stored; the queued release reads the mouse position when it is sent, so
    // moves made after the click count.
    if (how == "click") releases_.push_back({Release::Mouse, button, {}});
  } else {
    input.mouseButtonEvent(button, false);
    if (asPointer) input.pointerEvent({-1, PointerPhase::Up, input.mousePosition()});
  }
  return true;
}

bool AutomationScript::pointer(const Line& line) {
  const std::string& how = line.words[1];
  const PointerPhase phase = how == "down" ? PointerPhase::Down : how == "move" ? PointerPhase::Move : PointerPhase::Up;
  // Five words mean that the optional ID was given; "pointer down 10 20" has four and uses pointer
  // 0.
  const int id = line.words.size() == 5 ? line.codes[4] : 0;
  engine_.input().pointerEvent({id, phase, {line.numbers[2], line.numbers[3]}});
  return true;
}

bool AutomationScript::click(const Line& line) {
  const auto& w = line.words;
  GameObject* obj = findPath(line, w[1]);
  if (!obj) return false;
  // Empty when the object has no point on screen, which ends the script instead of touching some
  // arbitrary place.
  auto point = engine_.screenPointOf(*obj);
  if (!point) {
    fail(line, "\"" + w[1] + "\" is not a UI element on screen");
    return false;
  }
  // A touch of its own, so that it does not disturb the mouse.
  constexpr int kScriptPointer = 99;
  engine_.input().pointerEvent({kScriptPointer, PointerPhase::Down, *point});
  // Keeps the point, so the release lands where the touch began even if the element has moved by
  // then.
  releases_.push_back({Release::Pointer, kScriptPointer, *point});
  return true;
}

bool AutomationScript::call(const Line& line) {
  std::string typeName, member;
  Component* comp = findComponent(line, typeName, member);
  if (!comp) return false;
  const OpInfo* op = comp->type().findOp(member);
  if (!op) {
    fail(line, typeName + " has no operation \"" + member + "\"");
    return false;
  }
  OpArg arg;
  // A missing ARG becomes an empty string, and parseOpArg() decides whether the operation's
  // argument kind accepts that.
  const std::string text = line.words.size() == 4 ? line.words[3] : "";
  if (!parseOpArg(op->arg, text, arg)) {
    fail(line, typeName + "." + member + " takes " + argKindName(op->arg) + ", not \"" + text + "\"");
    return false;
  }
  op->call(*comp, arg);
  return true;
}

bool AutomationScript::set(const Line& line) {
  std::string typeName, member;
  Component* comp = findComponent(line, typeName, member);
  if (!comp) return false;
  const FieldInfo* field = comp->type().findField(member);
  // A read-only field gets the same message as one that does not exist.
  if (!field || field->readonly) {
    fail(line, typeName + " has no field \"" + member + "\"");
    return false;
  }
  // The value is tried as JSON first: 5 is a number, true a bool, "5" in quotes a string. Text
  // that does not parse, such as Hello, is passed on as a string.
  json value = json::parse(line.rest, nullptr, false);
  if (value.is_discarded()) value = line.rest;  // bare text is a string
  ReadContext ctx;
  ctx.where = name_ + ":" + std::to_string(line.number);
  Scene& scene = engine_.scene();
  // Gives references in the value two spellings: a string is a path in the current scene, an
  // integer is an object id. Anything else resolves to null.
  ctx.resolve = [&scene](const json& ref) -> GameObject* {
    if (ref.is_string()) return scene.find(ref.get<std::string>());
    if (ref.is_number_integer()) return Scene::objectById(ref.get<uint32_t>());
    return nullptr;
  };
  // Conversion errors surface as exceptions, and are turned into a script error with the line
  // number.
  try {
    field->read(*comp, value, ctx);
  } catch (const std::exception& e) {
    fail(line, typeName + "." + member + ": " + e.what());
    return false;
  }
  return true;
}

bool AutomationScript::scene(const Line& line) {
  if (!engine_.scenes().loadScene(line.words[1])) {
    fail(line, "unknown scene \"" + line.words[1] + "\"");
    return false;
  }
  return true;
}

bool AutomationScript::screenshot(const Line& line) {
  if (!engine_.screenshot(line.words[1])) {
    fail(line, "cannot write screenshot " + line.words[1]);
    return false;
  }
  return true;
}

bool AutomationScript::dump(const Line& line) {
  if (!writeSceneDump(engine_, line.words[1])) {
    fail(line, "cannot write dump " + line.words[1]);
    return false;
  }
  return true;
}

bool AutomationScript::quit(const Line&) {
  engine_.requestQuit(0);
  // Returning false ends the current poll, so no line after `quit` runs.
  return false;
}

// One line a form: "help: mouse move DX DY (DX: a number; DY: a number)".
bool AutomationScript::help(const Line&) {
  for (const Verb& v : verbs()) {
    std::string kinds;
    for (const ArgSpec& a : v.args) {
      // Choices are skipped because the usage text already spells out their words. A command
      // without other arguments, such as `quit`, gets no brackets.
      if (a.kind == WordKind::Choice) continue;
      kinds += (kinds.empty() ? "" : "; ") + std::string(a.label) + ": " + kindDescription(a.kind);
    }
    Log::info("help: " + usage(v) + (kinds.empty() ? "" : " (" + kinds + ")"));
  }
  return true;
}

// Every pad command passes through here, so a run without a virtual gamepad stops at the first of
// them with a single message.
bool AutomationScript::sendPad(const Line& line, const VirtualPadAction& action) {
  if (engine_.virtualPad(action)) return true;
  fail(line, "no virtual gamepad in this run");
  return false;
}

bool AutomationScript::padConnect(const Line& line) {
  VirtualPadAction action{};
  action.kind = line.words[1] == "connect" ? VirtualPadAction::Kind::Connect : VirtualPadAction::Kind::Disconnect;
  return sendPad(line, action);
}

bool AutomationScript::padButton(const Line& line) {
  VirtualPadAction action{};
  action.kind = VirtualPadAction::Kind::Button;
  action.button = static_cast<PadButton>(line.codes[2]);
  // True for both "down" and "press"; resolve() has already refused other words.
  action.down = line.words[1] != "up";
  if (!sendPad(line, action)) return false;
  // Queued only after the press was accepted, so a failed line leaves no stray release behind.
  if (line.words[1] == "press") releases_.push_back({Release::PadButton, static_cast<int>(action.button), {}});
  return true;
}

bool AutomationScript::padStick(const Line& line) {
  VirtualPadAction action{};
  action.kind = VirtualPadAction::Kind::Axis;
  const bool left = line.words[2] == "left";
  action.axis = left ? PadAxis::LeftX : PadAxis::RightX;
  action.value = line.numbers[3];
  // A stick is sent as two axis events, X and then Y: "pad stick left 0.5 -1" sends LeftX 0.5 and
  // LeftY -1. Stopping after a failed X avoids reporting the same error twice.
  if (!sendPad(line, action)) return false;
  action.axis = left ? PadAxis::LeftY : PadAxis::RightY;
  action.value = line.numbers[4];
  return sendPad(line, action);
}

bool AutomationScript::padTrigger(const Line& line) {
  VirtualPadAction action{};
  action.kind = VirtualPadAction::Kind::Axis;
  action.axis = line.words[2] == "left" ? PadAxis::LeftTrigger : PadAxis::RightTrigger;
  // Index 3 because "pad", "trigger" and the side come first. The value is known to be finite, but
  // its range is not checked here.
  action.value = line.numbers[3];
  return sendPad(line, action);
}

}  // namespace bw
