#pragma once
// Chooses the default quality level from the first frames drawn of a map:
// the highest level whose frames hold the frame budget (30 fps). It starts
// at a level, times a few frames there after letting the first ones settle
// (new render targets, shaders compiled by the driver on first use), and
// steps up while a level holds the budget or down until one does; the first
// level that answers the question is the result.
#include <vector>

namespace bw {

class QualityProbe {
 public:
  struct Settings {
    int levels = 6;           // levels 0 .. levels-1
    int startLevel = 3;
    int settleFrames = 3;     // frames after a change of level that are not timed
    int timedFrames = 6;      // frames timed at each level; their median is compared
    double budgetMs = 1000.0 / 30.0;
  };

  QualityProbe() : QualityProbe(Settings{}) {}
  explicit QualityProbe(const Settings& settings);

  // The level to draw the next frame at.
  int level() const { return level_; }
  bool done() const { return done_; }
  // One frame drawn at level() took `ms` milliseconds (the whole frame,
  // from its start to the next one's). Frames that are not a number or
  // not positive are ignored.
  void addFrame(double ms);

 private:
  void decide(double medianMs);

  Settings settings_;
  int level_ = 0;
  bool done_ = false;
  int seen_ = 0;                 // frames drawn at level_ since it was chosen
  std::vector<double> timed_;
  int highestHeld_ = -1;         // highest level measured within budget
  int lowestMissed_ = 1 << 30;   // lowest level measured over budget
};

}  // namespace bw
