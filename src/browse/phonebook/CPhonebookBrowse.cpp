/*
 * Runs the browse dialog: it fills one phonebook from the loading tasks, has a background task
 * filter it into the list, and writes the picks into the caller's buffer on OK. Setup posts a load
 * message; the load merges what its tasks read and then starts the refresh, which a changed search
 * restarts. The result field carries the picks in both modes, although single pick hides it. Loads
 * and header sorting stop the refresh first, because it reads the phonebook and the sort key they
 * change. m_loading keeps loads from nesting and refreshes from starting during one.
 */
#include "src/browse/phonebook/CPhonebookBrowse.h"

#include <memory>
#include <optional>
#include <utility>

#include "platform/ui/CComboBox.h"
#include "src/browse/phonebook/BrowseResultText.h"
#include "src/browse/phonebook/CErrorMessageBoxWriter.h"
#include "src/browse/phonebook/COperationLogDispatcher.h"
#include "src/browse/phonebook/CTypeFilter.h"
#include "src/browse/phonebook/PhonebookLoadJobs.h"
#include "src/contacts/CLoadPhonebookTask.h"
#include "src/core/Log.h"
#include "src/core/ModuleResources.h"
#include "src/phonebook/CPhonebookVorData.h"
#include "suite/resources/Resources.h"
#include "suite/support/CSettingsManager.h"
#include "suite/vormina/VorErrors.h"

namespace {

// The combo's chosen text reaches its edit field only after CBN_SELCHANGE.
constexpr UINT WM_PHONEBOOK_BROWSE_SEARCH = WM_USER + 0xDD;

constexpr DWORD kLoadMode = newapi::CLoadPhonebookTask::kModeCachedReadFirst;
constexpr DWORD kListParameterFlagsSet = 0x1 | 0x2 | 0x8;
constexpr DWORD kListParameterFlagsCleared = 0x800;
constexpr int kHistoryCount = 10;

}  // namespace

// ---- CRefreshTask ----------------------------------------------------------------------------

CPhonebookBrowse::CRefreshTask::CRefreshTask(CPhonebookBrowse& dialog, std::u16string searchText, bool restoreCaret)
    : CTask(true, u"CRefreshTask"), m_dialog(dialog), m_searchText(std::move(searchText)), m_restoreCaret(restoreCaret) {}

// "ann" becomes "*ann*" and an empty text "**"; "ann*" stays as typed, so the user's own wildcards
// decide where the name must match.
std::u16string CPhonebookBrowse::CRefreshTask::MakePattern(const std::u16string& text) {
  if (text.find_first_of(u"*?") != std::u16string::npos) {
    return text;
  }
  return u"*" + text + u"*";
}

void CPhonebookBrowse::CRefreshTask::PutCaretAtEnd() {
  // MAKELPARAM packs two 16-bit words, hence the limit. Equal start and end place the caret
  // without selecting text, so the next key typed does not replace the search.
  const auto length = static_cast<WORD>(std::min<std::size_t>(m_searchText.size(), 0xFFFF));
  SendDlgItemMessageW(m_dialog.m_window, kSearchComboId, CB_SETEDITSEL, 0, MAKELPARAM(length, length));
}

DWORD CPhonebookBrowse::CRefreshTask::Run() {
  if (m_restoreCaret) {
    PutCaretAtEnd();
  }
  // The pattern has to be in the filter before SetPhonebook starts the pass that uses it. OnCancel
  // sets the stop flag handed over here, which is how a cancelled search ends early.
  m_dialog.m_list.GetFilter().SetSearchText(MakePattern(m_searchText));
  const DWORD result = m_dialog.m_list.SetPhonebook(&m_dialog.m_Phonebook, &m_dialog.m_rows, &m_stopFilter);
  if (m_restoreCaret) {
    PutCaretAtEnd();
  }
  return result;
}

// ---- CPhonebookBrowse ------------------------------------------------------------------------

CPhonebookBrowse::CPhonebookBrowse(SHELLPHONEBOOKBROWSEINFO& info, HWND parent)
    : CBaseDlg(kTemplateId, parent, "findcontact"), m_info(info) {}

CPhonebookBrowse::~CPhonebookBrowse() {
  // A dialog that never ran its window still may hold a task (LoadPhonebooks called directly).
  (void)StopRefreshTask();
}

void CPhonebookBrowse::DoDataExchange(CDataExchange* exchange) {
  CBaseDlg::DoDataExchange(exchange);
  DDX_Control(exchange, kHelpLinkId, m_helpLink);
}

