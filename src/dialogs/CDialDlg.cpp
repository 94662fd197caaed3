/*
 * Drives a dialog that dials, answers, rejects and hangs up calls, with the device commands on
 * worker threads and the display on the GUI thread. A button or a device notification starts a
 * job, the job posts its result to WindowProc, and RefreshDisplay redraws from m_call, which only
 * the GUI thread touches. m_lock guards the dialling handle and the selected source id;
 * m_pendingMutex guards the record that a check hands to the GUI thread. Threads must have ended
 * before the dialog object and its handle go.
 */
#include "src/dialogs/CDialDlg.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <new>
#include <string>

#include "platform/ui/MessageBox.h"
#include "platform/win/Handles.h"
#include "platform/win/LastError.h"
#include "platform/win/Threads.h"
#include "platform/win/Sync.h"
#include "src/core/Log.h"
#include "src/core/MessageFormat.h"
#include "src/core/ModuleResources.h"
#include "src/core/ShowErrorBox.h"
#include "src/device/ComVorStream.h"
#include "src/device/SourceTests.h"
#include "src/streams/CUSSDStream.h"
#include "suite/resources/Resources.h"
#include "suite/support/DialNumber.h"
#include "suite/support/Support.h"

namespace {

// What a number as written is made of: dial characters and the separators people put in.
constexpr std::u16string_view kNumberCharacters = u"0123456789+#*pPwW -./()\u00A0\u202F";

// LoadText looks these ids up in the module's resource handle, so they have to match the string
// table there.
constexpr UINT IDS_ERROR_CAPTION = 157;
constexpr UINT IDS_CLOSE = 161;
constexpr UINT IDS_HANG_UP = 169;
constexpr UINT IDS_DIAL_IDLE = 170;
constexpr UINT IDS_REJECT = 172;
constexpr UINT IDS_ANSWER = 173;
constexpr UINT IDS_MONITOR_TITLE = 237;
constexpr UINT IDS_DIAL_NUMBER = 241;
constexpr UINT IDS_SEND_USSD = 242;
constexpr UINT IDS_DIAL_FAILED = 514;
constexpr UINT IDS_HANG_UP_FAILED = 515;
constexpr UINT IDS_PHONEBOOK_FAILED = 516;
constexpr UINT IDS_STATUS_DIALING = 700;
constexpr UINT IDS_STATUS_LAST_CALL = 701;
constexpr UINT IDS_STATUS_RUNNING = 702;
constexpr UINT IDS_STATUS_READY = 703;
constexpr UINT IDS_STATUS_CONNECTING = 704;
constexpr UINT IDS_STATUS_INCOMING = 705;

constexpr UINT kDialSound = 7;
constexpr UINT kErrorBoxType = 0x80000010;
constexpr DWORD kErrorTextLength = 260;

std::u16string LoadText(UINT id) { return vorLoadString(GetModuleResourceHandle(), id); }

// The status strings take counts ("%u", "%02u"). They come from the host's resource module, so
// they are filled without a variable argument list: a string with other conversions than the
// caller passes can never read past the arguments. "%%" gives "%"; every other sequence stays.
std::u16string FormatCounts(std::u16string_view format, std::initializer_list<DWORD> counts) {
  // "%02u" with 5 gives "05" and "%2u" gives " 5". A missing count is taken as 0, and surplus
  // counts are ignored.
  std::u16string text;
  const DWORD* next = counts.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    // A lone "%" at the end of the format has nothing after it to examine and is copied.
    if (format[i] != u'%' || i + 1 >= format.size()) {
      text += format[i];
      continue;
    }
    if (format[i + 1] == u'%') {
      text += u'%';
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    const bool zeroPad = format[j] == u'0';
    std::size_t width = 0;
    while (j < format.size() && format[j] >= u'0' && format[j] <= u'9') {
      width = width * 10 + static_cast<std::size_t>(format[j] - u'0');
      ++j;
    }
    // Only the "%" is copied here. The loop goes on with the next character, so "%s" comes out
    // unchanged and uses up no count.
    if (j >= format.size() || format[j] != u'u' || width > 16) {
      text += format[i];
      continue;
    }
    const DWORD value = next != counts.end() ? *next++ : 0;
    std::string digits = std::to_string(value);
    if (digits.size() < width) {
      digits.insert(0, width - digits.size(), zeroPad ? '0' : ' ');
    }
    for (const char c : digits) {
      text += static_cast<char16_t>(c);
    }
    // This leaves i on the "u", and the loop's own increment then steps past it.
    i = j;
  }
  return text;
}

std::u16string FormatDuration(UINT stringId, DWORD seconds) {
  // 3725 seconds become the counts 1, 2 and 5, so "%u:%02u:%02u" would show "1:02:05".
  return FormatCounts(LoadText(stringId), {seconds / 3600, seconds / 60 % 60, seconds % 60});
}

std::u16string DeviceErrorText(DWORD code) {
  // The buffer starts as zeros because the result of the lookup is not examined: a lookup that
  // writes nothing then gives an empty text.
  WCHAR buffer[kErrorTextLength] = {};
  (void)vorGetItemTextW(0, code, buffer, kErrorTextLength);
  buffer[kErrorTextLength - 1] = 0;
  return buffer;
}

// The number is an EJob cast to int, so these cases depend on the numeric values of that enum.
const char* ThreadName(int kind) {
  switch (kind) {
    case 0:
      return "CDialDlg::DialThread";
    case 1:
      return "CDialDlg::HungupThread()";
    default:
      return "CDialDlg::CheckThread";
  }
}

}  // namespace

