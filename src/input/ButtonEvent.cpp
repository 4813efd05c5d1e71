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
    if (handlers_[i].id == id && id != 0) {
      handlers_.erase(handlers_.begin() + static_cast<long>(i));
      return;
    }
  }
}

void ButtonSignal::raise(int num) const {
  // A handler may subscribe or unsubscribe while the event runs.
  auto snapshot = handlers_;
  for (const Handler& h : snapshot) {
    if (h.ownedByComponent && !h.alive) continue;
    h.call(num);
  }
}

void ButtonEvent::Press(int num) { PressButton.raise(num); }

void ButtonEvent::Up(int num) { UpButton.raise(num); }

BW_REFLECT(ButtonEvent, bw::Component,
           bw::op("Press", &ButtonEvent::Press),
           bw::op("Up", &ButtonEvent::Up))
