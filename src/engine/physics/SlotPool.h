#pragma once
// A pool of physics records (bodies, colliders, joints) named by value ids of
// an index and a generation, as Box2D's b2BodyId and Jolt's BodyID are. Freeing
// a slot bumps its generation, so an id kept past its record's end finds
// nothing, and a reused slot never answers to the old id.
//
// Records live in fixed-size chunks: growing the pool never moves one, so
// Bullet's user pointers into a record stay good for the record's life.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace bw::physics_detail {

struct SlotId {
  static constexpr uint32_t kNoIndex = ~0u;
  uint32_t index = kNoIndex;
  uint32_t generation = 0;
  explicit operator bool() const { return index != kNoIndex; }
  bool operator==(const SlotId&) const = default;
};

template <class T>
class SlotPool {
 public:
  static constexpr size_t kChunkSize = 64;

  SlotPool() = default;
  SlotPool(const SlotPool&) = delete;
  SlotPool& operator=(const SlotPool&) = delete;

  // A fresh record built from `args`, and its id.
  template <class... Args>
  std::pair<SlotId, T*> create(Args&&... args) {
    uint32_t index;
    if (freeHead_ != SlotId::kNoIndex) {
      index = freeHead_;
      freeHead_ = entry(index).nextFree;
    } else {
      index = static_cast<uint32_t>(capacity_);
      if (capacity_ % kChunkSize == 0) chunks_.push_back(std::make_unique<Entry[]>(kChunkSize));
      ++capacity_;
    }
    Entry& e = entry(index);
    e.value.emplace(std::forward<Args>(args)...);
    e.nextFree = SlotId::kNoIndex;
    ++live_;
    return {SlotId{index, e.generation}, &*e.value};
  }

  // The live record `id` names; null for an empty, stale or foreign id.
  T* get(SlotId id) {
    if (id.index >= capacity_) return nullptr;
    Entry& e = entry(id.index);
    return e.value && e.generation == id.generation ? &*e.value : nullptr;
  }
  const T* get(SlotId id) const { return const_cast<SlotPool*>(this)->get(id); }

  // Ends the record `id` names; false (and nothing done) when it names none.
  bool destroy(SlotId id) {
    if (!get(id)) return false;
    Entry& e = entry(id.index);
    e.value.reset();
    ++e.generation;
    e.nextFree = freeHead_;
    freeHead_ = id.index;
    --live_;
    return true;
  }

  size_t size() const { return live_; }
  size_t capacity() const { return capacity_; }

 private:
  struct Entry {
    std::optional<T> value;
    uint32_t generation = 0;
    uint32_t nextFree = SlotId::kNoIndex;
  };
  Entry& entry(uint32_t index) { return chunks_[index / kChunkSize][index % kChunkSize]; }

  std::vector<std::unique_ptr<Entry[]>> chunks_;
  size_t capacity_ = 0;
  size_t live_ = 0;
  uint32_t freeHead_ = SlotId::kNoIndex;
};

}  // namespace bw::physics_detail