// What one process thread is to do, fixed when it starts.
struct CDialDlg::SJob {
  CDialDlg* dialog;
  EJob kind;
  // The window is copied into the job so that JobThread can post its result without going through
  // the dialog object.
  HWND window;
  UINT doneMessage;
  std::u16string number;
  bool ussd;
  // The call state as the GUI thread saw it when the job started. Command and HangUp decide by
  // this copy because m_call may change meanwhile and is not locked.
  DWORD callState;
};

CDialDlg::CDialDlg(SHELLDIALINFOW& info, HWND parent, PhonebookBrowser browser)
    : CBaseDlg(kTemplateId, parent, "dial"), m_info(info), m_browser(browser) {}

CDialDlg::~CDialDlg() {
  // Normally done in WM_DESTROY; a window that never came up still must not leave a thread
  // working for a freed object.
  basStopThread(m_resolveThread, nullptr);
  m_resolveThread = 0;
  basStopThread(m_processThread, nullptr);
  m_processThread = 0;
  // Jobs use m_source and m_lock, so the threads have to be finished before the dialling handle is
  // closed on the way out.
  ReapRetiredThreads(true);
  (void)CloseSourceForDialing();
}

std::u16string CDialDlg::ExtractDialNumber(std::u16string_view text) { return vor::text::CleanDialNumber(text); }

DWORD CDialDlg::CurrentTime() const { return static_cast<DWORD>(std::time(nullptr)); }

std::u16string CDialDlg::NumberText() const { return GetWindowTextString(m_numberCombo.GetSafeHwnd()); }

void CDialDlg::SetNumberText(const std::u16string& text) { SetWindowTextW(m_numberCombo.GetSafeHwnd(), text.c_str()); }

void CDialDlg::SetItemString(int controlId, UINT stringId) {
  SetDlgItemTextW(m_window, controlId, LoadText(stringId).c_str());
}

// ---- Start-up --------------------------------------------------------------------------------

BOOL CDialDlg::OnInitDialog() {
  CBaseDlg::OnInitDialog();
  // Set before any thread or notification starts, since they read this handle to post their
  // messages.
  m_window = GetSafeHwnd();

  m_numberCombo.Attach(GetDlgItem(kNumberComboId));
  const std::u16string name(m_info.szName, std::char_traits<char16_t>::length(m_info.szName));
  const std::u16string number(m_info.szNumber, std::char_traits<char16_t>::length(m_info.szNumber));
  // The name "Jana" with number "+421900" shows as "Jana (+421900)". OnOK takes the number back
  // out of such a text before dialling.
  SetNumberText(name.empty() ? number : name + u" (" + number + u")");
  SetFocus(m_numberCombo.GetSafeHwnd());
  (void)FillCombo(kNumberComboId, SK_DIAL_HISTORY);

  // Has to run before the posts below, because dialling and checking both need the selected source
  // id that it stores.
  FillSourceList();

  if (IsMonitor()) {
    // The source is opened by the check thread that WM_CALL_CHANGED starts, so the GUI thread
    // does no device work here.
    EnableWindow(m_numberCombo.GetSafeHwnd(), FALSE);
    EnableWindow(m_sourceList.GetSafeHwnd(), FALSE);
    basPlaySound(kDialSound);
    m_resolveThread = CreateThread(nullptr, 0, &CDialDlg::ResolveThread, this, 0, nullptr);
    if (m_resolveThread == 0) {
      // The failure is posted as if the resolver had ended with this error, so WM_RESOLVE_DONE has
      // one path for both cases.
      const DWORD error = GetLastError();
      ErrorLog("Unable to launch resolving thread, error 0x%08X", error);
      PostMessageW(m_window, WM_RESOLVE_DONE, error, 0);
    }
    SetWindowTextW(m_window, LoadText(IDS_MONITOR_TITLE).c_str());
    PostMessageW(m_window, WM_CALL_CHANGED, 0, 0);
  } else if ((m_info.dwFlags & SHELLDIAL_DIALNOW) != 0) {
    // The click is posted rather than handled here, so dialling begins only after this set-up has
    // finished. In monitor mode the flag has no effect.
    PostMessageW(m_window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), static_cast<LPARAM>(GetDlgItem(IDOK)));
  }

  m_savedText = NumberText();
  EnableItem(IDOK, m_sourceList.GetCurSel() >= 0);
  // FALSE tells the system that the focus was already set here, so it does not move it to the
  // default control.
  return FALSE;
}

