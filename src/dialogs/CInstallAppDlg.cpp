#include "src/dialogs/CInstallAppDlg.h"

#include "platform/win/LastError.h"
#include "src/core/Log.h"
#include "suite/support/Support.h"
#include "suite/uibase/CColorDlgBase.h"
#include "suite/vormina/VorFileSystem.h"

CInstallAppDlg::CInstallAppDlg(HSOURCE source, const SHELLINSTALLINFOW& info, HWND parent)
    : CBaseDlg(kTemplateId, parent, nullptr),
      CVOThread(u"vorShell.dll", u"CInstallAppDlg"),
      m_source(source),
      m_info(info) {}

CInstallAppDlg::~CInstallAppDlg() {
  // The worker reads the source and the block; it must be collected before they may go.
  Stop();
}

void CInstallAppDlg::DoDataExchange(CDataExchange* exchange) {
  CBaseDlg::DoDataExchange(exchange);
  DDX_Control(exchange, kPictureControlId, m_picture);
}

std::u16string CInstallAppDlg::PicturePath() const {
  std::u16string path;
  if (const LPCWSTR folder = basGetProgramPath(); folder != nullptr) {
    path = folder;
  }
  if (path.empty() || path.back() != u'/') {
    path += u'/';
  }
  return path + u"Transfer.gif";
}

BOOL CInstallAppDlg::OnInitDialog() {
  CBaseDlg::OnInitDialog();
  m_window = GetSafeHwnd();

  // A missing picture only leaves the area empty; the installation runs all the same.
  if (m_picture.Load(PicturePath().c_str())) {
    m_picture.Draw();
  }
  m_picture.SetBkColor(CColorDlgBase::GetCtlBkColor());

  if (const DWORD code = Start(); code != 0) {
    OnExit(code);
  }
  return TRUE;
}

DWORD CInstallAppDlg::Run() {
  return fsInstallJavaAppW(m_source, m_info.pszPath, m_info.dwValue1, m_info.dwValue2, m_info.dwValue3,
                           m_info.dwValue4);
}

void CInstallAppDlg::OnExit(DWORD result) {
  if (!PostMessageW(m_window, WM_INSTALL_DONE, result, 0)) {
    ErrorLog("Unable to notify install dialog, error 0x%08X", GetLastError());
  }
}

void CInstallAppDlg::OnCancel() {
  // The installation cannot be interrupted: the dialog stays until it reports.
}

LRESULT CInstallAppDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_INSTALL_DONE) {
    return CBaseDlg::WindowProc(message, wParam, lParam);
  }
  m_result = static_cast<DWORD>(wParam);
  // The worker has posted its last word and is ending; this only collects it.
  Stop();
  EndDialog(IDOK);
  return 0;
}
