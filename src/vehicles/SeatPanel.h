#pragma once
// The driving panel's part that depends on the seat taken: the key hints
// name a car's keys in a car and only the way out in a chair, and a car
// that has lain on its side or roof for `tip_time` seconds offers the
// "Right the car" button (R), which stands it on its wheels again, facing
// the way it lay. Lives on the driving panel, so it runs only while seated.
#include <string>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class Rigidbody;
class Sitdown;
class Text;

class SeatPanel : public Component {
  BW_COMPONENT(SeatPanel)

 public:
  Ref<Text> hints;              // the panel's key hints (desktop); set in the template
  std::string car_hints;        // shown in a car
  std::string chair_hints;      // shown in a chair
  Ref<GameObject> right_button;  // "Right the car"; shown once the car has lain tipped for tip_time
  float tip_time = 2;           // seconds on its side or roof before the button shows
  // A car whose up leans more than this from the world's up lies tipped, degrees.
  float tip_angle = 60;

  // Bound to the button (and its key): turns the occupied car upright about
  // its heading, lifts it clear of the ground and stops it. Nothing when the
  // seat is no car's or the car stands on its wheels.
  void RightCar();

  // The upright rotation (a turn about y only) that keeps the heading of a
  // tipped one: its forward's, or, for a car standing on its nose or tail,
  // its up's.
  static Quat uprightOf(const Quat& tipped);
  float tippedFor() const { return tippedFor_; }

  void update() override;
  void onDisable() override;

 private:
  Sitdown* seat() const;
  Rigidbody* carBody() const;

  float tippedFor_ = 0;  // seconds the occupied car has lain tipped, game time
};

}  // namespace bw