void CDialDlg::FillSourceList() {
  RECT rect{};
  // The template's own list is measured, destroyed and replaced in the same place by one that can
  // show images.
  GetItemRect(kSourceListId, rect);
  ::DestroyWindow(GetDlgItem(kSourceListId));
  // The height of a drop-down combo includes its opened list, hence the extra 100.
  const ControlTemplate imageCombo{static_cast<UINT>(kSourceListId), ControlKind::DropDownList, u"",
                                   rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top + 100, 0};
  m_sourceList.Attach(CreateControl(imageCombo));

  if (!m_images.Create(16, 16)) {
    ErrorLog("Cannot create image list for chess data sources");
  } else {
    m_sourceList.SetImageList(&m_images);
  }

  std::vector<DWORD> ids;
  // A failed listing is only logged. Without any ids the loop is skipped, the list stays empty and
  // the dial button ends up disabled.
  if (const DWORD code = CVorDataSource::EnumSources(ids, 0xFFFFFFFF); code != 0) {
    ErrorLog("Cannot obtain number of available sources, error 0x%08X", code);
  }
  int preselected = -1;
  for (const DWORD id : ids) {
    CVorDataSource source;
    if (source.Open(id) != 0 || !IsCallableSource(source)) {
      continue;
    }
    const HICON icon = source.GetIcon();
    // Image -1 stands for a source without an icon; it is listed with its label alone.
    const int image = icon != 0 ? m_images.Add(icon) : -1;
    std::u16string label;
    (void)source.GetLabel(label);
    const int index = m_sourceList.InsertItem(-1, label.c_str(), image, image, id);
    if (index < 0) {
      ErrorLog("Unable to insert item into list control");
      continue;
    }
    if (id == m_info.dwSourceId && preselected < 0) {
      preselected = index;
    }
  }
  // Without a match for the requested source the first entry is selected.
  m_sourceList.SetCurSel(preselected >= 0 ? preselected : 0);
  const int selected = m_sourceList.GetCurSel();
  std::lock_guard lock(m_lock);
  // Id 0 records that nothing is selected, and OpenSourceForDialing refuses to open on it.
  m_selectedSourceId = selected >= 0 ? static_cast<DWORD>(m_sourceList.GetItemData(selected)) : 0;
}

// ---- The data source used for dialling ---------------------------------------------------------

DWORD CDialDlg::OpenSourceForDialing() {
  // Command, HangUp and Check already hold m_lock when they call this, so it has to be a lock that
  // the same thread can take again.
  std::lock_guard lock(m_lock);
  // An open handle is reused. A newly selected source takes effect only once CloseSourceForDialing
  // has run.
  if (m_source != 0) {
    return 0;
  }
  if (m_selectedSourceId == 0) {
    return VOR_E_NO_SUCH_STREAM;  // 1168: nothing selected
  }
  // The handle stays local until the class and the notification are dealt with, so a step that
  // returns an error closes it here and m_source remains 0.
  HSOURCE source = 0;
  if (const DWORD code = vorOpenSource(&source, m_selectedSourceId); code != 0) {
    return code;
  }
  // Check reads the call stream without selecting a class, so it depends on this selection. The
  // call commands select the class again themselves.
  if (const DWORD code = vorSelectClass(source, CAPABILITY_CALLS, SRCCLASS_CALLLIST); code != 0) {
    ErrorLog("Cannot select class into capability, error 0x%08X", code);
    (void)vorCloseSource(source);
    return code;
  }
  const DWORD registration = vorRegisterSourceNotification(source, 0, CAPABILITY_CALLS, SRCCLASS_CALLLIST,
                                                           &CDialDlg::NotifyCallback, this, u"DD::CSH");
  if (registration == 0) {
    const DWORD error = GetLastError();
    ErrorLog("Cannot register data source notification");
    // With no error code to report, the source is kept without notifications. m_registration then
    // stays 0, and closing skips the withdrawal.
    if (error != 0) {
      (void)vorCloseSource(source);
      return error;
    }
  }
  m_source = source;
  m_registration = registration;
  return 0;
}

DWORD CDialDlg::CloseSourceForDialing() {
  // The withdrawal below waits for running callbacks while this lock is held. NotifyCallback must
  // therefore never take m_lock, or the two would wait for each other.
  std::lock_guard lock(m_lock);
  if (m_source == 0) {
    return 0;
  }
  TraceLog("Closing handle to data source used for dialing");
  if (m_registration != 0) {
    // Returns only once no callback for this registration is running any more.
    (void)vorUnregisterSourceNotification(m_source, m_registration);
    m_registration = 0;
  }
  const DWORD code = vorCloseSource(m_source);
  // Cleared even when the close fails, so the handle is not used again and the next job opens a
  // new one.
  m_source = 0;
  if (code != 0) {
    ErrorLog("Cannot close data source handle, error 0x%08X", code);
  }
  return code;
}

