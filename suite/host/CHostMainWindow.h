// The host's main window: the phones (data sources) with their labels and capabilities, and a
// button per export acting on the selected phone.
//
// A button whose action the selected phone cannot do (dial or text from a SIM card or a stored
// backup, open files on a phone without them) is disabled and says why in its tooltip. Without
// any phone the window says what is wrong with the phones folder. While the window is open it
// watches the phones that take calls and opens the dial dialog, following the call, when one
// rings. The status line shows the last action's result on one line, cut to the window's width
// (the whole text is its tooltip), so no text ever makes the window wider.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Window.h"
#include "platform/win/WinTypes.h"
#include "suite/host/HostCommand.h"
#include "suite/host/SmsRecipients.h"

class QLabel;
class QListWidget;
class QPushButton;
class CIncomingCallWatch;


class CHostMainWindow : public QWidget {
public:
  explicit CHostMainWindow(CHostContext& context);
  ~CHostMainWindow() override;

  // Gives the window its handle and makes it the host's main window (g_App), the owner of the
  // dialogs and the receiver of the module's notifications. 0 or the failure code.
  [[nodiscard]] DWORD Register();

  // Lists the sources again (phones may have been added to the phones folder).
  void RefreshSources();

  // Sends the text to every recipient of the list, one number entry each, through the
  // selected phone; shows and returns the module's result. 87 without a recipient.
  DWORD SendSmsTo(const std::u16string& recipients, const std::u16string& text);
  // A phone rang: opens the dial dialog following its call, unless a dialog is open already.
  void OnRing(DWORD sourceId);

  // The status line's whole text.
  QString StatusText() const;
  // The phones watched for incoming calls.
  std::vector<DWORD> WatchedPhones() const;

private:
  // The source id of the selected row, 0 when none is selected.
  DWORD SelectedSource() const;
  void ShowResult(const char* action, DWORD code, const QString& detail = {});
  void SetStatus(const QString& text);
  void UpdateActions();

  void Dial();
  void SendSms();
  void PickContacts();
  void BrowseFolders();
  void OpenFile();
  void InstallApplication();

  CHostContext& m_context;
  CWnd m_window;
  QListWidget* m_sources = nullptr;
  QLabel* m_noPhones = nullptr;
  QLabel* m_status = nullptr;
  QPushButton* m_dial = nullptr;
  QPushButton* m_sms = nullptr;
  QPushButton* m_open = nullptr;
  QPushButton* m_install = nullptr;
  QString m_statusText;
  // A module dialog is open (the exports run modally): a ring waits for it to close.
  bool m_inDialog = false;
  std::unique_ptr<CIncomingCallWatch> m_calls;
};

// Starts the module, shows the window until it is closed (asking the module whether the host
// may close) and stops the module. The exit status of the host.
int RunHostMainWindow(CHostContext& context);
