/*
 * Passes read callbacks on to a task; OnCount must come first, since OnPosition shows its stored
 * total.
 */
#include "src/contacts/CReadClass2TaskProgress.h"

void CReadClass2TaskProgress::OnCount(DWORD count) {
  m_target.SetProgressRange(0, count);
  m_total = count;
}

void CReadClass2TaskProgress::OnPosition(DWORD position) {
  m_target.SetProgressPos(position);
  if (!m_format.empty()) {
    m_target.FormatDescription(m_format, {position, m_total});
  }
}
