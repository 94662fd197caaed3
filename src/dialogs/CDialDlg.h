// The dial dialog: the user picks a phone and a number, the phone dials, and the dialog follows
// the call through the phone's call record until it ends. A number ending with "#" is sent as a
// USSD request instead, and the dialog closes with OK once the phone has taken it. In monitor
// mode the dialog does not dial: it follows the call the phone reports and offers to answer or
// reject a waiting call.
//
// Threads. Device work runs on process threads (dial, hang-up, check: one held at a time) that
// post their result back; the source notification callback only posts. Everything a thread
// needs (the number, the command, the call state it acts on) is handed to it when it starts,
// so no worker reads a member that the GUI thread changes. The check thread's call record is
// handed back through a slot under its own lock and applied on the GUI thread. A process
// thread whose handle is let go while it may still run is kept in a list, and WM_DESTROY waits
// for all of them, so no thread outlives the object it works for.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/CComboBox.h"
#include "platform/win/Sync.h"
#include "src/dialogs/CResolveMap.h"
#include "src/streams/CCallStream.h"
#include "suite/uibase/CBaseDlg.h"
#include "suite/uibase/CVorImageList.h"
#include "suite/vormina/VorminaApi.h"
#include "vorshell/vorShell.h"

inline constexpr UINT WM_RESOLVE_DONE = WM_USER + 0xC6;
inline constexpr UINT WM_DIAL_DONE = WM_USER + 0xFA;
inline constexpr UINT WM_HANGUP_DONE = WM_USER + 0xFB;
inline constexpr UINT WM_CALL_CHANGED = WM_USER + 0xFC;
inline constexpr UINT WM_CALL_STATE = WM_USER + 0xFD;
inline constexpr UINT WM_NUMBER_CHANGED = WM_USER + 0xFE;
static_assert(WM_RESOLVE_DONE == 1222 && WM_DIAL_DONE == 1274 && WM_NUMBER_CHANGED == 1278);

// lParam of WM_DIAL_DONE: the request was a USSD request.
inline constexpr LPARAM DIAL_DONE_USSD = 1;
// lParam of WM_CALL_STATE: the source went away or is closing; the call counts as over.
inline constexpr LPARAM CALL_STATE_FORCE_IDLE = 1;

// Values of the call record's state field.
enum ECallState : DWORD {
  CallStateIdle = 0,
  CallStateDialing = 1,
  CallStateConnecting = 2,
  CallStateActive = 3,
  CallStateIncoming = 6,
};

// Commands written into the call record's state field.
enum ECallCommand : DWORD {
  CallCommandDial = 9,
  CallCommandAnswer = 11,
  CallCommandReject = 12,
  CallCommandHangUp = 13,
};

class CDialDlg : public CBaseDlg {
public:
  static constexpr UINT kTemplateId = 109;
  static constexpr int kSourceListId = 1003;
  static constexpr int kNumberComboId = 1005;
  static constexpr int kStatusTextId = 1006;
  static constexpr int kPhonebookButtonId = 3;
  static constexpr UINT_PTR kCallTimerId = 1;

  // The phonebook button's browser (shellPhonebookBrowseW in the module); null hides nothing
  // but makes the button report 120.
  using PhonebookBrowser = DWORD (*)(SHELLPHONEBOOKBROWSEINFO* info);

  // The block stays the caller's and must outlive the dialog.
  CDialDlg(SHELLDIALINFOW& info, HWND parent, PhonebookBrowser browser = nullptr);
  ~CDialDlg() override;

  // The number the text dials: the last number in it without its separators, "Jane (+420 123)"
  // gives "+420123", a text without a number gives an empty one.
  static std::u16string ExtractDialNumber(std::u16string_view text);

  // The call state the dialog shows (GUI thread).
  DWORD GetShownCallState() const { return m_call.GetCallState(); }

protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  bool OnCommand(WORD id, WORD notifyCode, HWND control) override;
  void OnTimer(UINT_PTR timerId) override;
  void OnDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Seconds since 1970 UTC; the running time of a call is counted from it.
  virtual DWORD CurrentTime() const;

private:
  enum class EJob { Dial, HangUp, Check };
  struct SJob;
  static DWORD JobThread(void* parameter);
  static DWORD ResolveThread(void* parameter);
  static DWORD NotifyCallback(HSOURCE source, DWORD capability, DWORD classId, void* context, DWORD event);

  // Worker side; each runs under the dialog lock.
  [[nodiscard]] DWORD OpenSourceForDialing();
  DWORD CloseSourceForDialing();
  [[nodiscard]] DWORD Command(const SJob& job);
  [[nodiscard]] DWORD HangUp(const SJob& job);
  [[nodiscard]] DWORD Check();
  [[nodiscard]] DWORD SendCallCommand(DWORD command, std::u16string_view number);

  // GUI side.
  void FillSourceList();
  [[nodiscard]] DWORD StartJob(EJob kind, UINT doneMessage, std::u16string number, bool ussd);
  void StartHangUp();
  void RetireProcessThread();
  void ReapRetiredThreads(bool wait);
  void PrepareNumber();
  void RefreshDisplay();
  void UpdateMainButtonForNumber();
  void OnPhonebook();
  void SetItemString(int controlId, UINT stringId);
  // "Name (number)" when the map knows the number, else the number.
  std::u16string WithResolvedName(const std::u16string& number) const;
  std::u16string NumberText() const;
  void SetNumberText(const std::u16string& text);
  bool IsMonitor() const { return (m_info.dwFlags & SHELLDIAL_MONITOR) != 0; }

  SHELLDIALINFOW& m_info;
  const PhonebookBrowser m_browser;
  HWND m_window = 0;

  // Guards the data-source handle and its registration: opening, using and closing them.
  CCriticalSection m_lock;
  HSOURCE m_source = 0;
  DWORD m_registration = 0;
  DWORD m_selectedSourceId = 0;  // read by workers under m_lock; set on the GUI thread under it

  // GUI thread only.
  CCallStream m_call{0};
  HANDLE m_processThread = 0;
  HANDLE m_resolveThread = 0;
  bool m_resolved = false;
  std::vector<HANDLE> m_retiredThreads;
  UINT_PTR m_timer = 0;
  std::u16string m_savedText;
  CVorImageList m_images;
  CComboBox m_sourceList;
  CComboBox m_numberCombo;

  // Filled by the resolve thread, read on the GUI thread; it has its own lock.
  CResolveMap m_map;

  // The check thread's newest read, waiting to be applied on the GUI thread.
  std::mutex m_pendingMutex;
  std::optional<CCallStream> m_pendingCall;
};
