/*
 * Holds a snapshot of one source under m_mutex (its image, its info, its parent id and whether it
 * is available) and answers questions from it without touching the database. Update swaps image
 * and info together under one lock, so a reader cannot see half of a change. OpenSession and
 * OpenFiles hand out objects bound to the image current at that moment, while InstallApplication
 * writes a row into that image's database. Work on the image goes through a shared_ptr copied by
 * Image(), so an Update on another thread cannot destroy it midway.
 */
#include "suite/vormina/images/CImageSource.h"

#include <algorithm>

#include "suite/vormina/VorIds.h"
#include "suite/vormina/images/CImageFiles.h"
#include "suite/vormina/images/CImageProvider.h"
#include "suite/vormina/images/CImageSession.h"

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

// The lowest bit is set either by the image's own state or by a missing image: a state of 0x20
// comes back as 0x21 while m_available is false.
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

// The parent is kept beside m_info, not in it, so Update leaves it as it was; new info with
// another parent needs its own call here.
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

DWORD CImageSource::Status() const {
  std::lock_guard guard(m_mutex);
  return m_info.status;
}

DWORD CImageSource::Platform() const {
  std::lock_guard guard(m_mutex);
  return m_info.platform;
}

DWORD CImageSource::OpenSession(std::unique_ptr<IDeviceSession>* session) {
  std::shared_ptr<CImageSource> self = std::static_pointer_cast<CImageSource>(shared_from_this());
  // This has to run while self is still filled, since the next statement moves it into the
  // session. shared_from_this also needs this object to be owned by a shared_ptr already.
  CImageProvider::Instance()->WatchSource(m_sourceId, *self->Image(), self->RowId());
  *session = std::make_unique<CImageSession>(std::move(self));
  return 0;
}

DWORD CImageSource::OpenFiles(std::unique_ptr<IDeviceFiles>* files) {
  // The files of the image as it is now: a replaced file is the one a new open gets.
  *files = std::make_unique<CImageFiles>(Image(), RowId());
  return 0;
}

DWORD CImageSource::InstallApplication(const SDeviceApplication& application) {
  const std::shared_ptr<CPhoneImage> image = Image();
  // The image's lock is taken first, and RowId() takes m_mutex inside it. No method here calls
  // into the image while holding m_mutex; doing so would reverse the order and could deadlock with
  // this one.
  std::lock_guard guard(image->Lock());
  CSqliteStatement statement;
  if (const DWORD code = image->Db().Prepare(
          "INSERT INTO installed_apps(source, name, kind, size, data, value1, value2, value3, value4, installed) "
          "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
          statement)) {
    return code;
  }
  (void)statement.BindInt(1, RowId());
  (void)statement.BindText(2, application.name);
  (void)statement.BindText(3, application.kind);
  (void)statement.BindInt(4, static_cast<std::int64_t>(application.content.size()));
  if (const DWORD code = statement.BindBlob(5, application.content.data(), application.content.size())) {
    return code;
  }
  (void)statement.BindInt(6, application.values[0]);
  (void)statement.BindInt(7, application.values[1]);
  (void)statement.BindInt(8, application.values[2]);
  (void)statement.BindInt(9, application.values[3]);
  (void)statement.BindInt(10, WallClockMs() / 1000);
  if (const DWORD code = statement.Run()) {
    return code;
  }
  // Db() is used directly here, so the generation has to be raised by hand, or caches that compare
  // it would miss the new row.
  image->BumpGeneration();
  return 0;
}
