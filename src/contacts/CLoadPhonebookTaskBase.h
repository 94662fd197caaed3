// The part of a phonebook loading task that reports the outcome: when the task ends, the
// operation logger (if any) hears "loaded" or "failed" with the class and the source named.
//
// TaskBase is the module's task base (CTask) or a test's stand-in with the same constructor,
// Finish and GetResourceModule.
#pragma once

#include <exception>
#include <new>
#include <string>

#include "platform/win/WinTypes.h"
#include "src/contacts/COperationLogger.h"
#include "src/contacts/ClassDisplayText.h"
#include "src/core/Log.h"
#include "src/core/MessageFormat.h"
#include "suite/resources/Resources.h"

namespace newapi {

// "Loading %s from %s failed: <error>" and "%s from %s loaded": class and source.
inline constexpr UINT IDS_LOAD_PHONEBOOK_FAILED = 957;
inline constexpr UINT IDS_LOAD_PHONEBOOK_DONE = 958;

template <typename TaskBase>
class CLoadPhonebookTaskBase : public TaskBase {
public:
  // logger: not owned, may be null; it must outlive the task's Finish.
  CLoadPhonebookTaskBase(LPCWSTR name, COperationLogger* logger, DWORD classId)
      : TaskBase(false, name), m_logger(logger), m_class(classId) {}

  [[nodiscard]] const std::u16string& GetSourceName() const { return m_sourceName; }

protected:
  // Tells the logger and passes the result on. The logger's own failures do not change the
  // task's result.
  DWORD Finish(DWORD result) override {
    if (m_logger == nullptr) {
      return result;
    }
    try {
      const UINT id = result != 0 ? IDS_LOAD_PHONEBOOK_FAILED : IDS_LOAD_PHONEBOOK_DONE;
      const std::u16string text =
          FormatTextMessage(vorLoadString(this->GetResourceModule(), id), {GetClassDisplayText(m_class), m_sourceName});
      if (result != 0) {
        m_logger->LogError(text, result);
      } else {
        m_logger->LogSuccess(text);
      }
    } catch (const std::bad_alloc&) {
      ErrorLog("CLoadPhonebookTaskBase::Finish() ran out of memory");
    } catch (...) {
      LogInternalError("CLoadPhonebookTaskBase", "Finish");
    }
    return result;
  }

  COperationLogger* m_logger;
  DWORD m_class;
  std::u16string m_sourceName;
};

}  // namespace newapi
