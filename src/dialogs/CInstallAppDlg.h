// The install-application dialog: a small window with the transfer animation while a worker
// thread installs an application file onto a phone. It closes by itself when the installation
// ends; the user cannot cancel it (Escape and the close button do nothing).
#pragma once

#include <string>

#include "src/core/CVOThread.h"
#include "suite/uibase/CBaseDlg.h"
#include "suite/uibase/CPictureEx.h"
#include "suite/vormina/VorminaApi.h"
#include "vorshell/vorShell.h"

// Posted to the dialog by the worker when the installation has ended; wParam is its result.
inline constexpr UINT WM_INSTALL_DONE = WM_USER + 0xD5;
static_assert(WM_INSTALL_DONE == 1237);

class CInstallAppDlg : public CBaseDlg, public CVOThread {
public:
  static constexpr UINT kTemplateId = 4006;
  static constexpr int kPictureControlId = 1080;

  // The handle and the block stay the caller's and must outlive the dialog.
  CInstallAppDlg(HSOURCE source, const SHELLINSTALLINFOW& info, HWND parent);
  ~CInstallAppDlg() override;

  // The installation's result once the dialog has ended with OK; 635 until it reports, or the
  // worker's 155 when it could not be started.
  DWORD GetResult() const { return m_result; }
  // True while the transfer animation is loaded (it is optional: a missing file leaves the
  // picture empty).
  bool HasPicture() const { return m_picture.IsLoaded(); }

protected:
  BOOL OnInitDialog() override;
  void OnCancel() override;
  void DoDataExchange(CDataExchange* exchange) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The worker: fsInstallJavaAppW with the block's path and values.
  DWORD Run() override;
  // On the worker (or at once when the worker could not start): tells the dialog.
  void OnExit(DWORD result) override;

  // Where the transfer animation is read from: "Transfer.gif" in the program folder.
  virtual std::u16string PicturePath() const;

private:
  const HSOURCE m_source;
  const SHELLINSTALLINFOW& m_info;
  DWORD m_result = ERROR_VOR_GENERIC;
  // Read by the worker when it ends: the window it reports to.
  HWND m_window = 0;
  CPictureEx m_picture;
};
