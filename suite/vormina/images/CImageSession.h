// What one open handle on a phone-image source keeps: the image it was opened on and the
// class cache.
//
// A class is read whole into one buffer on its first stream read and served from memory
// after that; the cache is compared with the image at most every 20 ms, so changes made
// through this process are seen at once and those of another process (the image tool)
// within that time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "suite/vormina/IDeviceSource.h"
#include "suite/vormina/images/CImageSource.h"
#include "suite/vormina/images/CPhoneImage.h"

class CImageSession : public IDeviceSession {
public:
  explicit CImageSession(std::shared_ptr<CImageSource> source)
      : m_source(std::move(source)), m_image(m_source->Image()) {}

  [[nodiscard]] DWORD GetParameter(CSourceHandle& handle, DWORD capability, DWORD classId, DWORD parameterId,
                                   std::vector<BYTE>& value) override;
  [[nodiscard]] DWORD SetParameter(CSourceHandle& handle, DWORD capability, DWORD classId, DWORD parameterId,
                                   const void* data, DWORD size) override;
  [[nodiscard]] DWORD StreamCount(CSourceHandle& handle, DWORD capability, DWORD classId, DWORD* count) override;
  [[nodiscard]] DWORD ReadStream(CSourceHandle& handle, DWORD capability, DWORD classId, DWORD stream,
                                 std::vector<BYTE>& scratch, const BYTE** content, std::size_t* size) override;
  [[nodiscard]] DWORD CommitStream(CSourceHandle& handle, DWORD capability, DWORD classId, DWORD stream,
                                   const std::vector<BYTE>& data) override;
  void DropCache(DWORD capability) override {
    m_caches.erase(capability);
    m_failedFills.erase(capability);
  }

private:
  // The streams of one class as the image held them: all bytes in one buffer, and per
  // stream number (0 .. count - 1) where its bytes are.
  struct SClassCache {
    struct SSpan {
      std::size_t offset = 0;
      std::size_t size = 0;
    };
    DWORD classId = 0;
    std::uint64_t generation = 0;
    // When it was last compared with the image (monotonic clock, ms).
    std::int64_t checkedMs = 0;
    std::vector<BYTE> bytes;
    std::vector<SSpan> spans;
  };
  [[nodiscard]] DWORD EnsureClassCache(CSourceHandle& handle, DWORD capability, DWORD classId, SClassCache** cache);
  [[nodiscard]] DWORD FillClassCache(CSourceHandle& handle, DWORD capability, DWORD classId, SClassCache** cache);

  const std::shared_ptr<CImageSource> m_source;
  // The image the handle was opened on. It stays the same for the handle's life, also when
  // the file is replaced meanwhile (later opens get the new one).
  const std::shared_ptr<CPhoneImage> m_image;
  std::map<DWORD, SClassCache> m_caches;  // capability -> cache of its selected class
  // A class whose fill failed, with the code, until the image changes: a damaged class is
  // not read whole again for every stream asked of it.
  struct SFailedFill {
    DWORD classId = 0;
    std::uint64_t generation = 0;
    std::int64_t checkedMs = 0;
    DWORD code = 0;
  };
  std::map<DWORD, SFailedFill> m_failedFills;  // capability -> its last failed fill
};
