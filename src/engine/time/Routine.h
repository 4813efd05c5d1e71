#pragma once
// Waiting routines as C++ coroutines:
//
//   bw::Routine Dynamite::countdown() {
//     co_await bw::WaitForSeconds{delay};   // scaled game time
//     explode();
//   }
//   startRoutine(countdown());
//
// A routine runs at once up to its first wait; it resumes in the frame's
// routine phase, and stops when its component's object is deactivated or
// destroyed.
#include <coroutine>
#include <exception>
#include <utility>

namespace bw {

struct RoutineWait {
  enum Kind { None, Frame, Seconds };
  Kind kind = None;
  float seconds = 0;  // for Seconds: how long to wait, in scaled seconds
};

class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~Routine() { reset(); }

  bool done() const { return !handle_ || handle_.done(); }
  const RoutineWait& wait() const { return handle_.promise().wait; }
  void resume() {
    if (!done()) handle_.resume();
  }
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }

 private:
  Handle handle_;
};

// Waits until the next frame's routine phase.
struct WaitFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = {RoutineWait::Frame, 0}; }
  void await_resume() const noexcept {}
};

// Waits a number of seconds of scaled game time.
struct WaitForSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = {RoutineWait::Seconds, seconds}; }
  void await_resume() const noexcept {}
};

}  // namespace bw