// The order of the tests is the precedence: numbers win over notes, notes over e-mails. Notes and
// e-mails together give the notes title, and numbers with either of them keep the template's
// title.
UINT CPhonebookBrowse::TitleStringFor(DWORD flags) {
  if ((flags & SHELLPB_NUMBERS) != 0) {
    return 0;
  }
  if ((flags & SHELLPB_NOTES) != 0) {
    return kTitleNotes;
  }
  if ((flags & SHELLPB_EMAILS) != 0) {
    return kTitleEmails;
  }
  return 0;
}

DWORD CPhonebookBrowse::CreateList() {
  // The template's list control only marks the place: its rectangle is read before that window is
  // destroyed, and the phonebook list is created there under the same id, so lookups by kListId
  // find the new control.
  RECT rect{};
  if (!GetItemRect(kListId, rect)) {
    ErrorLog("Unable to create phonebook list control, error 0x%08X", ERROR_INVALID_WINDOW_HANDLE);
    return ERROR_INVALID_WINDOW_HANDLE;
  }
  ::DestroyWindow(GetDlgItem(kListId));
  const DWORD style = kListStyle | (IsSinglePick() ? LVS_SINGLESEL : 0);
  return m_list.Create(&thePhbkData, style, rect, m_window, kListId);
}

BOOL CPhonebookBrowse::OnInitDialog() {
  CBaseDlg::OnInitDialog();
  m_window = GetSafeHwnd();
  if (const DWORD code = CreateList(); code != 0) {
    // Without a list the rest of the setup has nothing to work on, so the dialog ends with -1 and
    // no load is posted.
    EndDialog(-1);
    return TRUE;
  }

  m_parameters.SetFlags((m_parameters.GetFlags() | kListParameterFlagsSet) & ~kListParameterFlagsCleared);
  (void)m_list.AttachParameters(&m_parameters);
  m_list.GetFilter().SetTypeFilter(std::make_unique<CTypeFilter>(m_info.dwFlags));

  RestoreWindowRect();
  if (const UINT title = TitleStringFor(m_info.dwFlags); title != 0) {
    const std::u16string text = vorLoadString(GetModuleResourceHandle(), title);
    if (!text.empty()) {
      SetWindowTextW(m_window, text.c_str());
    }
  }

  // The posted load reads these buttons to choose its sources, so they are set before it can be
  // handled. A source id of 0 leaves no single source to offer, so that button is disabled and all
  // sources are loaded.
  if (m_info.dwSourceId != 0) {
    CheckDlgButton(m_window, kThisSourceRadioId, BST_CHECKED);
    CheckDlgButton(m_window, kAllSourcesRadioId, BST_UNCHECKED);
  } else {
    CheckDlgButton(m_window, kThisSourceRadioId, BST_UNCHECKED);
    CheckDlgButton(m_window, kAllSourcesRadioId, BST_CHECKED);
    EnableItem(kThisSourceRadioId, FALSE);
  }
  (void)FillCombo(kSearchComboId, SK_PHONEBOOK_SEARCH_HISTORY);

  if (IsSinglePick()) {
    // SizeChanged returns at once while this is set, so it does not shift the controls while they
    // are being rearranged here.
    m_layoutInProgress = true;
    RECT list{};
    RECT result{};
    if (GetItemRect(kListId, list) && GetItemRect(kResultEditId, result)) {
      // The list grows down to the bottom of the hidden result field: with bottoms at 200 and 260
      // it becomes 60 higher.
      MoveResizeItem(kListId, 0, 0, 0, result.bottom - list.bottom, TRUE);
    }
    for (const UINT id : {kResultLabelId, kResultGroupId, kAddButtonId, kResultEditId}) {
      ShowItem(id, FALSE);
    }
    m_layoutInProgress = false;
  } else {
    // Only multiple pick starts from the values already in the caller's buffer; single pick leaves
    // the field empty, which OnOK relies on to tell whether a pick was already added.
    const std::u16string start = JoinBufferTexts(m_info.pBuffer, m_info.cchBuffer);
    SetDlgItemTextW(m_window, kResultEditId, start.c_str());
  }
  EnableItem(kAddButtonId, FALSE);

  SetFocus(GetDlgItem(kSearchComboId));
  UpdateOkFromResult();
  // Posted, not called: the load blocks this thread until its tasks end, and the dialog should
  // have finished its setup by then.
  PostMessageW(m_window, WM_PHONEBOOK_BROWSE_LOAD, 0, 0);
  // The focus is placed already.
  return FALSE;
}

