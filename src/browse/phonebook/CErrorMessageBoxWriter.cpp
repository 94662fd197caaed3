/*
 * Shows a failure text in a message box, owned by the active window where there is one.
 */
#include "src/browse/phonebook/CErrorMessageBoxWriter.h"

#include "suite/vormina/VorminaApi.h"

void CErrorMessageBoxWriter::LogError(const std::u16string& text) {
  if (m_showOnce && !m_notYetShown.load()) {
    return;
  }
  HWND owner = vorGetActiveWnd();
  if (owner == 0) {
    owner = m_fallbackOwner;
  }
  // Set before the box opens, so failures arriving meanwhile are already held back.
  m_notYetShown = false;
  (void)vorMessageBoxW(owner, text.c_str(), nullptr, 0, nullptr);
}
