/*
 * Writes each log line to stderr, to an optional file and to registered sinks, with the settings
 * kept in one shared state behind a mutex. LogCapture is such a sink: it registers on
 * construction, collects lines under its own mutex for later queries, and unregisters on
 * destruction.
 */
#include "engine/log/Log.h"

#include <cstdio>
#include <fstream>
#include <map>

namespace bw {

namespace {
struct LogState {
  std::mutex mutex;
  bool toStderr = true;
  std::ofstream file;
  std::map<int, Log::Sink> sinks;
  int nextSink = 1;
};
// Built on first use, so logging also works from static initialisers that run before main.
LogState& state() {
  static LogState s;
  return s;
}
}  // namespace

const char* Log::levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

void Log::write(LogLevel level, std::string_view text) {
  LogState& s = state();
  LogLine line{level, std::string(text)};
  // The sinks are copied under the lock and called after its release, so a sink that calls back
  // into Log does not deadlock on the mutex.
  std::map<int, Sink> sinks;
  {
    std::lock_guard lock(s.mutex);
    if (s.toStderr) std::fprintf(stderr, "[%s] %s\n", levelName(level), line.text.c_str());
    if (s.file.is_open()) {
      s.file << '[' << levelName(level) << "] " << line.text << '\n';
      // Moves the line out of the stream's buffer, so a crash right afterwards does not lose it.
      s.file.flush();
    }
    sinks = s.sinks;
  }
  for (auto& [id, sink] : sinks) sink(line);
}

// Closes the current file first; an empty path stops there and counts as success.
bool Log::openFile(const std::string& path) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  if (s.file.is_open()) s.file.close();
  if (path.empty()) return true;
  s.file.open(path, std::ios::out | std::ios::trunc);
  return s.file.is_open();
}

void Log::setStderrEnabled(bool enabled) {
  std::lock_guard lock(state().mutex);
  state().toStderr = enabled;
}

int Log::addSink(Sink sink) {
  std::lock_guard lock(state().mutex);
  int id = state().nextSink++;
  state().sinks[id] = std::move(sink);
  return id;
}

void Log::removeSink(int id) {
  std::lock_guard lock(state().mutex);
  state().sinks.erase(id);
}

LogCapture::LogCapture() {
  sinkId_ = Log::addSink([this](const LogLine& line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
  });
}

LogCapture::~LogCapture() { Log::removeSink(sinkId_); }

std::vector<LogLine> LogCapture::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> LogCapture::texts() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (auto& l : lines_) out.push_back(l.text);
  return out;
}

bool LogCapture::contains(std::string_view fragment) const { return count(fragment) > 0; }

// Counts lines, not occurrences: a line holding the fragment twice adds one.
int LogCapture::count(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (auto& l : lines_)
    if (l.text.find(fragment) != std::string::npos) ++n;
  return n;
}

void LogCapture::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace bw