void CPhonebookBrowse::RestoreWindowRect() {
  RECT stored{};
  // An empty or inverted rectangle is treated like a missing one, and the window is centred
  // instead.
  if (CSettingsManager::GetInstance().ReadRect(SK_PHONEBOOK_BROWSE_RECT, stored) == 0 && stored.right > stored.left &&
      stored.bottom > stored.top) {
    stored = FitRectToWorkArea(stored);
    MoveWindow(m_window, stored.left, stored.top, stored.right - stored.left, stored.bottom - stored.top, TRUE);
    return;
  }
  CenterWindow();
}

void CPhonebookBrowse::StoreWindowRect() {
  RECT rect{};
  if (!GetWindowRect(m_window, &rect)) {
    return;
  }
  if (const DWORD code = CSettingsManager::GetInstance().WriteRect(SK_PHONEBOOK_BROWSE_RECT, rect); code != 0) {
    WarningLog("Unable to store the phonebook browse window position, error 0x%08X", code);
  }
}

void CPhonebookBrowse::StoreSearchHistory() {
  if (const DWORD code = StoreCombo(kSearchComboId, SK_PHONEBOOK_SEARCH_HISTORY); code != 0) {
    WarningLog("Unable to store the phonebook search history, error 0x%08X", code);
  }
}

// Copies the pointer under the lock but waits outside it, so other users of m_refreshLock are not
// blocked for the length of a filter pass. A refused cancellation is no failure when the task has
// already finished.
bool CPhonebookBrowse::StopRefreshTask() {
  basic::CTaskPtr task;
  {
    std::lock_guard lock(m_refreshLock);
    task = m_refreshTask;
  }
  if (!task) {
    return true;
  }
  if (!task->Cancel(VOR_E_CANCELLED) && !task->IsFinished()) {
    return false;
  }
  (void)task->Wait(INFINITE);
  std::lock_guard lock(m_refreshLock);
  // The member is cleared only if it still holds the task waited for; a newer one stored meanwhile
  // stays.
  if (m_refreshTask == task) {
    m_refreshTask.reset();
  }
  return true;
}

void CPhonebookBrowse::RestartRefreshTask(bool restoreCaret) {
  // A running load fills the phonebook the refresh would read; it restarts the refresh with
  // the search text of its end.
  if (m_loading) {
    return;
  }
  // Two refreshes would write the same rows and list, so no new one starts while the old one
  // cannot be stopped.
  if (!StopRefreshTask()) {
    return;
  }
  // The text is read here and handed over as the task's own copy, so later typing does not change
  // a search that is already running.
  std::u16string text = GetWindowTextString(GetDlgItem(kSearchComboId));
  if (text.size() > static_cast<std::size_t>(kSearchLength)) {
    text.resize(kSearchLength);
  }
  basic::CTaskPtr task = basic::CTaskScheduler::GetInstance().AddTask(
      new CRefreshTask(*this, std::move(text), restoreCaret), false, false, false, 0);
  std::lock_guard lock(m_refreshLock);
  m_refreshTask = std::move(task);
}

DWORD CPhonebookBrowse::WaitForRefresh() {
  basic::CTaskPtr task;
  {
    std::lock_guard lock(m_refreshLock);
    task = m_refreshTask;
  }
  if (!task) {
    return 0;
  }
  (void)task->Wait(INFINITE);
  return task->m_result;
}

DWORD CPhonebookBrowse::LoadPhonebooks(bool thisSourceOnly) {
  if (m_loading) {
    // A load waits for its tasks while it serves the messages sent to this thread (a task's
    // message box, a scripted host): a load started from one of them would free and fill the
    // phonebook this one is filling. It runs once this one has ended.
    m_pendingLoad = thisSourceOnly;
    return 0;
  }
  // The refresh reads m_Phonebook: it must not run while the phonebook is freed under it.
  if (!StopRefreshTask()) {
    ErrorLog("Unable to stop the phonebook refresh, the phonebooks are not reloaded");
    return ERROR_VOR_GENERIC;
  }
  DWORD result = 0;
  // Runs the requested load, then one asked for while it waited. If "all sources" (false) arrives
  // during a load of this source, the exchange yields an optional holding false, which still has a
  // value, so a second round runs; the empty optional after it ends the loop. Of several requests
  // made during one round only the last is kept.
  for (std::optional<bool> next = thisSourceOnly; next.has_value(); next = std::exchange(m_pendingLoad, std::nullopt)) {
    m_loading = true;
    try {
      result = LoadPhonebooksOnce(*next);
    } catch (...) {
      // A flag left set would make later loads merely queue themselves and would keep refreshes
      // from starting.
      m_loading = false;
      throw;
    }
    m_loading = false;
  }
  // A load called without a window has no search field to read, so it ends after the merge.
  if (m_window != 0) {
    RestartRefreshTask(false);
  }
  return result;
}

