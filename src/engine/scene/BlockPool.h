#pragma once
// Storage for many objects of one type, handed out from blocks and reused
// once freed. A scene keeps its objects in one: a load makes thousands at
// once, and blocks keep them close in memory for the passes over all of
// them, where one heap block each would spread them out.
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace bw {

// The pool frees its blocks when it goes, but destroys nothing: whatever it
// made must be destroyed through it before then.
template <class T, size_t kPerBlock = 64>
class BlockPool {
 public:
  BlockPool() = default;
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;

  template <class... Args>
  T* make(Args&&... args) {
    if (!free_) addBlock();
    Slot* slot = free_;
    free_ = slot->next;
    try {
      return ::new (static_cast<void*>(slot->storage)) T(std::forward<Args>(args)...);
    } catch (...) {
      release(slot);
      throw;
    }
  }

  // Destroys `obj`, which this pool made, and keeps its storage for the next.
  void destroy(T* obj) {
    obj->~T();
    release(reinterpret_cast<Slot*>(obj));
  }

 private:
  union Slot {
    Slot* next;  // while free
    alignas(T) std::byte storage[sizeof(T)];
  };

  void addBlock() {
    blocks_.push_back(std::unique_ptr<Slot[]>(new Slot[kPerBlock]));
    // Linked so that the block is handed out front to back.
    for (size_t i = kPerBlock; i-- > 0;) release(&blocks_.back()[i]);
  }
  void release(Slot* slot) {
    slot->next = free_;
    free_ = slot;
  }

  std::vector<std::unique_ptr<Slot[]>> blocks_;
  Slot* free_ = nullptr;
};

}  // namespace bw
