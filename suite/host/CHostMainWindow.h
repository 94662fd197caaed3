// The host's main window: the phones (data sources) with their labels and capabilities, and a
// button per export acting on the selected phone.
#pragma once

#include <QWidget>

#include "platform/ui/Window.h"
#include "platform/win/WinTypes.h"
#include "suite/host/HostCommand.h"

class QListWidget;
class QLabel;

class CHostMainWindow : public QWidget {
public:
  explicit CHostMainWindow(CHostContext& context);

  // Gives the window its handle and makes it the host's main window (g_App), the owner of the
  // dialogs and the receiver of the module's notifications. 0 or the failure code.
  [[nodiscard]] DWORD Register();

  // Lists the sources again (phones may have been added to the phones folder).
  void RefreshSources();

private:
  // The source id of the selected row, 0 when none is selected.
  DWORD SelectedSource() const;
  void ShowResult(const char* action, DWORD code);

  void Dial();
  void SendSms();
  void PickContacts();
  void BrowseFolders();
  void OpenFile();
  void InstallApplication();

  CHostContext& m_context;
  CWnd m_window;
  QListWidget* m_sources = nullptr;
  QLabel* m_status = nullptr;
};

// Starts the module, shows the window until it is closed (asking the module whether the host
// may close) and stops the module. The exit status of the host.
int RunHostMainWindow(CHostContext& context);
