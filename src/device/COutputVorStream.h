// Writes one device stream in sequence; Commit makes it final, Abort leaves the old content.
#pragma once

#include "src/device/CVorDataSource.h"
#include "src/streams/COutputStream.h"

// Used for exactly one stream: Init, any number of Write (at consecutive offsets from 0), then
// Commit or Abort (the codec calls one of them), then Close. The handle stays the caller's.
class COutputVorStream : public COutputStream {
public:
  COutputVorStream() = default;
  ~COutputVorStream() override;
  COutputVorStream(const COutputVorStream&) = delete;
  COutputVorStream& operator=(const COutputVorStream&) = delete;

  // Targets stream `streamId` (its low 16 bits) of the selected class of the capability.
  // Returns 0.
  DWORD Init(HSOURCE source, DWORD capability, DWORD streamId);

  // Appends at the byte total written so far; a count of 0 makes no device call. A device
  // that writes fewer bytes than asked gives 635 ("*: Not all data has been written!!!\n").
  [[nodiscard]] DWORD Write(const void* data, DWORD count) override;
  [[nodiscard]] DWORD Commit() override;
  DWORD Abort() override;

  DWORD GetTotal() const { return m_total; }

private:
  // Refers to the caller's handle without owning it; detached before destruction.
  CVorDataSource m_source;
  DWORD m_capability = 0;
  WORD m_streamId = 0;
  DWORD m_total = 0;
};
