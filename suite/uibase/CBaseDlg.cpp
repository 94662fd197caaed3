/*
 * Gives dialogs resize tracking, control layout, combo box histories and a help page. OnInitDialog
 * records the client size, and from then on OnSize turns each new size into a difference for
 * SizeChanged. Histories travel between a combo box and the settings: FillCombo loads the list,
 * GetComboText moves the current text to its front, and StoreCombo writes it back, so StoreCombo
 * has to come after GetComboText for the new text to be kept. The control helpers look the control
 * up by id on each call and report a missing one instead of failing later.
 */
#include "suite/uibase/CBaseDlg.h"

#include <algorithm>
#include <cstdio>

#include "platform/ui/CComboBox.h"
#include "platform/win/ShellExecute.h"
#include "platform/win/WinError.h"
#include "suite/resources/Resources.h"
#include "suite/support/EventLog.h"
#include "suite/support/Support.h"
#include "suite/uibase/UiBaseLog.h"

namespace {

constexpr WORD kLanguageCzech = 1029;

// A miss is only logged here; the null goes on to CDialog's constructor.
const DialogTemplate* FindTemplate(UINT templateId) {
  const DialogTemplate* found = vorFindDialogTemplate(vorResourceModule(), templateId);
  if (found == nullptr) basLogEvent(2, "Dialog template %u not found in the resource module", templateId);
  return found;
}

// Topics are plain words; anything else is percent-encoded so it cannot change the address.
std::u16string EncodeQueryValue(const std::string& value) {
  std::u16string out;
  // The unsigned type matters: a signed byte 0xC3 would widen to a negative int and print as
  // FFFFFFC3 rather than C3.
  for (const unsigned char c : value) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == '~';
    if (plain) {
      out.push_back(static_cast<char16_t>(c));
      continue;
    }
    // Room for the percent sign, two digits and the terminator; only the first three are copied,
    // so a space becomes "%20".
    char escaped[4];
    std::snprintf(escaped, sizeof escaped, "%%%02X", c);
    for (const char e : std::string_view(escaped, 3)) out.push_back(static_cast<char16_t>(e));
  }
  return out;
}

}  // namespace

CBaseDlg::CBaseDlg(UINT templateId, HWND parent, const char* helpTopic)
    : CDialog(FindTemplate(templateId), parent), m_helpTopic(helpTopic != nullptr ? helpTopic : "") {
  EnsureUiLogToEventLog();
}

CBaseDlg::CBaseDlg(const DialogTemplate* dialogTemplate, HWND parent, const char* helpTopic)
    : CDialog(dialogTemplate, parent), m_helpTopic(helpTopic != nullptr ? helpTopic : "") {
  EnsureUiLogToEventLog();
}

INT_PTR CBaseDlg::DoModal() {
  // When the same object is run again, size messages that arrive before OnInitDialog must not be
  // measured against the previous run's size.
  m_sizeKnown = false;
  return CDialog::DoModal();
}

BOOL CBaseDlg::OnInitDialog() {
  const BOOL result = CDialog::OnInitDialog();
  RECT client;
  if (GetClientRect(GetSafeHwnd(), &client)) {
    // A client rectangle starts at 0,0, so right and bottom are the width and height.
    m_width = client.right;
    m_height = client.bottom;
    m_sizeKnown = true;
  }
  return result;
}

void CBaseDlg::OnSize(UINT kind, int clientWidth, int clientHeight) {
  // A minimized size is not stored, so after restoring the difference is taken from the last real
  // size.
  if (!m_sizeKnown || kind == SIZE_MINIMIZED) return;
  const int dx = clientWidth - m_width;
  const int dy = clientHeight - m_height;
  // Stored before SizeChanged runs, so a resize made from there is measured from the new size.
  // Going from 400 to 420 wide passes dx = 20.
  m_width = clientWidth;
  m_height = clientHeight;
  if (dx != 0 || dy != 0) SizeChanged(dx, dy);
}

std::u16string CBaseDlg::BuildHelpUrl(const std::string& topic) {
  if (topic.empty()) return {};
  std::u16string host = CSettingsManager::GetInstance().ReadString("HelpHost");
  while (!host.empty() && host.back() == u'/') host.pop_back();
  if (host.empty()) return {};
  const char16_t* language = basGetLanguage() == kLanguageCzech ? u"cz" : u"en";
  return host + u"/redirect/?to=HELP&LANG=" + language + u"&KEY=" + EncodeQueryValue(topic);
}

