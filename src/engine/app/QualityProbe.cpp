#include "engine/app/QualityProbe.h"

#include <algorithm>
#include <cmath>

namespace bw {

QualityProbe::QualityProbe(const Settings& settings) : settings_(settings) {
  settings_.levels = std::max(1, settings_.levels);
  settings_.settleFrames = std::max(0, settings_.settleFrames);
  settings_.timedFrames = std::max(1, settings_.timedFrames);
  level_ = std::clamp(settings_.startLevel, 0, settings_.levels - 1);
}

void QualityProbe::addFrame(double ms) {
  if (done_ || !std::isfinite(ms) || ms <= 0) return;
  if (seen_++ < settings_.settleFrames) return;
  timed_.push_back(ms);
  if (static_cast<int>(timed_.size()) < settings_.timedFrames) return;
  // The median: one hitch (a picture rendered, a scene object built) does
  // not decide the level.
  std::vector<double> sorted = timed_;
  std::sort(sorted.begin(), sorted.end());
  const size_t n = sorted.size();
  const double median = n % 2 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
  decide(median);
}

void QualityProbe::decide(double medianMs) {
  if (medianMs <= settings_.budgetMs)
    highestHeld_ = std::max(highestHeld_, level_);
  else
    lowestMissed_ = std::min(lowestMissed_, level_);
  int next;
  if (medianMs <= settings_.budgetMs)
    next = level_ + 1;  // try one higher, unless it is known to miss or there is none
  else
    next = level_ - 1;
  if (next < 0) {
    level_ = 0;  // the lowest level is the floor, held or not
    done_ = true;
  } else if (next >= settings_.levels || next >= lowestMissed_ || next <= highestHeld_) {
    level_ = std::max(highestHeld_, 0);
    done_ = true;
  } else {
    level_ = next;
  }
  seen_ = 0;
  timed_.clear();
}

}  // namespace bw
