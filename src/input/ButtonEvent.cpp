#include "input/ButtonEvent.h"

int ButtonSignal::add(std::function<void(int)> handler) {
  Handler h;
  h.call = std::move(handler);
  h.id = nextId_++;
  handlers_.push_back(std::move(h));
  return handlers_.back().id;
}

void ButtonSignal::removeById(int id) {
  for (size_t i = handlers_.size(); i-- > 0;) {
    if (handlers_[i].id == id && id != 0 && !handlers_[i].removed) {
      drop(i);
      return;
    }
  }
}

void ButtonSignal::drop(size_t i) {
  if (raising_ == 0) {
    handlers_.erase(handlers_.begin() + static_cast<long>(i));
    return;
  }
  // The handler may be the one running: it stays in place until the raise ends.
  handlers_[i].removed = true;
  ++removedCount_;
}

void ButtonSignal::raise(int num) {
  // Walked in place by index. While it runs, an added handler goes at the end
  // (a deque: the running ones stay where they are) and waits for the next
  // raise; a removed one is only marked, and erased when the outermost raise ends.
  struct Depth {
    ButtonSignal& s;
    explicit Depth(ButtonSignal& signal) : s(signal) { ++s.raising_; }
    ~Depth() {
      if (--s.raising_ == 0 && s.removedCount_ > 0) {
        std::erase_if(s.handlers_, [](const Handler& h) { return h.removed; });
        s.removedCount_ = 0;
      }
    }
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;
  } depth(*this);
  const size_t count = handlers_.size();
  for (size_t i = 0; i < count; ++i) {
    const Handler& h = handlers_[i];
    if (h.removed || (h.ownedByComponent && !h.alive)) continue;
    h.call(num);
  }
}

void ButtonEvent::Press(int num) { PressButton.raise(num); }

void ButtonEvent::Up(int num) { UpButton.raise(num); }

BW_REFLECT(ButtonEvent, bw::Component,
           bw::op("Press", &ButtonEvent::Press),
           bw::op("Up", &ButtonEvent::Up))
