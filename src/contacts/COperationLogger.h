// Where a background operation reports its outcome: the loading tasks tell it, once per
// task, whether their phonebook loaded. The browse dialog's logger passes the reports on to
// its writers (a message box for the first failure).
//
// Several tasks report at the same time, from their own threads: an implementation must be
// safe to call from any thread.
#pragma once

#include <string>

#include "platform/win/WinTypes.h"

class COperationLogger {
public:
  virtual ~COperationLogger() = default;

  virtual void LogSuccess(const std::u16string& text) = 0;
  // `text` may hold the marker "<error>", which the logger replaces by the text of `code`.
  virtual void LogError(const std::u16string& text, DWORD code) = 0;
};