DWORD CDialDlg::NotifyCallback(HSOURCE, DWORD, DWORD, void* context, DWORD event) {
  // The caller is the device library, so no exception may leave this function.
  try {
    TraceLog("CDialDlg::NotifyCallback() - notification in dial dialog");
    // Only the window handle is read: it is fixed before the first registration and the
    // registration is withdrawn (waiting for running callbacks) before the object goes.
    const HWND window = static_cast<CDialDlg*>(context)->m_window;
    switch (event) {
      case VOR_EVENT_DATA_CHANGED:
        // The callback only posts. Reading the call here would need m_lock, so that is left to the
        // check job.
        return PostMessageW(window, WM_CALL_CHANGED, 0, 0) ? 0 : ERROR_VOR_GENERIC;
      case VOR_EVENT_SOURCE_REMOVED:
      case VOR_EVENT_SOURCE_CLOSING:
        // The shown state is the GUI thread's: the callback asks for Idle instead of setting it.
        PostMessageW(window, WM_CALL_STATE, 0, CALL_STATE_FORCE_IDLE);
        return 0;
      default:
        return 0;
    }
  } catch (...) {
    LogInternalError(kModuleName, "CDialDlg::NotifyCallback");
    return 0xFFFFFFFFu;
  }
}

DWORD CDialDlg::ResolveThread(void* parameter) {
  auto* dialog = static_cast<CDialDlg*>(parameter);
  DWORD result = 0xFFFFFFFFu;
  try {
    // Its own handles for every source: neither the dialling handle nor the dialog lock.
    result = dialog->m_map.ResolveAll(3, 1);
    if (result != 0) {
      ErrorLog("Phone numbers resolving failed with 0x%08X error", result);
    }
  } catch (const std::bad_alloc&) {
    ErrorLog("CDialDlg::ResolveThread() ran out of memory");
    result = ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    LogInternalError(kModuleName, "CDialDlg::ResolveThread");
    result = 0xFFFFFFFFu;
  }
  // The dialog waits for this thread before the map goes.
  PostMessageW(dialog->m_window, WM_RESOLVE_DONE, result, 0);
  return result;
}

std::u16string CDialDlg::WithResolvedName(const std::u16string& number) const {
  // A text that already carries a name ("Jana (+421 900)") is shown as it is.
  const bool onlyNumber = std::all_of(number.begin(), number.end(), [](char16_t unit) {
    return kNumberCharacters.find(unit) != std::u16string_view::npos;
  });
  std::u16string name;
  // m_resolved has to be tested first: until it is set, the resolver thread may still be filling
  // m_map, which has no lock here.
  if (m_resolved && onlyNumber && m_map.Lookup(number.c_str(), name, 0, false)) {
    return name + u" (" + number + u")";
  }
  return number;
}

// ---- Worker side -----------------------------------------------------------------------------

DWORD CDialDlg::JobThread(void* parameter) {
  // Takes over the job that StartJob released, so it is freed on every way out, exceptions
  // included.
  std::unique_ptr<SJob> job(static_cast<SJob*>(parameter));
  DWORD result = 0xFFFFFFFFu;
  try {
    switch (job->kind) {
      case EJob::Dial:
        result = job->dialog->Command(*job);
        break;
      case EJob::HangUp:
        result = job->dialog->HangUp(*job);
        break;
      case EJob::Check:
        result = job->dialog->Check();
        break;
    }
  } catch (const std::bad_alloc&) {
    result = ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    LogInternalError(kModuleName, ThreadName(static_cast<int>(job->kind)));
    result = 0xFFFFFFFFu;
  }
  // The flag tells WM_DIAL_DONE that a USSD request has ended, which closes the dialog on success.
  // An ordinary call leaves it open.
  const LPARAM flags = job->kind == EJob::Dial && job->ussd ? DIAL_DONE_USSD : 0;
  // A window that has gone drops the message; the dialog waits for this thread before it goes.
  PostMessageW(job->window, job->doneMessage, result, flags);
  return result;
}

DWORD CDialDlg::SendCallCommand(DWORD command, std::u16string_view number) {
  // Callers hold m_lock and have opened m_source. An answer or a dial passes the number, and
  // ending a call passes an empty one.
  CCallStream stream(0);
  if (const DWORD code = stream.SetCommand(command, number); code != 0) {
    ErrorLog("Unable to set command into the stream, error 0x%08X", code);
    return code;
  }
  return comSelectWriteVorStream(m_source, CAPABILITY_CALLS, SRCCLASS_CALLLIST, stream);
}

