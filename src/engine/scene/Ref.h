#pragma once
// Weak references to scene objects and components. A Ref tests false once
// its target has been destroyed (at the end of the frame that destroyed it).
#include <memory>

namespace bw {

// Owned by every scene object and component; its token expires on
// destruction. The token is made when the first Ref asks for it: most of the
// parts of a loaded build are never referred to, and a map holds tens of
// thousands of them.
class Liveness {
 public:
  Liveness() = default;
  Liveness(const Liveness&) : Liveness() {}  // a copy is a new life
  Liveness& operator=(const Liveness&) { return *this; }
  std::weak_ptr<char> token() const {
    if (!alive_) return {};
    if (!token_) token_ = std::make_shared<char>(0);
    return token_;
  }
  void expire() {
    alive_ = false;
    token_.reset();
  }
  bool alive() const { return alive_; }

 private:
  mutable std::shared_ptr<char> token_;
  bool alive_ = true;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { reset(target); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) {
    reset(other.get());
  }

  T* get() const { return token_.expired() ? nullptr : ptr_; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset(T* target = nullptr) {
    ptr_ = target;
    if (target)
      token_ = target->liveness().token();
    else
      token_.reset();
  }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<char> token_;
};

}  // namespace bw
