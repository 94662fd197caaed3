// Collects the event-log lines written while it lives, so tests can check that a failure was
// reported with its exact text.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace streams_test {

class CLogCapture {
public:
  CLogCapture();
  ~CLogCapture();
  CLogCapture(const CLogCapture&) = delete;
  CLogCapture& operator=(const CLogCapture&) = delete;

  [[nodiscard]] std::vector<std::string> Lines() const;
  // True when some line contains `text`.
  [[nodiscard]] bool Contains(const std::string& text) const;
  // Every line as one text, for failure messages.
  [[nodiscard]] std::string Dump() const;
  void Clear();

private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_lines;
};

}  // namespace streams_test
