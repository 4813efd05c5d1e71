#pragma once
// Where each frame's time goes. The engine marks the end of each phase of a
// frame with lap(); the time since the previous mark goes to that phase, so
// the phases of a frame add up to its total. With a file open, every frame
// is one line of it, and close() ends the file with the summary of the run:
// the median, p95, p99 and worst frame and the frames over 16.7 and 700 ms.
// Times are read from a steady clock, in milliseconds.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bw {

enum class FramePhase {
  Events,        // device events, the script, the UI's pointer dispatch
  Update,        // starts, Update, waiting routines
  Physics,       // the fixed steps: FixedUpdate, the physics step, triggers
  LateUpdate,    // LateUpdate, destructions, a scene load
  RenderSubmit,  // building and submitting the frame's draw calls
  GpuWait,       // waiting for the GPU to finish the frame (glFinish)
  Swap,          // copying the frame to the window and swapping buffers
  Audio,
  Count
};
constexpr int kFramePhaseCount = static_cast<int>(FramePhase::Count);
// The name of a phase as the file's column heading.
const char* framePhaseName(FramePhase phase);

struct FrameSummary {
  uint64_t frames = 0;
  // Milliseconds; all 0 when no frame was recorded. The median of an even
  // count is the mean of the two middle frames; p95 and p99 are nearest
  // ranks: the shortest frame time that 95 % (99 %) of frames do not exceed.
  double medianMs = 0, p95Ms = 0, p99Ms = 0, worstMs = 0;
  uint64_t worstFrame = 0;  // 1-based; 0 when no frame was recorded
  uint64_t over16_7Ms = 0;  // frames longer than 16.7 ms (under 60 fps)
  uint64_t over700Ms = 0;   // frames longer than 700 ms (a visible hang)
};

class FrameStats {
 public:
  // Milliseconds on a steady clock; tests pass a clock of their own.
  using Clock = double (*)();
  static double steadyClockMs();

  explicit FrameStats(Clock clock = &steadyClockMs) : clock_(clock) {}
  ~FrameStats();  // close()s the file
  FrameStats(const FrameStats&) = delete;
  FrameStats& operator=(const FrameStats&) = delete;

  // Starts the file (its heading lines); false, logged, when it cannot be
  // written. Frames are recorded with or without a file.
  bool open(const std::string& path);
  // Writes the summary line and closes the file; once, later calls do nothing.
  void close();

  void beginFrame();
  // Gives the time since the last mark (or the frame's start) to `phase`.
  void lap(FramePhase phase);
  void countPhysicsSteps(int steps) { steps_ += steps; }
  // Records the frame and writes its line; time since the last mark counts
  // in the total and in no phase.
  void endFrame();

  uint64_t frames() const { return static_cast<uint64_t>(totals_.size()); }
  FrameSummary summary() const { return summarize(totals_); }
  // The summary of frame times in milliseconds, in frame order.
  static FrameSummary summarize(const std::vector<float>& totalsMs);

 private:
  Clock clock_;
  std::FILE* file_ = nullptr;
  std::string path_;
  bool inFrame_ = false;
  double frameStart_ = 0, lastMark_ = 0;
  std::array<double, kFramePhaseCount> phaseMs_{};
  int steps_ = 0;
  std::vector<float> totals_;  // each frame's total, in ms
};

}  // namespace bw
