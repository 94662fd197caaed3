/*
 * Keeps icons in a shared data block whose mutex guards the vector. Create must succeed before
 * icons can be added; without the block, adding returns -1 and reads give empty results. An icon's
 * index is its position in the vector.
 */
#include "platform/ui/CImageList.h"

#include "platform/ui/Icons.h"

QIcon CImageList::Data::At(int index) const {
  std::lock_guard lock(m_mutex);
  if (index < 0 || static_cast<std::size_t>(index) >= m_icons.size()) return {};
  return m_icons[static_cast<std::size_t>(index)];
}

BOOL CImageList::Create(int cx, int cy) {
  // A list that already has data is refused; DeleteImageList has to come first.
  if (m_data || cx <= 0 || cy <= 0) return FALSE;
  m_data = std::make_shared<Data>();
  m_data->m_size = QSize(cx, cy);
  return TRUE;
}

// Drops only this object's reference; another holder of the block keeps its icons.
void CImageList::DeleteImageList() { m_data.reset(); }

int CImageList::Add(HICON icon) { return Add(vorIconFromHandle(icon)); }

int CImageList::Add(const QIcon& icon) {
  if (!m_data || icon.isNull()) return -1;
  std::lock_guard lock(m_data->m_mutex);
  m_data->m_icons.push_back(icon);
  return static_cast<int>(m_data->m_icons.size() - 1);
}

int CImageList::Replace(int index, HICON icon) {
  // Handed on before the lock is taken, because Add locks the same mutex.
  if (index == -1) return Add(icon);
  const QIcon image = vorIconFromHandle(icon);
  if (!m_data || image.isNull()) return -1;
  std::lock_guard lock(m_data->m_mutex);
  if (index < 0 || static_cast<std::size_t>(index) >= m_data->m_icons.size()) return -1;
  m_data->m_icons[static_cast<std::size_t>(index)] = image;
  return index;
}

BOOL CImageList::Remove(int index) {
  if (!m_data) return FALSE;
  std::lock_guard lock(m_data->m_mutex);
  if (index < 0 || static_cast<std::size_t>(index) >= m_data->m_icons.size()) return FALSE;
  // Later icons move down: after removing index 1, the former index 2 is found at 1.
  m_data->m_icons.erase(m_data->m_icons.begin() + index);
  return TRUE;
}

void CImageList::RemoveAll() {
  if (!m_data) return;
  std::lock_guard lock(m_data->m_mutex);
  m_data->m_icons.clear();
}

int CImageList::GetImageCount() const {
  if (!m_data) return 0;
  std::lock_guard lock(m_data->m_mutex);
  return static_cast<int>(m_data->m_icons.size());
}

SIZE CImageList::GetIconSize() const {
  if (!m_data) return SIZE{};
  return SIZE{m_data->m_size.width(), m_data->m_size.height()};
}

QIcon CImageList::GetIcon(int index) const { return m_data ? m_data->At(index) : QIcon(); }

HICON CImageList::ExtractIcon(int index) const {
  const QIcon icon = GetIcon(index);
  return icon.isNull() ? 0 : vorCreateIcon(icon);
}