DWORD CDialDlg::Command(const SJob& job) {
  // Held for the whole exchange, so that the handle cannot be closed and no other job can change
  // the selected class between the steps.
  std::lock_guard lock(m_lock);
  const DWORD opened = OpenSourceForDialing();
  if (opened != 0 || m_source == 0) {
    ErrorLog("Cannot obtain data source handle, error 0x%08X", opened);
    return opened != 0 ? opened : ERROR_VOR_GENERIC;
  }
  if (job.ussd) {
    BYTE unused = 0;
    (void)vorGetFrameworkParam(FP_PARAM6, &unused, sizeof unused);
    DWORD supported = 0;
    // Two conditions are needed: the test itself must succeed, and it must report a non-zero
    // value.
    if (vorTestCapability(m_source, CAPABILITY_USSD, &supported) != 0 || supported == 0) {
      ErrorLog("USSD capability not available");
      return VOR_E_CACHE_STEP_END;  // 11009
    }
    // Selected by hand because comWriteVorStream writes to whatever class is current for the
    // capability.
    if (const DWORD code = vorSelectClass(m_source, CAPABILITY_USSD, SRCCLASS_USSD); code != 0) {
      ErrorLog("Unable to select USSD inbox, error 0x%08X", code);
      return code;
    }
    CUSSDStream request(0);
    request.SetText(job.number);
    if (const DWORD code = comWriteVorStream(m_source, CAPABILITY_USSD, request); code != 0) {
      ErrorLog("Unable to write USSD request, error 0x%08X", code);
      return code;
    }
    return 0;
  }
  // The same button dials and answers. A job started while a call was coming in sends the answer
  // command; any other state sends dial.
  const DWORD command = job.callState == CallStateIncoming ? CallCommandAnswer : CallCommandDial;
  const DWORD code = SendCallCommand(command, job.number);
  if (code != 0) {
    ErrorLog("CDialDlg::Command() failed with 0x%08X error", code);
  }
  return code;
}

DWORD CDialDlg::HangUp(const SJob& job) {
  std::lock_guard lock(m_lock);
  DWORD command = 0;
  // The command is chosen before the source is opened, so a state with nothing to end returns
  // without touching the device.
  switch (job.callState) {
    case CallStateDialing:
    case CallStateConnecting:
    case CallStateActive:
      command = CallCommandHangUp;
      break;
    case CallStateIncoming:
      command = CallCommandReject;
      break;
    default:
      ErrorLog("Unhandled stream state: 0x%08X", job.callState);
      return ERROR_VOR_GENERIC;
  }
  // The source was closed when the display went idle; a hang-up after that reopens it.
  if (const DWORD code = OpenSourceForDialing(); code != 0) {
    ErrorLog("Cannot obtain data source handle, error 0x%08X", code);
    return code;
  }
  return SendCallCommand(command, u"");
}

DWORD CDialDlg::Check() {
  std::lock_guard lock(m_lock);
  if (const DWORD code = OpenSourceForDialing(); code != 0) {
    ErrorLog("Unable to create source handle, error 0x%08X", code);
    return code;
  }
  // The read goes into a local record. A failure returns before the slot is written, and the GUI
  // thread then redraws from the call it already has.
  CCallStream record(0);
  if (const DWORD code = comReadVorStream(m_source, CAPABILITY_CALLS, record); code != 0) {
    ErrorLog("Unable to read call stream, error 0x%08X", code);
    return code;
  }
  // Stored while the dialog lock is still held: reads are serialised by it, so the slot always
  // holds the newest read even when an older check thread posts after a newer one.
  std::lock_guard pending(m_pendingMutex);
  m_pendingCall = record;
  return 0;
}

// ---- GUI side: threads -------------------------------------------------------------------------

DWORD CDialDlg::StartJob(EJob kind, UINT doneMessage, std::u16string number, bool ussd) {
  // Finished threads are collected whenever a new job starts, which keeps the list of handles from
  // growing with each notification.
  ReapRetiredThreads(false);
  // The caller must have retired or stopped the previous thread, because m_processThread is
  // overwritten below. This runs on the GUI thread, so reading m_call needs no lock.
  auto job = std::make_unique<SJob>(
      SJob{this, kind, m_window, doneMessage, std::move(number), ussd, m_call.GetCallState()});
  HANDLE thread = CreateThread(nullptr, 0, &CDialDlg::JobThread, job.get(), 0, nullptr);
  if (thread == 0) {
    const DWORD error = GetLastError();
    // Returning 0 means the thread is running, so a failure without an error code gets a
    // substitute. The job is still owned here and is freed on return.
    return error != 0 ? error : ERROR_TOO_MANY_TCBS;
  }
  (void)job.release();  // the thread owns it now
  m_processThread = thread;
  return 0;
}

void CDialDlg::RetireProcessThread() {
  // Moving the handle aside does not stop the thread or wait for it. A late done message may
  // therefore retire the thread of a newer job, which simply runs on until it is collected.
  if (m_processThread != 0) {
    m_retiredThreads.push_back(m_processThread);
    m_processThread = 0;
  }
}

void CDialDlg::ReapRetiredThreads(bool wait) {
  for (auto it = m_retiredThreads.begin(); it != m_retiredThreads.end();) {
    // A wait of 0 only asks whether the thread has ended, so the GUI thread is not held up. With
    // wait set, running threads are stopped as well.
    if (wait || WaitForSingleObject(*it, 0) == WAIT_OBJECT_0) {
      basStopThread(*it, nullptr);
      it = m_retiredThreads.erase(it);
    } else {
      ++it;
    }
  }
}

