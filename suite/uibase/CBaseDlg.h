// The base of the suite's dialogs: a template dialog with layout helpers, input histories
// kept in the settings, and F1 help.
//
// Help: F1 opens "<HelpHost>/redirect/?to=HELP&LANG=<cz|en>&KEY=<topic>" with the desktop's
// opener, HelpHost being the setting of that name (scheme and host). A dialog without a topic,
// or a suite without a help host, has no help.
#pragma once

#include <string>

#include "platform/ui/CDialog.h"
#include "suite/support/CSettingsManager.h"
#include "suite/uibase/CColorDlgBase.h"

class CBaseDlg : public CDialog, public CColorDlgBase {
public:
  // The template comes from the host's resource module; a template id it does not hold makes
  // DoModal fail with -1. helpTopic may be null.
  CBaseDlg(UINT templateId, HWND parent, const char* helpTopic);
  // A template of the caller's (tests, tools).
  CBaseDlg(const DialogTemplate* dialogTemplate, HWND parent, const char* helpTopic);

  INT_PTR DoModal() override;
  const std::string& GetHelpTopic() const { return m_helpTopic; }

  // The address F1 opens for a topic; empty without a help host or topic.
  static std::u16string BuildHelpUrl(const std::string& topic);

protected:
  // Exchanges data into the controls and remembers the client size for SizeChanged.
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* exchange) override {}
  // The dialog was resized by (dx, dy) client pixels.
  virtual void SizeChanged(int dx, int dy) {}
  BOOL OnHelp() override;

  // FALSE when the dialog has no such control.
  BOOL EnableItem(UINT controlId, BOOL enable);
  BOOL ShowItem(UINT controlId, BOOL show);
  // The control's rectangle in the dialog's client coordinates.
  BOOL GetItemRect(UINT controlId, RECT& rect) const;
  // Moves the control by (moveRight, moveDown) and grows it by (growWider, growTaller);
  // sizes do not go below 0.
  BOOL MoveResizeItem(UINT controlId, int moveRight, int moveDown, int growWider, int growTaller, BOOL repaint);

  // The combo box's list becomes the stored texts (its edit text stays). 0 on success,
  // ERROR_INVALID_WINDOW_HANDLE (1400) without such a control, the settings' code when the
  // key holds no list; on failure the combo box is left as it was. A dialog opened before any
  // history exists gets a failure here and may ignore it.
  DWORD FillCombo(UINT controlId, ESettingsKeys key);
  // Stores every text of the combo box's list, in order. 0 on success, 1400 without such a
  // control, else the settings' code.
  DWORD StoreCombo(UINT controlId, ESettingsKeys key);
  // Copies the combo box's edit text into buffer (cut to bufferLength - 1 characters, always
  // terminated) and puts it first in the combo box's list: older entries with the same text
  // (ignoring case) go, and the list keeps at most `count` texts. An empty text leaves the list
  // alone; so does a count of 0 or less. Returns the characters copied (-1 without such a
  // combo box; the buffer then holds an empty text).
  int GetComboText(UINT controlId, LPWSTR buffer, int bufferLength, int count = 10);

  void OnSize(UINT kind, int clientWidth, int clientHeight) override;

private:
  std::string m_helpTopic;
  bool m_sizeKnown = false;
  int m_width = 0;
  int m_height = 0;
};
