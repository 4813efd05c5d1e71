// SDL events to the engine's input: keys by scancode, the mouse with y up
// and origin bottom left, the mouse as pointer -1, fingers as pointers 0, 1, ...
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "engine/app/Engine.h"
#include "engine/platform/Platform.h"

namespace bw::test {
namespace {

// Feeds hand-made SDL events to a windowless platform and checks what the engine's input reports
// for them. The helpers fill a zeroed event and pass it to handleEvent; frame() then steps the
// engine, and the tests read keys, pointers, wheel and text for that frame. Positions assume the
// 320 by 240 screen set up here. The helpers dereference platform_, so a test asserts that it
// exists before sending anything.
class PlatformEvents : public ::testing::Test {
 protected:
  // config() is static, so it can run here before any member exists.
  PlatformEvents() : engine_(config()) {
    PlatformOptions o;
    o.headless = true;
    o.render = false;  // no window: events are fed by hand
    o.width = 320;
    o.height = 240;
    platform_ = Platform::create(o, engine_);
  }
  static EngineConfig config() {
    EngineConfig c;
    c.loadTemplates = false;
    return c;
  }
  static SDL_Event event(Uint32 type) {
    // SDL_Event is a union, so it is zeroed whole before the type is set. Fields a helper leaves
    // alone then read as 0, which for a wheel's direction means SDL_MOUSEWHEEL_NORMAL.
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    return e;
  }
  void key(SDL_Scancode sc, bool down, bool repeat = false) {
    SDL_Event e = event(down ? SDL_KEYDOWN : SDL_KEYUP);
    e.key.keysym.scancode = sc;
    e.key.repeat = repeat;
    platform_->handleEvent(e);
  }
  void button(Uint8 b, bool down, int x, int y) {
    SDL_Event e = event(down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP);
    e.button.button = b;
    e.button.x = x;
    e.button.y = y;
    platform_->handleEvent(e);
  }
  void motion(int x, int y, int dx, int dy) {
    SDL_Event e = event(SDL_MOUSEMOTION);
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    platform_->handleEvent(e);
  }
  // x and y are fractions of the screen with y down, as SDL sends them: x 0.75 on 320 pixels
  // arrives as 240.
  void finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e = event(type);
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    platform_->handleEvent(e);
  }
  void frame() { engine_.frame(1.0f / 60.0f); }
  Input& input() { return engine_.input(); }

