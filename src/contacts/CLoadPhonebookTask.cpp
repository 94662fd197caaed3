/*
 * Reads one phonebook class of a device source into a classic phonebook as a background task.
 * Prepare opens the source and sets the handle, source name and class name that Run works with, so
 * it has to succeed first. Run chooses a cached or a full read by mode, asks for the accounts
 * after a full one and ends with the class parameters. Errors travel upwards as return codes, and
 * exceptions are turned into codes at the edge of Prepare and Run.
 */
#include "src/contacts/CLoadPhonebookTask.h"

#include <algorithm>
#include <new>
#include <vector>

#include "platform/win/WinError.h"
#include "src/contacts/CReadClass2TaskProgress.h"
#include "src/contacts/CSafeReadClass2TaskProgress.h"
#include "src/contacts/CountFormat.h"
#include "src/core/Log.h"
#include "src/phonebook/CPhonebook.h"
#include "src/phonebook/CPhonebookParameters.h"
#include "suite/vormina/VorErrors.h"
#include "suite/vormina/VorIds.h"
#include "suite/vormina/VorminaApi.h"

namespace newapi {
namespace {

constexpr DWORD kPhonebookCapability = 0x100;
constexpr DWORD kAllStreams = 0xFFFFFFFFu;

}  // namespace

std::shared_ptr<CLoadPhonebookTask> CLoadPhonebookTask::Create(DWORD sourceId, DWORD classId, ::CPhonebook* phonebook,
                                                               CPhonebookParameters* parameters,
                                                               COperationLogger* logger, DWORD mode) {
  // The constructor stores this pointer unchecked and the read steps dereference it, so null is
  // turned away here. The caller sees the same null result as when memory runs out.
  if (phonebook == nullptr) {
    return nullptr;
  }
  try {
    return std::make_shared<CLoadPhonebookTask>(sourceId, classId, phonebook, parameters, logger, mode);
  } catch (const std::bad_alloc&) {
    ErrorLog("Unable to create phonebook loading task: out of memory");
    return nullptr;
  }
}

CLoadPhonebookTask::CLoadPhonebookTask(DWORD sourceId, DWORD classId, ::CPhonebook* phonebook,
                                       CPhonebookParameters* parameters, COperationLogger* logger, DWORD mode)
    : CLoadPhonebookTaskBase<CTask>(u"CLoadPhonebookTask", logger, classId),
      m_classId(classId),
      m_phonebook(phonebook),
      m_parameters(parameters),
      m_mode(mode),
      m_sourceId(sourceId) {}

CLoadPhonebookTask::~CLoadPhonebookTask() = default;

// Gives 0 while no source is open, so a caller need not test m_source itself.
HSOURCE CLoadPhonebookTask::Handle() const { return m_source ? m_source->GetHandle() : 0; }

DWORD CLoadPhonebookTask::Prepare() {
  try {
    return PrepareSteps();
  } catch (const std::bad_alloc&) {
    ErrorLog("CLoadPhonebookTask::Prepare() ran out of memory");
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    LogInternalError("CLoadPhonebookTask", "Prepare");
    return ERROR_VOR_UNEXPECTED;
  }
}

DWORD CLoadPhonebookTask::PrepareSteps() {
  // The source stays local until Open succeeds; a failed open leaves m_source and m_cancelHandle
  // as they were.
  auto source = std::make_unique<CVorDataSource>();
  if (const DWORD error = source->Open(m_sourceId)) {
    return error;
  }
  m_source = std::move(source);
  // A cancel that comes before this store finds 0 and terminates nothing; it is left to the
  // IsCancelled tests in the run steps.
  m_cancelHandle.store(m_source->GetHandle());

  // The label first, so that the outcome names the phone even when it lacks the class.
  std::u16string label;
  // A label that cannot be read is no error: m_sourceName stays empty and the load goes on.
  if (m_source->GetLabel(label) == 0) {
    m_sourceName = std::move(label);
  }

  const CSource* object = m_source->GetSourceObject();
  if (object == nullptr) {
    return ERROR_INVALID_HANDLE;
  }
  std::vector<DWORD> classes;
  if (const DWORD error = object->GetClasses(kPhonebookCapability, classes)) {
    ErrorLog("Cannot enumerate phonebook classes, error 0x%08X", error);
    return error;
  }
  // The class must be among those the source lists for the phonebook capability, so a wrong class
  // id ends the task before any reading starts.
  if (std::find(classes.begin(), classes.end(), m_classId) == classes.end()) {
    return VOR_E_NO_SUCH_CLASS;
  }
  m_className = GetClassDisplayText(m_classId);
  return 0;
}

DWORD CLoadPhonebookTask::Run() {
  try {
    return RunSteps();
  } catch (const std::bad_alloc&) {
    ErrorLog("CLoadPhonebookTask::Run() ran out of memory");
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    LogInternalError("CLoadPhonebookTask", "Run");
    return ERROR_VOR_UNEXPECTED;
  }
}

DWORD CLoadPhonebookTask::RunSteps() {
  // Only an empty format is loaded, so one set beforehand wins. The processing format follows the
  // same rule.
  if (m_readingFormat.empty()) {
    m_readingFormat = vorLoadString(GetResourceModule(), IDS_READING_PHONEBOOK);
  }
  if (m_processingFormat.empty()) {
    m_processingFormat = vorLoadString(GetResourceModule(), IDS_PROCESSING_PHONEBOOK);
  }
  // Class name first, source name second: "Reading %s from %s" with "Contacts" and "Phone" gives
  // "Reading Contacts from Phone".
  const std::u16string readingText = FormatTextMessage(m_readingFormat, {m_className, m_sourceName});
  const std::u16string processingText = FormatTextMessage(m_processingFormat, {m_className, m_sourceName});
  SetDescription(readingText);

  // True for mode 0 only. Modes 1 and 2 decide again after their cached read; with any other mode
  // it stays false and both reads are skipped.
  bool needFullRead = m_mode == kModeFullRead;
  if (m_mode == kModeCachedRead || m_mode == kModeCachedReadFirst) {
    if (const DWORD error = ReadCached(readingText)) {
      return error;
    }
    // A cached read that succeeds with 0 streams leads to the full read; with 5 streams the full
    // read and the account request are both skipped. A cached read that fails has already returned
    // above and does not fall back.
    needFullRead = m_phonebook->GetStreamCount() == 0;
  }
  if (needFullRead) {
    if (const DWORD error = ReadFull(readingText, processingText)) {
      return error;
    }
    const DWORD accounts = FetchAccounts();
    // Any other account error ends the run before ReadParameters, so the index base is not set and
    // the modified marks are not reset.
    if (accounts != 0 && accounts != ERROR_UNKNOWN_PROPERTY) {
      ErrorLog("Failed to get accounts xml, 0x%08X", accounts);
      return accounts;
    }
  }
  if (IsCancelled()) {
    return VOR_E_CANCELLED;
  }
  return ReadParameters();
}

DWORD CLoadPhonebookTask::ReadCached(const std::u16string& readingText) {
  if (IsCancelled()) {
    return VOR_E_CANCELLED;
  }
  const HSOURCE handle = Handle();
  (void)vorSelectClass(handle, kPhonebookCapability, m_classId);
  (void)vorCacheControl(handle, kPhonebookCapability, VOR_CACHE_READ_THROUGH);
  // The label and class name go into the format as text: their '%' must stay characters.
  CReadClass2TaskProgress progress(*this, EscapePercent(readingText) + u" (%d/%d)");
  // The adapter is a local that refers to this task, so it is good for this call only. At position
  // 3 of 20 it shows the reading text followed by " (3/20)".
  const DWORD error = m_phonebook->ReadClass(handle, m_classId, &progress);
  if (error != 0) {
    ErrorLog("Unable to read class 0x%08X, error 0x%08X", m_classId, error);
  }
  return error;
}

// Takes the same steps as ReadCached, but with the normal cache mode, SafeReadClass and a second
// text for the processing phase.
DWORD CLoadPhonebookTask::ReadFull(const std::u16string& readingText, const std::u16string& processingText) {
  if (IsCancelled()) {
    return VOR_E_CANCELLED;
  }
  const HSOURCE handle = Handle();
  (void)vorSelectClass(handle, kPhonebookCapability, m_classId);
  (void)vorCacheControl(handle, kPhonebookCapability, VOR_CACHE_NORMAL);
  const std::u16string reading = EscapePercent(readingText);
  CSafeReadClass2TaskProgress progress(*this, reading + u" (%d/%d)", reading + u" (%d)",
                                       EscapePercent(processingText) + u" (%d/%d)");
  const DWORD error = m_phonebook->SafeReadClass(handle, m_classId, true, &progress);
  if (error != 0) {
    ErrorLog("Unable to read class 0x%08X, error 0x%08X", m_classId, error);
  }
  return error;
}

DWORD CLoadPhonebookTask::FetchAccounts() {
  const CSource* object = m_source->GetSourceObject();
  if (object == nullptr) {
    ErrorLog("Failed to open source, 0x%08X", ERROR_INVALID_HANDLE);
    return ERROR_INVALID_HANDLE;
  }
  // A handle of its own: the accounts are a parameter of the selected class, and the
  // selection of the reading handle stays as the read left it.
  CVorDataSource accounts;
  // Closed again on every return path when the local goes out of scope.
  if (const DWORD error = accounts.Open(object->GetNumber())) {
    ErrorLog("Failed to open source, 0x%08X", error);
    return error;
  }
  // Unlike in the read steps, a failed selection ends the work here, because the parameter calls
  // below depend on the class selected on this handle.
  if (const DWORD error = vorSelectClass(accounts.GetHandle(), kPhonebookCapability, m_classId)) {
    ErrorLog("Selecting class failed, 0x%08X", error);
    return error;
  }
  DWORD size = 0;
  if (const DWORD error = accounts.GetParameterSize(kPhonebookCapability, kSrcParamAccounts, &size)) {
    ErrorLog("Failed to get the size of parameter, 0x%08X", error);
    return error;
  }
  std::vector<BYTE> value;
  try {
    // Caught here rather than in Run so that the log can name the size asked for.
    value.resize(size);
  } catch (const std::bad_alloc&) {
    VOR_LOG_ALLOC_FAILURE(size);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  DWORD got = size;
  if (const DWORD error =
          vorGetParameter(accounts.GetHandle(), kPhonebookCapability, kSrcParamAccounts, value.data(), &got)) {
    ErrorLog("Failed to get the parameter, 0x%08X", error);
    return error;
  }
  // Nothing in the module reads the description yet: only whether it could be had counts.
  return 0;
}

DWORD CLoadPhonebookTask::ReadParameters() {
  CPhonebookParameters temporary;
  // The item base below comes from the parameters, so they are read even when the creator wants
  // none; the temporary then serves and is dropped on return.
  CPhonebookParameters& parameters = m_parameters != nullptr ? *m_parameters : temporary;
  if (const DWORD error = parameters.ReadParameters(Handle(), m_classId, 0)) {
    ErrorLog("Unable to read phonebook parameters of class 0x%08X, error 0x%08X", m_classId, error);
    return error;
  }
  m_phonebook->SetIndexBase(parameters.GetItemBase());
  // Comes last, after the index base is set, so that loading itself leaves no stream marked as
  // modified.
  m_phonebook->SetStreamsModified(false, kAllStreams);
  return 0;
}

void CLoadPhonebookTask::OnCancel() {
  // Uses the atomic handle instead of Handle(), which would read m_source from another thread.
  if (const HSOURCE handle = m_cancelHandle.load(); handle != 0) {
    (void)vorTerminateSourceOp(handle);
  }
}

}  // namespace newapi
