// The automation script's table of commands: `help` lists every form, and a
// line that fits no form is refused with the message the table makes, when
// the script is read (no form of the command takes that many words) or when
// the line runs (the form its first word picks does not fit).
#include <gtest/gtest.h>

#include <string>

#include "engine/EngineFixture.h"
#include "engine/app/AutomationScript.h"

namespace bw::test {
namespace {

// Tests the script's command table through two routes. The fixture keeps one script running in its
// own engine for `help`, while `play` runs each faulty script in a fresh engine and hands back its
// log as one string. Expected messages in the word count test are built from the same table
// through `form`, whereas the bad word test spells its messages out.
class AutomationScriptTest : public EngineTest {
 protected:
  AutomationScriptTest() { engine_.addSystem(&script_); }
  // The engine was given a pointer to `script_`, and `script_` is destroyed before the base
  // class's `engine_`, so it has to be taken out here.
  ~AutomationScriptTest() override { engine_.removeSystem(&script_); }

  // The form of `name` whose first word is `first` (or the only one).
  static const AutomationScript::Verb& form(const std::string& name, const std::string& first = "") {
    for (const auto& v : AutomationScript::verbs()) {
      if (name != v.name) continue;
      // A label may hold alternatives such as "down|up|press". Bars are put round both sides so
      // that only a whole alternative matches: "|up|" is found in "|down|up|press|", but "|pre|"
      // is not. With `first` empty, the first form of that name in table order is returned.
      if (first.empty() || (!v.args.empty() && ("|" + std::string(v.args[0].label) + "|").find("|" + first + "|") !=
                                                   std::string::npos))
        return v;
    }
    // The failure is recorded without stopping the test, and the reference returned still needs
    // something to refer to, so the table must not be empty.
    ADD_FAILURE() << "no form " << name << " " << first;
    return AutomationScript::verbs().front();
  }

  // Reads and plays `text` in an engine of its own (a fault ends an engine's
  // run for good); returns what it logged.
  static std::string play(const std::string& text) {
    // Declared before the engine, so it also hears the engine's construction and outlives it.
    LogCapture log;
    Engine engine(headlessConfig());
    engine.scenes().setActive(std::make_unique<Scene>("Script", 5));
    AutomationScript script(engine);
    engine.addSystem(&script);
    // A script refused while it is read runs no frame. Otherwise four frames at most are played,
    // fewer once a fault asks to quit.
    if (script.loadText(text))
      for (int i = 0; i < 4 && !engine.quitRequested(); ++i) engine.frame(1.0f / 60.0f);
    engine.removeSystem(&script);
    std::string out;
    for (const std::string& t : log.texts()) out += t + "\n";
    // Exit code 2 is the expected outcome and stays out of the text; any other code adds a line.
    // The callers therefore check for 2 by asserting that "exit code" does not appear.
    if (engine.exitCode() != 2) out += "(exit code " + std::to_string(engine.exitCode()) + ")\n";
    return out;
  }

