// What one open handle on an Android phone holds: the contacts it has read (so the two reads
// of every stream, its size and its bytes, see the same list) and the answers to the
// phonebook's parameters.
#pragma once

#include <memory>
#include <vector>

#include "suite/vormina/IDeviceSource.h"
#include "suite/vormina/android/CAndroidSource.h"

class CAndroidSession : public IDeviceSession {
public:
  explicit CAndroidSession(std::shared_ptr<CAndroidSource> source) : m_source(std::move(source)) {}

  [[nodiscard]] DWORD GetParameter(CSourceHandle& handle, DWORD capability, DWORD classId, DWORD parameterId,
                                   std::vector<BYTE>& value) override;
  [[nodiscard]] DWORD SetParameter(CSourceHandle& handle, DWORD capability, DWORD classId, DWORD parameterId,
                                   const void* data, DWORD size) override;
  [[nodiscard]] DWORD StreamCount(CSourceHandle& handle, DWORD capability, DWORD classId, DWORD* count) override;
  [[nodiscard]] DWORD ReadStream(CSourceHandle& handle, DWORD capability, DWORD classId, DWORD stream,
                                 std::vector<BYTE>& scratch, const BYTE** content, std::size_t* size) override;
  [[nodiscard]] DWORD CommitStream(CSourceHandle& handle, DWORD capability, DWORD classId, DWORD stream,
                                   const std::vector<BYTE>& data) override;
  void DropCache(DWORD capability) override;

private:
  [[nodiscard]] DWORD Entries(CSourceHandle& handle);

  std::shared_ptr<CAndroidSource> m_source;
  std::shared_ptr<const std::vector<SContactEntry>> m_entries;
};
