#include "suite/vormina/images/CImageSource.h"

#include <algorithm>

#include "suite/vormina/VorIds.h"

CImageSource::CImageSource(DWORD sourceId, std::shared_ptr<CPhoneImage> image, SImageSourceInfo info)
    : m_sourceId(sourceId), m_image(std::move(image)), m_info(std::move(info)) {}

void CImageSource::GetLabel(std::u16string& label) const {
  std::lock_guard guard(m_mutex);
  label = m_info.label;
}

VOR_UNIQUE_ID CImageSource::GetUniqueId() const {
  std::lock_guard guard(m_mutex);
  return m_info.uniqueId;
}

DWORD CImageSource::GetState() const {
  std::lock_guard guard(m_mutex);
  // A source whose image has gone is as good as disconnected.
  return m_info.state | (m_available ? 0u : 1u);
}

DWORD CImageSource::GetClasses(DWORD capability, std::vector<DWORD>& classes) const {
  std::lock_guard guard(m_mutex);
  classes.clear();
  for (DWORD classId : m_info.classes) {
    if (ClassCapability(classId) == capability) {
      classes.push_back(classId);
    }
  }
  return 0;
}

DWORD CImageSource::TestCapability(DWORD capability, DWORD* supported) const {
  if (supported == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  std::lock_guard guard(m_mutex);
  const auto found = m_info.capabilities.find(capability);
  *supported = found == m_info.capabilities.end() ? 0 : found->second;
  return 0;
}

std::shared_ptr<CPhoneImage> CImageSource::Image() const {
  std::lock_guard guard(m_mutex);
  return m_image;
}

SImageSourceInfo CImageSource::Info() const {
  std::lock_guard guard(m_mutex);
  return m_info;
}

std::int64_t CImageSource::RowId() const {
  std::lock_guard guard(m_mutex);
  return m_info.rowId;
}

bool CImageSource::HasClass(DWORD classId) const {
  std::lock_guard guard(m_mutex);
  return std::find(m_info.classes.begin(), m_info.classes.end(), classId) != m_info.classes.end();
}

DWORD CImageSource::ParentSourceId() const {
  std::lock_guard guard(m_mutex);
  return m_parentSourceId;
}

void CImageSource::SetParentSourceId(DWORD parent) {
  std::lock_guard guard(m_mutex);
  m_parentSourceId = parent;
}

bool CImageSource::IsAvailable() const {
  std::lock_guard guard(m_mutex);
  return m_available;
}

void CImageSource::SetAvailable(bool available) {
  std::lock_guard guard(m_mutex);
  m_available = available;
}

void CImageSource::Update(std::shared_ptr<CPhoneImage> image, SImageSourceInfo info) {
  std::lock_guard guard(m_mutex);
  m_image = std::move(image);
  m_info = std::move(info);
  m_available = true;
}
