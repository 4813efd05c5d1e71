/*
 * Measures frames by successive clock readings and keeps each total in memory, with an optional
 * text file alongside. The expected order is beginFrame, any number of lap calls, then endFrame,
 * which appends the total and prints a row if a file is open. close() condenses all totals so far
 * into the summary line, so the file's last line depends on it being called, at the latest by the
 * destructor.
 */
#include "engine/time/FrameStats.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "engine/log/Log.h"

namespace bw {

namespace {
// Frames longer than these miss 60 fps, or look like a hang.
constexpr float kSlowFrameMs = 16.7f;
constexpr float kHangFrameMs = 700.0f;

// The nearest-rank percentile of sorted times: the value at rank ceil(p% of n).
double nearestRank(const std::vector<float>& sorted, unsigned percent) {
  size_t rank = (percent * sorted.size() + 99) / 100;
  return sorted[std::max<size_t>(rank, 1) - 1];
}
}  // namespace

const char* framePhaseName(FramePhase phase) {
  switch (phase) {
    case FramePhase::Events: return "events";
    case FramePhase::Update: return "update";
    case FramePhase::Physics: return "physics";
    case FramePhase::LateUpdate: return "late_update";
    case FramePhase::RenderSubmit: return "render_submit";
    case FramePhase::GpuWait: return "gpu_wait";
    case FramePhase::Swap: return "swap";
    case FramePhase::Audio: return "audio";
    case FramePhase::Count: break;
  }
  return "?";
}

double FrameStats::steadyClockMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

FrameStats::~FrameStats() { close(); }

bool FrameStats::open(const std::string& path) {
  // Gives a file that is still open its summary first. The recorded totals are kept, so frame
  // numbers continue in the new file.
  close();
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) {
    Log::error("frame statistics: cannot write " + path + ": " + std::strerror(errno));
    return false;
  }
  path_ = path;
  std::fprintf(file_,
               "# brasswick frame statistics: one line a frame, times in milliseconds on a steady clock\n"
               "# physics is the frame's fixed steps, steps their number; gpu_wait is the time in glFinish\n"
               "# after the frame's draw calls, 0 in a run that renders nothing\n"
               "frame total");
  for (int p = 0; p < kFramePhaseCount; ++p) {
    std::fprintf(file_, " %s", framePhaseName(static_cast<FramePhase>(p)));
    // The steps column follows physics here and in endFrame; the two loops have to stay in step or
    // the headings no longer match the values.
    if (static_cast<FramePhase>(p) == FramePhase::Physics) std::fprintf(file_, " steps");
  }
  std::fprintf(file_, "\n");
  return true;
}

void FrameStats::close() {
  if (!file_) return;
  FrameSummary s = summary();
  std::fprintf(file_,
               "summary frames %llu median %.3f p95 %.3f p99 %.3f worst %.3f worst_frame %llu over_16.7ms %llu "
               "over_700ms %llu\n",
               static_cast<unsigned long long>(s.frames), s.medianMs, s.p95Ms, s.p99Ms, s.worstMs,
               static_cast<unsigned long long>(s.worstFrame), static_cast<unsigned long long>(s.over16_7Ms),
               static_cast<unsigned long long>(s.over700Ms));
  // The error flag has to be read before fclose ends the stream. fclose flushes and can fail
  // itself, so both results count, and it stands first in the condition so that it runs in either
  // case.
  const bool failed = std::ferror(file_) != 0;
  if (std::fclose(file_) != 0 || failed) Log::error("frame statistics: " + path_ + " was not written completely");
  file_ = nullptr;
}

void FrameStats::beginFrame() {
  // A single reading for both marks, so no time is lost between the frame's start and its first
  // phase. Beginning again without endFrame drops the unfinished frame.
  frameStart_ = lastMark_ = clock_();
  phaseMs_.fill(0);
  steps_ = 0;
  inFrame_ = true;
}

void FrameStats::lap(FramePhase phase) {
  if (!inFrame_ || phase == FramePhase::Count) return;
  double now = clock_();
  // Adds up, so a phase may be marked more than once in a frame. With a start at 0 and laps at 3
  // and 5, the first phase gets 3 ms and the second 2 ms.
  phaseMs_[static_cast<size_t>(phase)] += now - lastMark_;
  lastMark_ = now;
}

void FrameStats::endFrame() {
  if (!inFrame_) return;
  inFrame_ = false;
  double total = clock_() - frameStart_;
  totals_.push_back(static_cast<float>(total));
  if (!file_) return;
  // The size after the push is the 1-based frame number, the same numbering as worstFrame.
  std::fprintf(file_, "%llu %.3f", static_cast<unsigned long long>(totals_.size()), total);
  for (int p = 0; p < kFramePhaseCount; ++p) {
    std::fprintf(file_, " %.3f", phaseMs_[static_cast<size_t>(p)]);
    if (static_cast<FramePhase>(p) == FramePhase::Physics) std::fprintf(file_, " %d", steps_);
  }
  std::fprintf(file_, "\n");
}

FrameSummary FrameStats::summarize(const std::vector<float>& totalsMs) {
  FrameSummary s;
  s.frames = totalsMs.size();
  if (totalsMs.empty()) return s;
  // Of equally long frames the first is reported. Its position has to come from the unsorted list,
  // where the index still tells the frame.
  auto worst = std::max_element(totalsMs.begin(), totalsMs.end());
  s.worstMs = *worst;
  s.worstFrame = static_cast<uint64_t>(worst - totalsMs.begin()) + 1;
  for (float t : totalsMs) {
    // The comparison adds 1 or 0, so a frame exactly at the limit is not counted.
    s.over16_7Ms += t > kSlowFrameMs;
    s.over700Ms += t > kHangFrameMs;
  }
  std::vector<float> sorted = totalsMs;
  std::sort(sorted.begin(), sorted.end());
  const size_t n = sorted.size();
  // For 10, 12, 14 and 20 the middle pair is sorted[1] and sorted[2], giving 13. The cast makes
  // the sum a double before it is halved.
  s.medianMs = n % 2 ? sorted[n / 2] : (static_cast<double>(sorted[n / 2 - 1]) + sorted[n / 2]) / 2;
  s.p95Ms = nearestRank(sorted, 95);
  s.p99Ms = nearestRank(sorted, 99);
  return s;
}

}  // namespace bw