DWORD CPhonebookBrowse::LoadPhonebooksOnce(bool thisSourceOnly) {
  // The list works with pointers to parts inside m_Phonebook, so it is cleared before that content
  // is freed.
  m_list.Clear();
  if (const DWORD code = m_Phonebook.FreeContent(); code != 0) {
    ErrorLog("m_Phonebook.Free() failed with 0x%08X error", code);
  }

  // A new writer for each load makes "first failure only" count per load. It is declared before
  // the logger, which keeps only a reference to it, and both outlive the tasks because those are
  // waited for below.
  CErrorMessageBoxWriter writer(m_window);
  COperationLogDispatcher logger;
  logger.AddWriter(writer);

  const std::vector<CPhonebookLoadJob> jobs = thisSourceOnly ? ThisSourceJobs(m_info.dwSourceId) : AllSourceJobs();
  // Each task fills a phonebook of its own, so the loads share no data while they run. The task
  // gets a raw pointer, and this entry keeps the phonebook alive until it has been merged.
  struct CLoad {
    std::shared_ptr<CPhonebook> phonebook;
    std::shared_ptr<newapi::CLoadPhonebookTask> task;
  };
  std::vector<CLoad> loads;
  for (const CPhonebookLoadJob& job : jobs) {
    auto phonebook = std::make_shared<CPhonebook>();
    auto task = newapi::CLoadPhonebookTask::Create(job.sourceId, job.classId, phonebook.get(), nullptr, &logger, kLoadMode);
    if (!task) {
      continue;
    }
    loads.push_back({std::move(phonebook), std::move(task)});
  }
  // The tasks are all handed over before the first wait, so a slow source need not delay the start
  // of the others.
  for (CLoad& load : loads) {
    (void)basic::CTaskScheduler::GetInstance().AddTask(load.task, true, true, false, 0);
  }
  DWORD result = 0;
  // Waiting in job order keeps the merge order the same whichever task ends first. A failed load
  // is skipped and the others are still merged. Merge codes of 0, 5 and 0 return 5, since a later
  // success does not clear it.
  for (CLoad& load : loads) {
    (void)load.task->Wait(INFINITE);
    if (load.task->m_result != 0) {
      continue;
    }
    if (const DWORD code = m_Phonebook.MergeFrom(*load.phonebook, true); code != 0) {
      result = code;
    }
  }
  // A merge marks every entry it copies modified, as a phonebook that is to be written needs;
  // this one is only shown and nothing of it has changed, so the list would draw every name
  // in the colour of a changed value.
  m_Phonebook.SetStreamsModified(false, 0xFFFFFFFFu);
  return result;
}

std::u16string CPhonebookBrowse::GetResultText() const { return GetWindowTextString(GetDlgItem(kResultEditId)); }

void CPhonebookBrowse::UpdateOkFromResult() { EnableItem(IDOK, !GetResultText().empty()); }

void CPhonebookBrowse::AddSelectionToResult() {
  std::vector<CRawItemPart*> parts;
  m_list.GetSelectedParts(parts);
  const std::u16string text = AppendPartsToResult(GetResultText(), parts);
  SetDlgItemTextW(m_window, kResultEditId, text.c_str());
  UpdateOkFromResult();
}

void CPhonebookBrowse::OnOK() {
  // Single pick reaches OK in two ways: a double-click has already put the value into the hidden
  // field, while the OK button leaves it empty. The test adds the selection in the second case
  // without doubling it in the first.
  if (IsSinglePick() && GetResultText().empty()) {
    AddSelectionToResult();
  }
  // A buffer that is too small does not keep the dialog open: it still ends with IDOK, and the
  // caller learns of the dropped values from BufferWasTooSmall.
  m_bufferTooSmall = !SplitResultIntoBuffer(GetResultText(), m_info.pBuffer, m_info.cchBuffer);
  // The search that found the picks is worth remembering.
  WCHAR search[kSearchLength + 1] = {};
  (void)GetComboText(kSearchComboId, search, kSearchLength + 1, kHistoryCount);
  StoreSearchHistory();
  EndDialog(IDOK);
}