  // Declared before platform_ because the platform is created with this engine; members are
  // destroyed in reverse, so the platform goes first.
  Engine engine_;
  std::unique_ptr<Platform> platform_;
};

TEST_F(PlatformEvents, KeysByScancodeWithRepeatsIgnored) {
  ASSERT_NE(platform_, nullptr);
  EXPECT_FALSE(platform_->renders());
  const std::pair<SDL_Scancode, Key> cases[] = {
      {SDL_SCANCODE_W, Key::W},          {SDL_SCANCODE_Q, Key::Q},        {SDL_SCANCODE_1, Key::Alpha1},
      {SDL_SCANCODE_0, Key::Alpha0},     {SDL_SCANCODE_9, Key::Alpha9},   {SDL_SCANCODE_SPACE, Key::Space},
      {SDL_SCANCODE_ESCAPE, Key::Escape}, {SDL_SCANCODE_LEFT, Key::LeftArrow}, {SDL_SCANCODE_F11, Key::F11},
      {SDL_SCANCODE_LSHIFT, Key::LeftShift}};
  for (auto [sc, k] : cases) {
    // One frame per step: a press and its release fed within the same frame could not be told
    // apart as separate edges.
    key(sc, true);
    frame();
    EXPECT_TRUE(input().getKeyDown(k)) << keyName(k);
    key(sc, true, true);  // auto-repeat: not a new press
    frame();
    EXPECT_TRUE(input().getKey(k)) << keyName(k);
    EXPECT_FALSE(input().getKeyDown(k)) << keyName(k);
    key(sc, false);
    frame();
    EXPECT_TRUE(input().getKeyUp(k)) << keyName(k);
    EXPECT_FALSE(input().getKey(k)) << keyName(k);
  }
}

TEST_F(PlatformEvents, MouseMovesWithYUpFromTheBottomLeftAndActsAsPointerMinusOne) {
  ASSERT_NE(platform_, nullptr);
  motion(10, 20, 5, 3);
  frame();
  EXPECT_EQ(input().mouseDelta(), (Vec2{5, -3}));
  // SDL's y counts down from the top row, so 20 becomes 240 - 1 - 20 = 219. The delta has no
  // origin and only changes sign, 3 to -3.
  EXPECT_EQ(input().mousePosition(), (Vec2{10, 219}));
  EXPECT_TRUE(input().pointerEvents().empty());  // hovering is no touch

  button(SDL_BUTTON_LEFT, true, 10, 20);
  motion(30, 40, 20, 20);
  button(SDL_BUTTON_LEFT, false, 30, 40);
  button(SDL_BUTTON_RIGHT, true, 30, 40);
  frame();
  auto& ev = input().pointerEvents();
  // Down, move and up of the left button make three; the right button adds no pointer event and
  // shows only as mouse button 1.
  ASSERT_EQ(ev.size(), 3u);
  EXPECT_EQ(ev[0].id, -1);
  EXPECT_EQ(ev[0].phase, PointerPhase::Down);
  EXPECT_EQ(ev[0].position, (Vec2{10, 219}));
  EXPECT_EQ(ev[1].phase, PointerPhase::Move);
  EXPECT_EQ(ev[1].position, (Vec2{30, 199}));
  EXPECT_EQ(ev[2].phase, PointerPhase::Up);
  EXPECT_TRUE(input().getMouseButtonDown(1));

  // Turning the pointer role off leaves the button itself working. The left button was released
  // above, so this press is a new edge.
  input().setMouseAsPointer(false);
  button(SDL_BUTTON_LEFT, true, 5, 5);
  frame();
  EXPECT_TRUE(input().getMouseButtonDown(0));
  EXPECT_TRUE(input().pointerEvents().empty());
}

TEST_F(PlatformEvents, FingersAreSeparatePointersWithSmallReusedIds) {
  ASSERT_NE(platform_, nullptr);
  finger(SDL_FINGERDOWN, 90001, 0.25f, 0.5f);
  finger(SDL_FINGERDOWN, 90002, 0.75f, 0.0f);
  finger(SDL_FINGERMOTION, 90001, 0.5f, 0.5f);
  finger(SDL_FINGERUP, 90001, 0.5f, 0.5f);
  finger(SDL_FINGERDOWN, 90003, 0.1f, 0.9f);  // takes the freed id 0
  finger(SDL_FINGERMOTION, 12345, 0.1f, 0.1f);  // never went down: ignored
  frame();
  auto& ev = input().pointerEvents();
  // Six events go in and five come out, since the motion of the unknown finger is dropped.
  ASSERT_EQ(ev.size(), 5u);
  EXPECT_EQ(ev[0].id, 0);
  EXPECT_EQ(ev[1].id, 1);
  EXPECT_EQ(ev[1].position, (Vec2{240, 239}));  // top of the screen
  EXPECT_EQ(ev[2].id, 0);
  EXPECT_EQ(ev[2].phase, PointerPhase::Move);
  EXPECT_EQ(ev[3].phase, PointerPhase::Up);
  // Finger 90003 gets id 0 although 90001 used it earlier in the same frame, so one frame's list
  // can hold two touches under one id, told apart by Up and Down.
  EXPECT_EQ(ev[4].id, 0);
  EXPECT_EQ(ev[4].phase, PointerPhase::Down);
}

TEST_F(PlatformEvents, WheelTextAndQuit) {
  ASSERT_NE(platform_, nullptr);
  SDL_Event wheel = event(SDL_MOUSEWHEEL);
  wheel.wheel.y = 2;
  platform_->handleEvent(wheel);
  // The same event is sent again with the direction flipped, which negates its y: 2 - 1 leaves 1
  // for the frame.
  wheel.wheel.y = 1;
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  platform_->handleEvent(wheel);
  SDL_Event text = event(SDL_TEXTINPUT);
  // Six Cyrillic letters take 12 bytes in UTF-8, 13 with the terminator, which fits SDL's 32-byte
  // text field.
  std::strcpy(text.text.text, "Привет");
  platform_->handleEvent(text);
  frame();
  EXPECT_FLOAT_EQ(input().wheelDelta(), 1.0f);
  EXPECT_EQ(input().textInput(), "Привет");
  EXPECT_FALSE(engine_.quitRequested());
  // The quit request is visible straight after handleEvent, with no frame in between.
  platform_->handleEvent(event(SDL_QUIT));
  EXPECT_TRUE(engine_.quitRequested());
  EXPECT_EQ(engine_.exitCode(), 0);
}

TEST_F(PlatformEvents, HeadlessWithoutRenderingHasNoFrameToShoot) {
  ASSERT_NE(platform_, nullptr);
  EXPECT_EQ(input().screenSize(), (Vec2{320, 240}));
  frame();
  EXPECT_FALSE(engine_.screenshot("/tmp/never-written.png"));
}

}  // namespace
}  // namespace bw::test