  AutomationScript script_{engine_};
};

TEST_F(AutomationScriptTest, HelpLogsEveryFormOfTheTableOnALineOfItsOwn) {
  ASSERT_TRUE(script_.loadText("help\nwait 1\n"));
  frames(2);
  EXPECT_FALSE(engine_.quitRequested()) << "help is no fault";
  const auto& verbs = AutomationScript::verbs();
  int helpLines = 0;
  for (const std::string& text : log_.texts())
    if (text.rfind("help: ", 0) == 0) ++helpLines;
  // Together with the count of one per form below, this rules out help lines that belong to no
  // form.
  EXPECT_EQ(helpLines, static_cast<int>(verbs.size()));
  for (const auto& v : verbs) {
    const std::string line = "help: " + AutomationScript::usage(v);
    EXPECT_EQ(log_.count(line), 1) << line;
  }
  // The forms the README lists, as the table writes them.
  for (const char* usage : {"wait N", "key down|up|press NAME", "mouse move DX DY", "mouse wheel NOTCHES",
                            "mouse down|up|click BUTTON", "pointer down|move|up X Y [ID]", "click PATH",
                            "call PATH COMPONENT.OPERATION [ARG]", "set PATH COMPONENT.FIELD VALUE", "scene NAME",
                            "screenshot FILE", "dump FILE", "quit", "help", "pad connect|disconnect",
                            "pad down|up|press BUTTON", "pad stick left|right X Y", "pad trigger left|right VALUE"})
    EXPECT_TRUE(log_.contains(std::string("help: ") + usage)) << usage;
  EXPECT_TRUE(log_.contains("help: wait N (N: a frame count)"));
}

TEST_F(AutomationScriptTest, AWrongWordCountIsRefusedWithTheFormFromTheTable) {
  struct Case {
    const char* script;
    std::string expected;
  };
  // Takes the usage text from the table, so rewording a form needs no change to the cases.
  auto words = [](const AutomationScript::Verb& v) {
    return "wrong number of words for \"" + std::string(v.name) + "\" (" + AutomationScript::usage(v) + ")";
  };
  const Case cases[] = {
      {"wait\n", words(form("wait"))},
      {"wait 1 2\n", words(form("wait"))},
      {"quit now\n", words(form("quit"))},
      {"help me\n", words(form("help"))},
      {"mouse move 3\n", words(form("mouse", "move"))},
      {"mouse down left now\n", words(form("mouse", "down"))},
      {"pointer up 1\n", words(form("pointer"))},
      {"pointer up 1 2 3 4\n", words(form("pointer"))},
      {"call StartScene\n", words(form("call"))},
      {"set StartScene Text.text\n", words(form("set"))},
      {"pad stick left 1\n", words(form("pad", "stick"))},
      {"pad connect twice\n", words(form("pad", "connect"))},
  };
  for (const Case& c : cases) {
    // The leading `wait 1` puts the faulty line second, hence "script:2:". Some cases have a word
    // count that another form accepts: "mouse move 3" is as long as "mouse wheel NOTCHES", so only
    // its first word shows which form was meant.
    const std::string log = play(std::string("wait 1\n") + c.script);
    EXPECT_NE(log.find("script:2: " + c.expected + "\n"), std::string::npos) << c.script << " gave:\n" << log;
    EXPECT_EQ(log.find("exit code"), std::string::npos) << c.script << " gave:\n" << log;
  }
  // No form of `pad` takes one word: the script is refused as it is read.
  AutomationScript script(engine_);
  // This script is never added to the engine and no frame runs, so both the message and exit code
  // 2 come from `loadText` itself. With no first word to pick a form, the message joins the usages
  // of all `pad` forms with "; ", in table order.
  EXPECT_FALSE(script.loadText("wait 1\npad\n"));
  std::string all;
  for (const auto& v : AutomationScript::verbs())
    if (std::string(v.name) == "pad") all += (all.empty() ? "" : "; ") + AutomationScript::usage(v);
  EXPECT_TRUE(log_.contains("script:2: wrong number of words for \"pad\" (" + all + ")")) << all;
  EXPECT_EQ(engine_.exitCode(), 2);
}

TEST_F(AutomationScriptTest, ABadWordEndsTheRunWithTheMessageFromTheTable) {
  // Apart from the unknown command, each line has a word count its command accepts, so the word
  // itself is at fault. The `call` and `set` lines name an object the empty scene does not hold,
  // yet the message expected is the one about the missing dot.
  const struct {
    const char* script;
    const char* expected;
  } cases[] = {
      {"wait soon\n", "script:1: wait needs a frame count"},
      {"wait -2\n", "script:1: wait needs a frame count"},
      {"frobnicate now\n", "script:1: unknown command \"frobnicate\""},
      {"key tap A\n", "script:1: key needs down, up or press"},
      {"key press NoSuchKey\n", "script:1: unknown key \"NoSuchKey\""},
      {"mouse jump left\n", "script:1: mouse needs move, wheel, down, up or click"},
      {"mouse move 1 far\n", "script:1: mouse move needs DX DY"},
      {"mouse move 1 nan\n", "script:1: mouse move needs DX DY"},
      {"mouse click thumb\n", "script:1: mouse click needs a button (left, right, middle)"},
      {"pointer down 1 2 first\n", "script:1: pointer down needs X Y [ID]"},
      {"pad jump\n", "script:1: pad needs connect, disconnect, down, up, press, stick or trigger"},
      {"pad press elbow\n", "script:1: pad press needs a button (a, b, x, y, back, start, leftshoulder, dpup, ...)"},
      {"pad stick middle 0 0\n", "script:1: pad stick needs left|right X Y"},
      {"pad trigger left full\n", "script:1: pad trigger needs left|right VALUE"},
      {"call StartScene LoadMenu\n", "script:1: expected COMPONENT.OPERATION"},
      {"set StartScene name x\n", "script:1: expected COMPONENT.FIELD"},
  };
  for (const auto& c : cases) {
    const std::string log = play(c.script);
    // `play` ends each log entry with a newline, so including it here means nothing may follow the
    // expected message.
    EXPECT_NE(log.find(std::string(c.expected) + "\n"), std::string::npos) << c.script << " gave:\n" << log;
    EXPECT_EQ(log.find("exit code"), std::string::npos) << c.script << " gave:\n" << log;
  }
}

}  // namespace
}  // namespace bw::test
