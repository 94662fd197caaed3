// The operation logger of the browse dialog: passes every outcome a loading task reports to
// its writers, in order, one report at a time. Failure texts get the device library's
// description of the code in place of their "<error>" marker.
//
// Safe to call from several threads at once: reports are handed to the writers under one lock,
// so a writer that shows a message box holds back the reports after it until the box is gone.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "src/browse/phonebook/ILogWriter.h"
#include "src/contacts/COperationLogger.h"

class COperationLogDispatcher final : public COperationLogger {
public:
  COperationLogDispatcher() = default;
  ~COperationLogDispatcher() override;
  COperationLogDispatcher(const COperationLogDispatcher&) = delete;
  COperationLogDispatcher& operator=(const COperationLogDispatcher&) = delete;

  // A writer the caller keeps (it must outlive the logger), or one the logger deletes.
  void AddWriter(ILogWriter& writer);
  void AddWriter(std::unique_ptr<ILogWriter> writer);

  void LogSuccess(const std::u16string& text) override;
  void LogError(const std::u16string& text, DWORD code) override;

  // The text LogError hands on: the first "<error>" replaced by "<description> (XXXXXXXX)",
  // or "(XXXXXXXX)" when the library has no description of the code. A text without the
  // marker gets the description appended after a space, so the code is never lost.
  [[nodiscard]] static std::u16string BuildErrorMessage(const std::u16string& text, DWORD code);

private:
  struct Writer {
    ILogWriter* writer = nullptr;
    bool owned = false;
  };

  std::mutex m_mutex;
  std::vector<Writer> m_writers;
};
