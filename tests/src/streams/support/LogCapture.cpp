/*
 * Registers a sink with the event log on construction and keeps the lines it is handed. The sink
 * and the readers take the same mutex, so a line may arrive from another thread while a test
 * looks.
 */
#include "tests/src/streams/support/LogCapture.h"

#include "suite/support/EventLog.h"

namespace streams_test {

CLogCapture::CLogCapture() {
  basSetLogSink([this](int, const std::string& line) {
    std::lock_guard lock(m_mutex);
    m_lines.push_back(line);
  });
}

// The sink holds a bare this, so it is replaced before the members are destroyed.
CLogCapture::~CLogCapture() { basSetLogSink({}); }

std::vector<std::string> CLogCapture::Lines() const {
  std::lock_guard lock(m_mutex);
  return m_lines;
}

bool CLogCapture::Contains(const std::string& text) const {
  std::lock_guard lock(m_mutex);
  for (const std::string& line : m_lines) {
    if (line.find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

std::string CLogCapture::Dump() const {
  std::lock_guard lock(m_mutex);
  std::string all;
  for (const std::string& line : m_lines) {
    all += line;
    all += '\n';
  }
  return all;
}

void CLogCapture::Clear() {
  std::lock_guard lock(m_mutex);
  m_lines.clear();
}

}  // namespace streams_test
