// The send-SMS dialog: a small window with an animation, a status line and a progress bar
// while a worker thread sends one text to every number of the caller's block, as many times
// as the block asks. It closes by itself when the worker ends; Cancel only asks the worker to
// stop and the dialog stays until it has.
//
// The worker, per repetition and number: cuts the text into parts, builds one SMS-SUBMIT
// record per part (CRawSMS) and commits it into the outbox class of the data source, where the
// device library sends it. How the text is cut:
//
//   block flag SHELLSMS_CONCATENATE   the split plan's parts (CSmsSplitPlan), each with the
//                                     concatenation element (16-bit reference, shared by the
//                                     parts of one repetition) when there is more than one
//   otherwise                         parts of the length the phone reports
//                                     (SRCPARAM_MESSAGELENGTH, 160 when the phone has none;
//                                     the whole text when SRCPARAM_SPLITSMS is 2), never
//                                     separating a surrogate pair
//
// Failures that stop everything before the first record (the worker's result, nothing sent):
// the source cannot be opened or its outbox selected, the message length cannot be read, the
// phone reports a message length of 0 (87), a text that needs more than 255 concatenated parts
// (87). A record that cannot be written is logged and becomes the result, and sending goes on.
// Cancel makes the result 11006: the parts for the current number are still sent, the next
// number is not. An empty text sends nothing. A recipient entry without a phone number in it
// ("abc", "") stops everything before the first record: the dialog names the entry in an
// error box and the result is 87.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/core/CVOThread.h"
#include "src/messages/CSmsSplitPlan.h"
#include "suite/uibase/CBaseDlg.h"
#include "suite/uibase/CHyperLink.h"
#include "suite/uibase/CPictureEx.h"
#include "suite/vormina/VorminaApi.h"
#include "vorshell/vorShell.h"

// Posted to the dialog by the worker when it has ended; wParam is its result.
inline constexpr UINT WM_SENDSMS_DONE = WM_USER + 0xD5;
static_assert(WM_SENDSMS_DONE == 1237);

class CSendSMS : public CBaseDlg, public CVOThread {
public:
  static constexpr UINT kTemplateId = 4005;
  // The compact form, centred on the screen (block flag SHELLSMS_CENTERED).
  static constexpr UINT kCenteredTemplateId = 6001;
  static constexpr int kProgressControlId = 1011;
  static constexpr int kLinkControlId = 1030;
  static constexpr int kPictureControlId = 1080;
  static constexpr int kStatusControlId = 1081;
  // The status line: "(messages sent) of (messages in all)".
  static constexpr UINT kStatusStringId = 229;
  // The message length of a phone that does not report one.
  static constexpr DWORD kDefaultMessageLength = 160;
  // SRCPARAM_SPLITSMS value of a phone that sends the whole text as one message.
  static constexpr DWORD kPhoneSplitsText = 2;

  // The block stays the caller's and must outlive the dialog.
  CSendSMS(const SHELLSMSINFOW& info, HWND parent);
  ~CSendSMS() override;

  // The worker's result once the dialog has ended with OK: 0, the last failure, 11006 after
  // Cancel, or 155 when the worker could not be started. 11034 until the worker reports.
  DWORD GetResult() const { return m_result; }
  bool HasPicture() const { return m_picture.IsLoaded(); }
  bool IsQuitRequested() const { return m_quit.load(); }

protected:
  BOOL OnInitDialog() override;
  // Asks the worker to stop before the next number and disables Cancel; the dialog stays
  // until the worker reports.
  void OnCancel() override;
  void DoDataExchange(CDataExchange* exchange) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  DWORD Run() override;
  // On the worker after Run (or at once when the worker could not start): tells the dialog.
  void OnExit(DWORD result) override;

  // On the worker: the progress range is 0..total, then `sent` messages of `total` are done.
  // Updates the progress bar and the status line through messages to the controls.
  virtual void SetProgressTotal(DWORD total);
  virtual void ReportProgress(DWORD sent, DWORD total);

  // Where the animation is read from: "SendSMS.gif" in the program folder.
  virtual std::u16string PicturePath() const;

private:
  struct SPreparedText;

  [[nodiscard]] DWORD Send(HSOURCE source);
  [[nodiscard]] DWORD ReadMessageLength(HSOURCE source, std::u16string_view text, DWORD& messageLength) const;
  [[nodiscard]] DWORD PrepareText(std::u16string_view text, DWORD messageLength, SPreparedText& prepared) const;
  // Builds the record of one part to one number and writes it; the device's code on failure.
  [[nodiscard]] DWORD WriteRecord(HSOURCE source, std::u16string_view number, std::u16string_view partText,
                                  const SmsPartParameters& parameters, BYTE messageReference) const;
  void CentreOnScreen();
  // The index of the first number entry that holds no phone number, if any.
  std::optional<DWORD> FindRecipientWithoutNumber() const;

  const SHELLSMSINFOW& m_info;
  DWORD m_result = VOR_E_DIALOG_FAILED;
  // Set on the GUI thread (Cancel, destruction), read by the worker between numbers.
  std::atomic<bool> m_quit{false};
  CPictureEx m_picture;
  CHyperLink m_link;
  // Read by the worker: the windows it reports to, found before it starts.
  HWND m_window = 0;
  HWND m_progress = 0;
  HWND m_status = 0;
  // String 229, loaded on the GUI thread before the worker starts.
  std::u16string m_statusFormat;
};