void CDialDlg::StartHangUp() {
  // Unlike the other jobs, a hang-up does not set the previous thread aside but stops it before
  // starting its own.
  basStopThread(m_processThread, u"DialProcessThread");
  m_processThread = 0;
  if (const DWORD code = StartJob(EJob::HangUp, WM_HANGUP_DONE, {}, false); code != 0) {
    ErrorLog("Cannot invoke hanging-up thread, error 0x%08X", code);
    // Posting the code lets WM_HANGUP_DONE show the same error box as for a hang-up that the
    // device refused.
    PostMessageW(m_window, WM_HANGUP_DONE, code, 0);
  }
}

// ---- GUI side: buttons and messages ------------------------------------------------------------

void CDialDlg::PrepareNumber() {
  const std::u16string text = NumberText();
  if (text.empty()) {
    return;
  }
  if (const int found = m_numberCombo.FindString(-1, text.c_str()); found >= 0) {
    m_numberCombo.DeleteString(static_cast<UINT>(found));
  }
  m_numberCombo.InsertString(0, text.c_str());
  // Written back after the list was edited, so the field shows the typed text whatever those
  // changes did to it.
  SetNumberText(text);
  (void)StoreCombo(kNumberComboId, SK_DIAL_HISTORY);
}

void CDialDlg::OnOK() {
  const DWORD state = m_call.GetCallState();
  switch (state) {
    case CallStateIdle:
    case CallStateIncoming: {
      RetireProcessThread();
      TraceLog("Command: dial");
      // Saved before the history is updated, because RefreshDisplay puts this text back when the
      // call ends.
      m_savedText = NumberText();
      PrepareNumber();
      // The history keeps the text as typed; the phone gets the number in it.
      std::u16string number = ExtractDialNumber(m_savedText);
      // A number such as "*100#" goes out as a USSD request, and "+421900" as a call. This has to
      // be worked out before the number is moved into the job.
      const bool ussd = !number.empty() && number.back() == u'#';
      if (const DWORD code = StartJob(EJob::Dial, WM_DIAL_DONE, std::move(number), ussd); code != 0) {
        ErrorLog("Cannot invoke dialing thread, error 0x%08X", code);
        PostMessageW(m_window, WM_DIAL_DONE, code, ussd ? DIAL_DONE_USSD : 0);
      }
      // Prevents a second request while one is under way. WM_DIAL_DONE enables the button again on
      // failure and closes the dialog on success.
      if (ussd) {
        EnableItem(IDOK, FALSE);
      }
      return;
    }
    case CallStateDialing:
    case CallStateConnecting:
    case CallStateActive:
      TraceLog("Command: hangup");
      StartHangUp();
      return;
    default:
      ErrorLog("Unhandled stream state: 0x%08X", state);
      return;
  }
}

void CDialDlg::OnCancel() {
  // During an incoming call this button reads as reject, so it ends the call and keeps the dialog
  // open.
  if (m_call.GetCallState() == CallStateIncoming) {
    StartHangUp();
    return;
  }
  // The call on the phone, if any, goes on without the dialog.
  EndDialog(IDCANCEL);
}

void CDialDlg::UpdateMainButtonForNumber() {
  // Kept in step with each edit, because redraws write m_savedText into the field and would
  // otherwise undo the typing.
  m_savedText = NumberText();
  const bool ussd = !m_savedText.empty() && m_savedText.back() == u'#';
  SetItemString(IDOK, ussd ? IDS_SEND_USSD : IDS_DIAL_NUMBER);
}

bool CDialDlg::OnCommand(WORD id, WORD notifyCode, HWND control) {
  if (id == kNumberComboId && notifyCode == CBN_SELCHANGE) {
    // The edit field takes the chosen text only after this notification.
    PostMessageW(m_window, WM_NUMBER_CHANGED, 0, 0);
    return true;
  }
  if (id == kNumberComboId && notifyCode == CBN_EDITCHANGE) {
    UpdateMainButtonForNumber();
    return true;
  }
  if (id == kSourceListId && notifyCode == CBN_SELCHANGE) {
    const int selected = m_sourceList.GetCurSel();
    {
      // Worker threads read the id under this lock when they open the source. The block ends
      // before the button is updated, so the lock is held only for the store.
      std::lock_guard lock(m_lock);
      m_selectedSourceId = selected >= 0 ? static_cast<DWORD>(m_sourceList.GetItemData(selected)) : 0;
    }
    EnableItem(IDOK, selected >= 0);
    return true;
  }
  if (id == kPhonebookButtonId && notifyCode == BN_CLICKED) {
    OnPhonebook();
    return true;
  }
  return CBaseDlg::OnCommand(id, notifyCode, control);
}