BOOL CBaseDlg::OnHelp() {
  if (m_helpTopic.empty()) return FALSE;
  const std::u16string url = BuildHelpUrl(m_helpTopic);
  if (url.empty()) {
    basLogEvent(3, "No help for \"%s\": the HelpHost setting is empty", m_helpTopic.c_str());
    return FALSE;
  }
  const int opened = ShellExecuteW(GetSafeHwnd(), u"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // ShellExecute reports success with a value above 32; lower values are error codes.
  if (opened <= 32) {
    basLogEvent(2, "Unable to open help topic \"%s\", shell error %d", m_helpTopic.c_str(), opened);
    return FALSE;
  }
  return TRUE;
}

BOOL CBaseDlg::EnableItem(UINT controlId, BOOL enable) {
  const HWND control = GetDlgItem(static_cast<int>(controlId));
  if (control == 0) return FALSE;
  EnableWindow(control, enable);
  return TRUE;
}

BOOL CBaseDlg::ShowItem(UINT controlId, BOOL show) {
  const HWND control = GetDlgItem(static_cast<int>(controlId));
  if (control == 0) return FALSE;
  ShowWindow(control, show ? SW_SHOW : SW_HIDE);
  return TRUE;
}

BOOL CBaseDlg::GetItemRect(UINT controlId, RECT& rect) const {
  const HWND control = GetDlgItem(static_cast<int>(controlId));
  RECT screen;
  if (control == 0 || !GetWindowRect(control, &screen)) return FALSE;
  // GetWindowRect gives screen coordinates, while MoveWindow on a child control expects the
  // parent's client coordinates, so both corners are converted.
  POINT topLeft{screen.left, screen.top};
  POINT bottomRight{screen.right, screen.bottom};
  if (!ScreenToClient(GetSafeHwnd(), &topLeft) || !ScreenToClient(GetSafeHwnd(), &bottomRight)) return FALSE;
  rect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
  return TRUE;
}

BOOL CBaseDlg::MoveResizeItem(UINT controlId, int moveRight, int moveDown, int growWider, int growTaller, BOOL repaint) {
  RECT rect;
  if (!GetItemRect(controlId, rect)) return FALSE;
  // A control 50 wide with growWider -80 ends at 0, not -30.
  const int width = std::max(0, static_cast<int>(rect.right - rect.left) + growWider);
  const int height = std::max(0, static_cast<int>(rect.bottom - rect.top) + growTaller);
  return MoveWindow(GetDlgItem(static_cast<int>(controlId)), rect.left + moveRight, rect.top + moveDown, width, height, repaint);
}

DWORD CBaseDlg::FillCombo(UINT controlId, ESettingsKeys key) {
  const HWND control = GetDlgItem(static_cast<int>(controlId));
  if (control == 0) return ERROR_INVALID_WINDOW_HANDLE;
  std::vector<std::u16string> texts;
  // Read before the combo box is touched, so a failure leaves its list intact.
  if (const DWORD code = CSettingsManager::GetInstance().ReadStringList(key, texts); code != 0) return code;
  CComboBox combo(control);
  // ResetContent clears the edit text along with the list, so the text is saved here and put back
  // after filling.
  const std::u16string edited = GetWindowTextString(control);
  combo.ResetContent();
  for (const std::u16string& text : texts) combo.AddString(text.c_str());
  SetWindowTextW(control, edited.c_str());
  return 0;
}

DWORD CBaseDlg::StoreCombo(UINT controlId, ESettingsKeys key) {
  const HWND control = GetDlgItem(static_cast<int>(controlId));
  if (control == 0) return ERROR_INVALID_WINDOW_HANDLE;
  CComboBox combo(control);
  std::vector<std::u16string> texts;
  const int count = combo.GetCount();
  for (int i = 0; i < count; ++i) texts.push_back(combo.GetLBText(i));
  return CSettingsManager::GetInstance().WriteStringList(key, texts);
}

int CBaseDlg::GetComboText(UINT controlId, LPWSTR buffer, int bufferLength, int count) {
  if (buffer != nullptr && bufferLength > 0) buffer[0] = 0;
  const HWND control = GetDlgItem(static_cast<int>(controlId));
  if (control == 0) return -1;
  const std::u16string text = GetWindowTextString(control);
  int copied = 0;
  if (buffer != nullptr && bufferLength > 0) {
    // One place is kept for the terminator: a bufferLength of 4 copies "Pra" from "Prague".
    copied = static_cast<int>(std::min<std::size_t>(text.size(), static_cast<std::size_t>(bufferLength - 1)));
    std::copy_n(text.data(), copied, buffer);
    buffer[copied] = 0;
  }
  if (text.empty() || count <= 0) return copied;

  CComboBox combo(control);
  // Deleting shifts the later indices, so each search starts again from the top until no match is
  // left.
  for (int found = combo.FindStringExact(-1, text.c_str()); found != CB_ERR; found = combo.FindStringExact(-1, text.c_str())) {
    combo.DeleteString(static_cast<UINT>(found));
  }
  // The full text goes into the list even when buffer received a cut copy. With count 10 and ten
  // other entries the list reaches 11, and the last one is then dropped.
  combo.InsertString(0, text.c_str());
  while (combo.GetCount() > count) combo.DeleteString(static_cast<UINT>(combo.GetCount() - 1));
  combo.SetCurSel(0);
  return copied;
}
