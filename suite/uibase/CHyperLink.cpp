/*
 * Opens the stored address when the label reports a click.
 */
#include "suite/uibase/CHyperLink.h"

#include "platform/win/ShellExecute.h"
#include "suite/support/EventLog.h"

bool CHyperLink::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED || m_url.empty()) return false;
  const int opened = ShellExecuteW(GetParent(GetSafeHwnd()), u"open", m_url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  if (opened <= 32) basLogEvent(2, "Unable to open link, shell error %d", opened);
  // False even after opening, so the click still goes on to the dialog.
  return false;
}