void CDialDlg::OnPhonebook() {
  WCHAR buffer[SHELLDIAL_TEXT_LENGTH] = {};
  const std::u16string text = NumberText();
  // Room for the text and the empty text that ends the list.
  const std::size_t length = std::min<std::size_t>(text.size(), SHELLDIAL_TEXT_LENGTH - 2);
  // The copy adds no terminator. The zeroed buffer supplies it, and the two units kept free leave
  // room for both zeros.
  text.copy(buffer, length);
  SHELLPHONEBOOKBROWSEINFO browse{};
  browse.cbSize = sizeof browse;
  browse.dwFlags = 1;
  browse.hFolder = m_info.hFolder;
  browse.hwndOwner = m_info.hwndOwner;
  browse.pBuffer = buffer;
  browse.cchBuffer = SHELLDIAL_TEXT_LENGTH;
  browse.dwSourceId = m_info.dwSourceId;
  // Without a browser the call counts as failed and is reported through the same error box below.
  const DWORD result = m_browser != nullptr ? m_browser(&browse) : ERROR_CALL_NOT_IMPLEMENTED;
  if (result == 0) {
    buffer[SHELLDIAL_TEXT_LENGTH - 1] = 0;
    SetNumberText(buffer);
    return;
  }
  // Backing out of the phonebook is no error: the number stays and nothing is shown.
  if (result == VOR_E_CANCELLED) {
    return;
  }
  const std::u16string message = FormatTextMessage(LoadText(IDS_PHONEBOOK_FAILED), {DeviceErrorText(result)});
  vorMessageBoxW(m_window, message.c_str(), LoadText(IDS_ERROR_CAPTION).c_str(), kErrorBoxType, nullptr);
}

void CDialDlg::OnTimer(UINT_PTR timerId) {
  if (timerId != kCallTimerId) {
    ErrorLog("Unknown timer received: 0x%08X", static_cast<DWORD>(timerId));
    return;
  }
  // Once the end time is known the length no longer grows. The timer itself is stopped when
  // RefreshDisplay sees the idle state.
  if (m_call.GetEndTime() != CCallStream::kTimeNotSet) {
    return;
  }
  const DWORD now = CurrentTime();
  const DWORD start = m_call.GetStartTime();
  // A start not yet reported (or ahead of this clock) counts as a call just begun.
  const DWORD running = start != CCallStream::kTimeNotSet && now >= start ? now - start : 0;
  TraceLog("Phone call is in progress %u seconds", running);
  SetDlgItemTextW(m_window, kStatusTextId, FormatDuration(IDS_STATUS_RUNNING, running).c_str());
  // RefreshDisplay leaves the buttons alone for an active call, so each tick sets them here.
  ShowItem(IDCANCEL, FALSE);
  SetItemString(IDOK, IDS_HANG_UP);
}

void CDialDlg::RefreshDisplay() {
  const DWORD state = m_call.GetCallState();
  if (state == CallStateDialing || state == CallStateConnecting || state == CallStateActive ||
      state == CallStateIncoming) {
    // The call belongs to the phone it runs on: hanging up must reach that phone.
    EnableWindow(m_sourceList.GetSafeHwnd(), FALSE);
  }
  switch (state) {
    case CallStateIdle: {
      TraceLog("Status: CallStateIdle");
      TraceLog("Stream is idle, no action is performed");
      const DWORD start = m_call.GetStartTime();
      const DWORD end = m_call.GetEndTime();
      // Without both times there is no finished call to measure, so the plain ready text is shown.
      if (start == CCallStream::kTimeNotSet || end == CCallStream::kTimeNotSet) {
        SetItemString(kStatusTextId, IDS_STATUS_READY);
      } else {
        SetDlgItemTextW(m_window, kStatusTextId,
                        FormatDuration(IDS_STATUS_LAST_CALL, end >= start ? end - start : 0).c_str());
      }
      if (m_timer != 0) {
        KillTimer(m_window, m_timer);
        m_timer = 0;
      }
      ShowItem(IDCANCEL, TRUE);
      SetItemString(IDOK, IDS_DIAL_IDLE);
      SetItemString(IDCANCEL, IDS_CLOSE);
      EnableItem(IDOK, m_sourceList.GetCurSel() >= 0);
      EnableWindow(m_numberCombo.GetSafeHwnd(), TRUE);
      // Undoes the lock put on the list during a call. In monitor mode the list stays disabled
      // from start to end.
      EnableWindow(m_sourceList.GetSafeHwnd(), IsMonitor() ? FALSE : TRUE);
      SetNumberText(m_savedText);
      // A monitor keeps the source open because its notifications announce the next call.
      // Otherwise the handle is released and the next job opens it again.
      if (!IsMonitor()) {
        (void)CloseSourceForDialing();
      }
      return;
    }
    case CallStateDialing:
      TraceLog("Status: CallStateDialing");
      TraceLog("Phone number dialing is in progress");
      SetItemString(kStatusTextId, IDS_STATUS_DIALING);
      ShowItem(IDCANCEL, FALSE);
      SetItemString(IDOK, IDS_HANG_UP);
      return;
    case CallStateConnecting:
      TraceLog("Status: CallStateConnecting");
      SetItemString(kStatusTextId, IDS_STATUS_CONNECTING);
      ShowItem(IDCANCEL, FALSE);
      SetItemString(IDOK, IDS_HANG_UP);
      return;
    case CallStateActive:
      TraceLog("Status: CallStateActive");
      // The running time and the buttons first appear with the first tick, a second later. Setting
      // the timer again under the same id replaces it, so repeated active reports do not add
      // timers.
      m_timer = SetTimer(m_window, kCallTimerId, 1000, nullptr);
      return;
    case CallStateIncoming:
      TraceLog("Phone number dialing is in progress");
      SetItemString(kStatusTextId, IDS_STATUS_INCOMING);
      ShowItem(IDCANCEL, TRUE);
      SetItemString(IDOK, IDS_ANSWER);
      SetItemString(IDCANCEL, IDS_REJECT);
      // The button may have been disabled by a USSD request or an empty selection, and answering
      // has to be possible regardless.
      EnableItem(IDOK, TRUE);
      return;
    default:
      // These two values differ from the others only in the log text; no case here changes the
      // display.
      if (state == 4 || state == 5) {
        TraceLog("Unhandled call state: 0x%08X", state);
      } else {
        TraceLog("Unknown call state: 0x%08X", state);
      }
      return;
  }
}

