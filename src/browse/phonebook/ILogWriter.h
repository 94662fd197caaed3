// One destination of the outcome messages that an operation logger collects (a message box,
// a log view). Called under the logger's lock, from whichever thread reports.
#pragma once

#include <string>

class ILogWriter {
public:
  virtual void LogSuccess(const std::u16string& text) = 0;
  virtual void LogError(const std::u16string& text) = 0;
  virtual ~ILogWriter() = default;
};
