/*
 * Runs a dialog in which the user picks a path with a tree and an edit field. The field holds the
 * answer: a selection in the tree only rewrites it, and OK reads the field, not the tree. The info
 * block supplies the flags and the starting path, and its buffer receives the result once the
 * overwrite check has passed. The window rectangle is restored from the settings at the start and
 * saved when the window is destroyed.
 */
#include "src/browse/folders/CBrowsingDlg.h"

#include "platform/win/LastError.h"
#include "src/browse/folders/BrowsePathRules.h"
#include "src/browse/folders/DevicePaths.h"
#include "src/core/Log.h"
#include "src/core/ModuleResources.h"
#include "suite/resources/Resources.h"
#include "suite/support/CSettingsManager.h"
#include "suite/vormina/VorFileSystem.h"

namespace {

constexpr UINT kReplaceQuestionId = 401;
constexpr UINT kReplaceCaptionId = 542;
constexpr UINT kQuestionStyle = MB_YESNO | MB_ICONQUESTION;  // 36
constexpr DWORD kOverwriteCheckUnits = 260;

}  // namespace

CBrowsingDlg::CBrowsingDlg(SHELLBROWSEFOLDERINFOW& info, HWND owner)
    : CBaseDlg(kTemplateId, owner, nullptr), m_info(info) {}

// OnDestroy releases the tree as well, so Release has to tolerate a second call.
CBrowsingDlg::~CBrowsingDlg() {
  // The tree's workers must be gone before the tree's members are.
  (void)m_tree.Release();
}

void CBrowsingDlg::DoDataExchange(CDataExchange* exchange) {
  CBaseDlg::DoDataExchange(exchange);
  DDX_Control(exchange, kTreeControlId, m_tree);
}

std::u16string CBrowsingDlg::PathFieldText() const {
  return GetWindowTextString(GetDlgItem(kPathControlId));
}

