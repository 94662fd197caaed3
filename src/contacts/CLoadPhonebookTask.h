// Loads the phonebook class of one data source into a classic phonebook, in the background.
//
//   Prepare  opens the source, checks that it has the class (11004 when not), takes the
//            source's label and the class's display name;
//   Run      mode 0: a full read through the device library's cache (invalidated first);
//            mode 1 or 2: a read of what the cache holds first, and the full read only when
//            that gave nothing; after a full read the source's account description is asked
//            for (a source without one, 1608, still loads); any other mode reads the class
//            parameters only. Then the class parameters are read, the items are numbered from
//            the parameters' item base and everything ends up not modified;
//   Finish   tells the operation logger the outcome (CLoadPhonebookTaskBase);
//   OnCancel asks the device library to end the source's running operation, which then
//            ends with 11006.
//
// The phonebook and the parameters belong to the creator, who keeps them alive until the task
// has finished and touches them only after waiting for it. What was read before a failure
// stays in the phonebook.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <utility>

#include "platform/win/WinTypes.h"
#include "src/contacts/CLoadPhonebookTaskBase.h"
#include "src/contacts/CTask.h"
#include "src/device/CVorDataSource.h"

class CPhonebook;
class CPhonebookParameters;

namespace newapi {

// "Reading %s from %s" and "Processing %s from %s": class and source.
inline constexpr UINT IDS_READING_PHONEBOOK = 959;
inline constexpr UINT IDS_PROCESSING_PHONEBOOK = 960;
// The account description of a phonebook class (an XML text).
inline constexpr DWORD kSrcParamAccounts = 0x0100000A;

class CLoadPhonebookTask : public CLoadPhonebookTaskBase<CTask> {
public:
  enum : DWORD {
    kModeFullRead = 0,
    kModeCachedRead = 1,
    kModeCachedReadFirst = 2,
  };

  // A new task, or null when memory runs out. `phonebook` must not be null; `parameters`
  // and `logger` may be.
  [[nodiscard]] static std::shared_ptr<CLoadPhonebookTask> Create(DWORD sourceId, DWORD classId,
                                                                  ::CPhonebook* phonebook,
                                                                  CPhonebookParameters* parameters,
                                                                  COperationLogger* logger, DWORD mode);

  CLoadPhonebookTask(DWORD sourceId, DWORD classId, ::CPhonebook* phonebook, CPhonebookParameters* parameters,
                     COperationLogger* logger, DWORD mode);
  ~CLoadPhonebookTask() override;

  // The description formats of the two reading phases, each taking (class name, source name);
  // empty ones are loaded from the resources when the task runs.
  void SetReadingFormat(std::u16string format) { m_readingFormat = std::move(format); }
  void SetProcessingFormat(std::u16string format) { m_processingFormat = std::move(format); }

  [[nodiscard]] const std::u16string& GetClassName() const { return m_className; }
  [[nodiscard]] DWORD GetMode() const { return m_mode; }

protected:
  DWORD Prepare() override;
  DWORD Run() override;
  void OnCancel() override;

private:
  [[nodiscard]] DWORD PrepareSteps();
  [[nodiscard]] DWORD RunSteps();
  [[nodiscard]] DWORD ReadCached(const std::u16string& readingText);
  [[nodiscard]] DWORD ReadFull(const std::u16string& readingText, const std::u16string& processingText);
  [[nodiscard]] DWORD FetchAccounts();
  [[nodiscard]] DWORD ReadParameters();
  [[nodiscard]] HSOURCE Handle() const;

  std::u16string m_className;
  DWORD m_classId;
  ::CPhonebook* m_phonebook;
  CPhonebookParameters* m_parameters;
  DWORD m_mode;
  std::u16string m_readingFormat;
  std::u16string m_processingFormat;
  // Opened by Prepare, closed when the task is destroyed.
  std::unique_ptr<CVorDataSource> m_source;
  // The same handle for OnCancel, which runs on the cancelling thread while Run may be using
  // m_source; 0 until the source is open.
  std::atomic<HSOURCE> m_cancelHandle{0};
  DWORD m_sourceId;
};

}  // namespace newapi