LRESULT CDialDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The job messages carry the thread's return code in wParam. Messages that carry something else
  // there do not use this value.
  const DWORD result = static_cast<DWORD>(wParam);
  switch (message) {
    case WM_DIAL_DONE:
      RetireProcessThread();
      // A call that was dialled successfully needs nothing more here: the display follows through
      // the notifications and the checks they start.
      if (result != 0) {
        // Let the user try again after a failed request (the button was disabled for USSD).
        EnableItem(IDOK, m_sourceList.GetCurSel() >= 0);
        ShowErrorBox(m_window, IDS_DIAL_FAILED, result, true);
      } else if (lParam == DIAL_DONE_USSD) {
        EndDialog(IDOK);
      }
      return 0;
    case WM_HANGUP_DONE:
      RetireProcessThread();
      if (result != 0) {
        const std::u16string text = FormatTextMessage(LoadText(IDS_HANG_UP_FAILED), {DeviceErrorText(result)});
        vorMessageBoxW(m_window, text.c_str(), LoadText(IDS_ERROR_CAPTION).c_str(), kErrorBoxType, nullptr);
      }
      return 0;
    case WM_CALL_CHANGED:
      RetireProcessThread();
      // Several checks may be under way at once; m_lock makes them read one after another.
      if (const DWORD code = StartJob(EJob::Check, WM_CALL_STATE, {}, false); code != 0) {
        ErrorLog("Cannot launch check thread, error 0x%08X", code);
      }
      return 0;
    case WM_CALL_STATE: {
      // The source has gone or is closing, so there is nothing left to read and only the state is
      // changed.
      if (lParam == CALL_STATE_FORCE_IDLE) {
        m_call.SetCallState(CallStateIdle);
      } else {
        std::optional<CCallStream> read;
        {
          // Only this short lock is taken. A check holds m_lock throughout its device read, and
          // waiting for that would freeze the window.
          std::lock_guard pending(m_pendingMutex);
          read.swap(m_pendingCall);
        }
        // When two checks finish close together, the first message takes the newest record and the
        // second finds the slot empty. m_call then stays as it is and is just redrawn.
        if (read) {
          m_call = *read;
          if (IsMonitor() && !m_call.GetNumber().empty()) {
            // Each read brings the bare number again; the name found for it stays shown.
            m_savedText = WithResolvedName(m_call.GetNumber());
          }
        }
      }
      RefreshDisplay();
      // RefreshDisplay restores the text only when idle; this covers the other states, such as the
      // number of an incoming call.
      SetNumberText(m_savedText);
      return 0;
    }
    case WM_NUMBER_CHANGED:
      UpdateMainButtonForNumber();
      return 0;
    case WM_RESOLVE_DONE: {
      // The resolver is ended before m_resolved is set, so nothing writes to m_map once lookups
      // are allowed.
      basStopThread(m_resolveThread, nullptr);
      m_resolveThread = 0;
      // Set after a failure too, so that whatever names the map holds can still be used.
      m_resolved = true;
      SetNumberText(WithResolvedName(NumberText()));
      // Saved with the name found, or the next redraw would bring back the bare number.
      m_savedText = NumberText();
      TraceLog("Phone numbers resolved with 0x%08X, %u entries", result, static_cast<DWORD>(m_map.Size()));
      return 0;
    }
    default:
      return CBaseDlg::WindowProc(message, wParam, lParam);
  }
}

void CDialDlg::OnDestroy() {
  if (m_timer != 0) {
    KillTimer(m_window, m_timer);
    m_timer = 0;
  }
  // Stopped before the base class finishes with the window, since these threads post to it.
  // Clearing the handles keeps the destructor from stopping the same threads twice.
  basStopThread(m_resolveThread, nullptr);
  m_resolveThread = 0;
  basStopThread(m_processThread, nullptr);
  m_processThread = 0;
  ReapRetiredThreads(true);
  CBaseDlg::OnDestroy();
}
