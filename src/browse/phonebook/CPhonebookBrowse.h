// The phonebook browse dialog (template 169, help "findcontact"): loads the phonebooks of one
// data source or of all of them with the loading tasks, shows them in the phonebook list,
// filters the list in the background as the user types, and hands the picked values back in
// the caller's buffer.
//
// A load runs the loading tasks on the scheduler and waits for them on the GUI thread (which
// keeps serving the messages the tasks send it, such as their message box). A search restarts
// the refresh task: the running one is cancelled and waited for first, so only one refresh
// touches the list at a time. The first load failure of a load is shown in a message box.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "src/browse/phonebook/CPhonebookList.h"
#include "src/contacts/CTask.h"
#include "src/phonebook/CPhonebook.h"
#include "src/phonebook/CPhonebookParameters.h"
#include "suite/support/CTaskScheduler.h"
#include "suite/uibase/CBaseDlg.h"
#include "suite/uibase/CHyperLink.h"
#include "vorshell/vorShell.h"

// Posted to the dialog at its start: load the phonebooks the radio buttons choose.
inline constexpr UINT WM_PHONEBOOK_BROWSE_LOAD = WM_USER + 0xDC;
static_assert(WM_PHONEBOOK_BROWSE_LOAD == 1244);

class CPhonebookBrowse : public CBaseDlg {
public:
  static constexpr UINT kTemplateId = 169;
  static constexpr UINT kListId = 1013;
  static constexpr UINT kSearchComboId = 1032;
  static constexpr UINT kResultEditId = 1077;
  static constexpr UINT kAddButtonId = 1027;
  static constexpr UINT kResultGroupId = 1106;
  static constexpr UINT kResultLabelId = 1105;
  static constexpr UINT kHintId = 1029;
  static constexpr UINT kHelpLinkId = 1030;
  static constexpr UINT kThisSourceRadioId = 1219;
  static constexpr UINT kAllSourcesRadioId = 1267;
  static constexpr UINT kTitleEmails = 252;
  static constexpr UINT kTitleNotes = 253;
  // The list's window style as the dialog asks for it (single pick adds LVS_SINGLESEL).
  static constexpr DWORD kListStyle = 0x50810000;
  static constexpr int kSearchLength = 260;

  class CRefreshTask;

  // The block stays the caller's and must outlive the dialog.
  CPhonebookBrowse(SHELLPHONEBOOKBROWSEINFO& info, HWND parent);
  ~CPhonebookBrowse() override;

  // The dialog's title for the block's flags: string 253 for notes, 252 for e-mails, none
  // (the template's) with SHELLPB_NUMBERS or neither bit.
  [[nodiscard]] static UINT TitleStringFor(DWORD flags);

  // Loads the phonebooks of the block's source (thisSourceOnly) or of all sources, merges
  // them and restarts the refresh. Returns the last code of the merge (load failures go to
  // the message box, not here). Asked for again while a load waits for its tasks (from a
  // message sent meanwhile), the new load follows the running one instead of mixing with it.
  DWORD LoadPhonebooks(bool thisSourceOnly);
  // Waits until the current refresh task (if any) has finished; 0, or its result.
  DWORD WaitForRefresh();

  // After OK: some picked values did not fit into the block's buffer, which holds only the
  // whole values before them.
  [[nodiscard]] bool BufferWasTooSmall() const { return m_bufferTooSmall; }

  CPhonebookList& GetList() { return m_list; }
  const CPhonebook& GetPhonebook() const { return m_Phonebook; }
  const CPhonebookParameters& GetParameters() const { return m_parameters; }

protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* exchange) override;
  bool OnCommand(WORD id, WORD notifyCode, HWND control) override;
  bool OnNotify(NMHDR* header, LRESULT* result) override;
  void OnDestroy() override;
  void SizeChanged(int dx, int dy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  friend class CRefreshTask;

  [[nodiscard]] bool IsSinglePick() const { return (m_info.dwFlags & SHELLPB_SINGLEPICK) != 0; }
  [[nodiscard]] DWORD CreateList();
  void RestoreWindowRect();
  void StoreWindowRect();
  // Cancels and waits for the running refresh; false when it refused the cancellation.
  bool StopRefreshTask();
  // One load: frees m_Phonebook, runs the loading tasks and merges what they read.
  DWORD LoadPhonebooksOnce(bool thisSourceOnly);
  void RestartRefreshTask(bool restoreCaret);
  void AddSelectionToResult();
  [[nodiscard]] std::u16string GetResultText() const;
  void UpdateOkFromResult();
  void StoreSearchHistory();

  SHELLPHONEBOOKBROWSEINFO& m_info;
  bool m_bufferTooSmall = false;
  HWND m_window = 0;
  CPhonebook m_Phonebook;
  CPhonebookParameters m_parameters;
  // The parts the list shows; written by the list on the GUI thread only.
  std::vector<CRawItemPart*> m_rows;
  CPhonebookList m_list;
  std::mutex m_refreshLock;  // guards m_refreshTask
  basic::CTaskPtr m_refreshTask;
  bool m_layoutInProgress = false;
  // A load is waiting for its tasks; and the load asked for meanwhile (this source only?).
  bool m_loading = false;
  std::optional<bool> m_pendingLoad;
  CHyperLink m_helpLink;
};

// The search of the browse dialog as a task: puts the pattern into the list's filter and
// refreshes the list; cancelling stops the filter pass.
class CPhonebookBrowse::CRefreshTask final : public CTask {
public:
  CRefreshTask(CPhonebookBrowse& dialog, std::u16string searchText, bool restoreCaret);

  // A text with neither "*" nor "?" becomes "*text*", so it is found anywhere in a name.
  [[nodiscard]] static std::u16string MakePattern(const std::u16string& text);

protected:
  DWORD Run() override;
  void OnCancel() override { m_stopFilter = true; }

private:
  void PutCaretAtEnd();

  CPhonebookBrowse& m_dialog;
  const std::u16string m_searchText;
  const bool m_restoreCaret;
  // Stops the list's filter pass once the task is cancelled.
  std::atomic<bool> m_stopFilter{false};
};
