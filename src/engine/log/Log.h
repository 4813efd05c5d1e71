#pragma once
// The debug log: leveled lines to standard error, an optional file, and any
// number of in-process sinks (tests read theirs).
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace bw {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  using Sink = std::function<void(const LogLine&)>;

  static void info(std::string_view text) { write(LogLevel::Info, text); }
  static void warning(std::string_view text) { write(LogLevel::Warning, text); }
  static void error(std::string_view text) { write(LogLevel::Error, text); }
  static void write(LogLevel level, std::string_view text);

  // Also append every line to `path`; empty closes the file. False if it cannot be opened.
  static bool openFile(const std::string& path);
  static void setStderrEnabled(bool enabled);
  static int addSink(Sink sink);
  static void removeSink(int id);
  static const char* levelName(LogLevel level);
};

// Records every line while alive; what tests read.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> lines() const;
  std::vector<std::string> texts() const;
  bool contains(std::string_view fragment) const;
  int count(std::string_view fragment) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<LogLine> lines_;
  int sinkId_;
};

}  // namespace bw