bool CPhonebookBrowse::OnCommand(WORD id, WORD notifyCode, HWND control) {
  switch (id) {
    case kSearchComboId:
      if (notifyCode == CBN_EDITCHANGE) {
        RestartRefreshTask(true);
        return true;
      }
      if (notifyCode == CBN_SELCHANGE) {
        PostMessageW(m_window, WM_PHONEBOOK_BROWSE_SEARCH, 0, 0);
        return true;
      }
      break;
    case kResultEditId:
      if (notifyCode == EN_CHANGE) {
        UpdateOkFromResult();
        return true;
      }
      break;
    case kHelpLinkId:
      if (notifyCode == BN_CLICKED) {
        (void)OnHelp();
        return true;
      }
      break;
    case kAddButtonId:
      if (notifyCode == BN_CLICKED) {
        AddSelectionToResult();
        return true;
      }
      break;
    case kThisSourceRadioId:
      if (notifyCode == BN_CLICKED) {
        (void)LoadPhonebooks(true);
        return true;
      }
      break;
    case kAllSourcesRadioId:
      if (notifyCode == BN_CLICKED) {
        (void)LoadPhonebooks(false);
        return true;
      }
      break;
    default:
      break;
  }
  return CBaseDlg::OnCommand(id, notifyCode, control);
}

bool CPhonebookBrowse::OnNotify(NMHDR* header, LRESULT* result) {
  if (header == nullptr) {
    return false;
  }
  switch (header->code) {
    case LVN_ITEMCHANGED:
      if (header->idFrom == kListId || header->hwndFrom == m_list.GetSafeHwnd()) {
        // In single pick the selection itself is the answer, so it governs OK. Otherwise it only
        // governs the add button, and OK depends on the result field having text.
        EnableItem(IsSinglePick() ? IDOK : kAddButtonId, m_list.GetSelectedCount() > 0);
        return true;
      }
      break;
    case NM_DBLCLK:
      if (header->idFrom == kListId || header->hwndFrom == m_list.GetSafeHwnd()) {
        AddSelectionToResult();
        if (IsSinglePick()) {
          // Sent as the button's own command, so a double-click ends the dialog by the same route
          // as a click on OK.
          SendMessageW(m_window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
        return true;
      }
      break;
    case HDN_ITEMCLICKW:
      if (header->hwndFrom == m_list.GetSafeHwnd() || header->idFrom == kListId) {
        // The sort key is read by the filter pass: no refresh may run while it changes.
        if (StopRefreshTask()) {
          *result = m_list.OnHeaderClick(*reinterpret_cast<const NMHEADERW*>(header));
        }
        return true;
      }
      break;
    default:
      break;
  }
  return CBaseDlg::OnNotify(header, result);
}

void CPhonebookBrowse::OnDestroy() {
  (void)StopRefreshTask();
  // The position and the search combo are read from live windows, so both are stored before the
  // base class handles the destruction.
  StoreWindowRect();
  StoreSearchHistory();
  CBaseDlg::OnDestroy();
}

// The four numbers are the shift right, the shift down, the added width and the added height. For
// dx = 20 and dy = 30 the list grows by both, the result controls move down 30, and OK and Cancel
// move by both to stay in the lower right corner.
void CPhonebookBrowse::SizeChanged(int dx, int dy) {
  if (m_layoutInProgress) {
    return;
  }
  MoveResizeItem(kListId, 0, 0, dx, dy, TRUE);
  MoveResizeItem(kSearchComboId, 0, 0, dx, 0, TRUE);
  MoveResizeItem(kHintId, dx, 0, 0, 0, TRUE);
  MoveResizeItem(kResultGroupId, 0, dy, dx, 0, TRUE);
  MoveResizeItem(kResultLabelId, 0, dy, 0, 0, TRUE);
  MoveResizeItem(kAddButtonId, 0, dy, 0, 0, TRUE);
  MoveResizeItem(kResultEditId, 0, dy, dx, 0, TRUE);
  MoveResizeItem(kHelpLinkId, 0, dy, 0, 0, TRUE);
  MoveResizeItem(IDOK, dx, dy, 0, 0, TRUE);
  MoveResizeItem(IDCANCEL, dx, dy, 0, 0, TRUE);
}

LRESULT CPhonebookBrowse::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PHONEBOOK_BROWSE_LOAD:
      (void)LoadPhonebooks(IsDlgButtonChecked(m_window, kThisSourceRadioId) == BST_CHECKED);
      return 0;
    case WM_PHONEBOOK_BROWSE_SEARCH:
      RestartRefreshTask(true);
      return 0;
    default:
      return CBaseDlg::WindowProc(message, wParam, lParam);
  }
}
