// Captures the event log's lines for the duration of a test.
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "suite/support/EventLog.h"

class CLogCapture {
public:
  struct Line {
    int level;
    std::string text;
  };

  CLogCapture() {
    basSetLogSink([this](int level, const std::string& line) {
      std::lock_guard lock(m_mutex);
      m_lines.push_back({level, line});
    });
  }
  ~CLogCapture() { basSetLogSink({}); }
  CLogCapture(const CLogCapture&) = delete;
  CLogCapture& operator=(const CLogCapture&) = delete;

  std::vector<Line> Lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
  }
  // True when a line of that level holds exactly `text`.
  bool Has(int level, const std::string& text) const {
    std::lock_guard lock(m_mutex);
    return std::any_of(m_lines.begin(), m_lines.end(),
                       [&](const Line& line) { return line.level == level && line.text == text; });
  }
  // True when a line of any level contains `part`.
  bool Contains(const std::string& part) const {
    std::lock_guard lock(m_mutex);
    return std::any_of(m_lines.begin(), m_lines.end(),
                       [&](const Line& line) { return line.text.find(part) != std::string::npos; });
  }
  void Clear() {
    std::lock_guard lock(m_mutex);
    m_lines.clear();
  }

private:
  mutable std::mutex m_mutex;
  std::vector<Line> m_lines;
};
