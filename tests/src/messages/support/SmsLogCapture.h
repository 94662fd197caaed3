// Collects the event-log lines written while it lives.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "suite/support/EventLog.h"

namespace messages_test {

// The installed sink holds a pointer to this object, which is why it cannot be copied. Lines are
// added and read under m_mutex, so a line may be logged from another thread while a test looks.
class CSmsLogCapture {
public:
  CSmsLogCapture() {
    basSetLogSink([this](int, const std::string& line) {
      std::lock_guard lock(m_mutex);
      m_lines.push_back(line);
    });
  }
  // Installs an empty sink, not the one that was there before, so captures should not be nested.
  ~CSmsLogCapture() { basSetLogSink({}); }
  CSmsLogCapture(const CSmsLogCapture&) = delete;
  CSmsLogCapture& operator=(const CSmsLogCapture&) = delete;

  // The text must lie within a single line; a match across two lines is not found.
  [[nodiscard]] bool Contains(const std::string& text) const {
    std::lock_guard lock(m_mutex);
    for (const std::string& line : m_lines) {
      if (line.find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }
  // Every line, for failure messages.
  [[nodiscard]] std::string Dump() const {
    std::lock_guard lock(m_mutex);
    std::string all;
    for (const std::string& line : m_lines) {
      all += line;
      all += '\n';
    }
    return all;
  }
  void Clear() {
    std::lock_guard lock(m_mutex);
    m_lines.clear();
  }

private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_lines;
};

}  // namespace messages_test
