// Collects the event-log lines written while it lives.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "suite/support/EventLog.h"

// Keeps the log in memory so a test can ask what was written. The constructor installs a sink that
// appends under the mutex, since lines may arrive from other threads, and the destructor sets an
// empty sink instead of restoring an earlier one. Copying is deleted because the sink holds this
// object's address. Lines() returns a copy, usable while logging goes on.
class LogCapture {
public:
  LogCapture() {
    basSetLogSink([this](int level, const std::string& line) {
      std::lock_guard lock(m_mutex);
      m_lines.push_back({level, line});
    });
  }
  ~LogCapture() { basSetLogSink({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  struct Line {
    int level;
    std::string text;
  };

  std::vector<Line> Lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
  }
  // True when some line contains the text.
  bool Contains(const std::string& text) const {
    std::lock_guard lock(m_mutex);
    for (const Line& line : m_lines) {
      if (line.text.find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }
  std::size_t Count() const {
    std::lock_guard lock(m_mutex);
    return m_lines.size();
  }
  void Clear() {
    std::lock_guard lock(m_mutex);
    m_lines.clear();
  }

private:
  mutable std::mutex m_mutex;
  std::vector<Line> m_lines;
};
