// The cache library's source object for a source that lives in a phone image.
//
// One object per source id for the life of the process, so a pointer handed out by
// vorGetSourceObject never dangles. What it tells is a snapshot of the image, refreshed when
// the image changes (Refresh); readers see either the old or the new snapshot, whole.
#pragma once

#include <memory>
#include <mutex>

#include "suite/vormina/images/CPhoneImage.h"
#include "suite/vormina/IDeviceSource.h"

class CImageSource : public IDeviceSource {
public:
  CImageSource(DWORD sourceId, std::shared_ptr<CPhoneImage> image, SImageSourceInfo info);

  void GetLabel(std::u16string& label) const override;
  VOR_UNIQUE_ID GetUniqueId() const override;
  DWORD GetState() const override;
  DWORD GetNumber() const override { return m_sourceId; }
  DWORD GetClasses(DWORD capability, std::vector<DWORD>& classes) const override;
  DWORD TestCapability(DWORD capability, DWORD* supported) const override;

  const char* ProviderName() const override { return "image"; }
  DWORD Status() const override;
  DWORD Platform() const override;
  [[nodiscard]] DWORD OpenSession(std::unique_ptr<IDeviceSession>* session) override;
  [[nodiscard]] DWORD OpenFiles(std::unique_ptr<IDeviceFiles>* files) override;
  [[nodiscard]] DWORD InstallApplication(const SDeviceApplication& application) override;

  DWORD SourceId() const { return m_sourceId; }
  // The image may be replaced when the file at its path was replaced by a new one.
  std::shared_ptr<CPhoneImage> Image() const;
  SImageSourceInfo Info() const;
  std::int64_t RowId() const;
  bool HasClass(DWORD classId) const override;
  // The source id of the parent source, 0 when there is none.
  DWORD ParentSourceId() const override;
  void SetParentSourceId(DWORD parent);
  // False once its image has left the phones folder.
  bool IsAvailable() const override;
  void SetAvailable(bool available);

  void Update(std::shared_ptr<CPhoneImage> image, SImageSourceInfo info);

private:
  const DWORD m_sourceId;
  mutable std::mutex m_mutex;
  std::shared_ptr<CPhoneImage> m_image;
  SImageSourceInfo m_info;
  DWORD m_parentSourceId = 0;
  bool m_available = true;
};
