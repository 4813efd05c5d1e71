#pragma once
// Something that holds an object in the player's hands: the gravity gun, in
// either of its modes. What rebuilds a group's hierarchy (taking back a weld)
// first asks every holder in the scene that holds a part of it to let go, so
// that nothing is left hanging, kinematic, under a carry anchor that no
// longer counts it as held. Components implement it; the scene finds them
// by it.
namespace bw {

class GameObject;

class ObjectHolder {
 public:
  // The object held now (the one the holder's body belongs to), or null.
  virtual GameObject* heldObject() const = 0;
  // Drops what is held, as the player's own drop does.
  virtual void letGo() = 0;

 protected:
  ~ObjectHolder() = default;
};

}  // namespace bw