BOOL CBrowsingDlg::OnInitDialog() {
  CBaseDlg::OnInitDialog();
  // Failures of the tree are logged by the tree; the dialog works with what it shows.
  (void)m_tree.Setup(m_info.dwFlags);

  // The block's buffer is only guaranteed to hold cchPath units, terminated or not.
  std::u16string initial;
  // The index is tested before the unit is read; the other order would read one unit past a full,
  // unterminated buffer.
  for (DWORD i = 0; i < m_info.cchPath && m_info.pszPath[i] != 0; ++i) {
    initial.push_back(m_info.pszPath[i]);
  }
  // Filled before the tree selects anything, because a selection change composes its text from
  // what the field holds.
  SetDlgItemTextW(GetSafeHwnd(), kPathControlId, initial.c_str());
  if (!initial.empty()) {
    (void)m_tree.SelectAtStart(initial);
  }
  SetFocus(GetDlgItem(kPathControlId));

  RECT rect{};
  // A rectangle that cannot be read, or one without width or height, leads to a centred window
  // instead of an invisible one.
  if (CSettingsManager::GetInstance().ReadRect(SK_FOLDER_BROWSE_RECT, rect) == 0 && rect.right > rect.left &&
      rect.bottom > rect.top) {
    rect = FitRectToWorkArea(rect);
    MoveWindow(GetSafeHwnd(), rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
  } else {
    CenterWindow();
  }
  EnableItem(IDOK, initial.empty() ? FALSE : TRUE);
  // FALSE tells the dialog code that the focus has been set here; TRUE would let it move the focus
  // to its default control.
  return FALSE;
}

bool CBrowsingDlg::OnCommand(WORD id, WORD notifyCode, HWND control) {
  if (id == kPathControlId && notifyCode == EN_CHANGE) {
    EnableItem(IDOK, PathFieldText().empty() ? FALSE : TRUE);
    return true;
  }
  return CBaseDlg::OnCommand(id, notifyCode, control);
}

bool CBrowsingDlg::OnNotify(NMHDR* header, LRESULT* result) {
  if (header->idFrom == static_cast<UINT_PTR>(kTreeControlId) && header->code == TVN_SELCHANGEDW) {
    OnTreeSelectionChanged();
    *result = 0;
    return true;
  }
  return CBaseDlg::OnNotify(header, result);
}

void CBrowsingDlg::OnTreeSelectionChanged() {
  std::u16string selected;
  // Without a usable path the field stays as it is, so typed text is not lost.
  if (m_tree.GetSelectedPath(selected) != 0 || selected.empty()) {
    return;
  }
  // With "report.txt" in the field, selecting the folder "/docs" gives "/docs/report.txt";
  // selecting a file replaces the whole field.
  const std::u16string text = ComposeSelectionText(PathFieldText(), selected, m_tree.IsFolderSelected());
  SetDlgItemTextW(GetSafeHwnd(), kPathControlId, text.c_str());
}

// True means that OK may go on, not that the target is absent: without the confirm flag, for a
// path that does not convert, and for one that is not on the phone, no question is asked.
bool CBrowsingDlg::MayReplace(const std::u16string& path) {
  if ((m_info.dwFlags & SHELLBFF_CONFIRMOVERWRITE) == 0) {
    return true;
  }
  SConvertedPath converted;
  if (ConvertPcPath(path, kOverwriteCheckUnits, converted) != 0 || !converted.OnPhone()) {
    return true;
  }
  // Any failure to read the attributes counts as nothing to replace. An existing folder has
  // attributes too, so it also brings up the question.
  if (fsGetFileAttributesW(converted.source.GetHandle(), converted.path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    return true;
  }
  const std::u16string question = vorLoadString(GetModuleResourceHandle(), kReplaceQuestionId);
  const std::u16string caption = vorLoadString(GetModuleResourceHandle(), kReplaceCaptionId);
  // Only an explicit Yes lets the path through; every other answer counts as a refusal.
  if (vorMessageBoxW(GetSafeHwnd(), question.c_str(), caption.c_str(), kQuestionStyle, nullptr) == IDYES) {
    return true;
  }
  TraceLog("*: User is not sure :-)\n");
  return false;
}

void CBrowsingDlg::OnOK() {
  const std::u16string text = PathFieldText();
  if (text.empty()) {
    // OK is disabled then; Enter on the field must not hand back nothing.
    return;
  }
  // After a refusal the dialog stays open with the field unchanged, so the user can choose another
  // name.
  if (!MayReplace(text)) {
    return;
  }
  TraceLog(u"*: Selected path: %s\n", text.c_str());
  // The only place here that writes the buffer, so cancelling leaves the starting path in it. A
  // text that is too long is cut to cchPath - 1 units.
  CopyPathToBuffer(text, m_info.pszPath, m_info.cchPath);
  EndDialog(IDOK);
}

void CBrowsingDlg::SizeChanged(int dx, int dy) {
  // The tree takes up the growth in both directions, the field below it moves down and widens, and
  // the buttons keep their size and follow the lower right corner.
  MoveResizeItem(kTreeControlId, 0, 0, dx, dy, TRUE);
  MoveResizeItem(kPathControlId, 0, dy, dx, 0, TRUE);
  MoveResizeItem(IDOK, dx, dy, 0, 0, TRUE);
  MoveResizeItem(IDCANCEL, dx, dy, 0, 0, TRUE);
  CBaseDlg::SizeChanged(dx, dy);
}

void CBrowsingDlg::OnDestroy() {
  RECT rect{};
  // The rectangle has to be read now, while the window still exists. A failure to save it is only
  // logged and does not hold up the closing.
  if (GetWindowRect(GetSafeHwnd(), &rect)) {
    if (const DWORD code = CSettingsManager::GetInstance().WriteRect(SK_FOLDER_BROWSE_RECT, rect); code != 0) {
      ErrorLog("*: Unable to store window position, error 0x%08X...\n", code);
    }
  }
  (void)m_tree.Release();
  CBaseDlg::OnDestroy();
}
