// Base of every record codec of a capability class (call, USSD, SMS and phonebook records):
// the in-memory form of one device stream, which decodes itself from an input stream and
// encodes itself into an output stream.
//
// Contract for every codec derived from it:
// - ProcessStream distinguishes a failing source from bad data. A failing Read stops the
//   decode and its code is returned; short or inconsistent data sets STREAM_FLAG_DAMAGED
//   (unknown content STREAM_FLAG_UNKNOWN), returns 0, and what was decoded stays.
// - CreateStream writes the record and commits the output; on any failure it aborts the
//   output and returns the code, so no half-written record is ever kept.
// - GetStreamSize is exactly the number of bytes CreateStream writes.
//
// A derived class that overrides the virtual ProcessStream hides the one-argument form;
// add `using CClassStream::ProcessStream;` to keep it callable on the derived type.
#pragma once

#include "src/streams/CInputStream.h"
#include "src/streams/CMemBuffer.h"
#include "src/streams/COutputStream.h"
#include "src/streams/StreamFlags.h"

class CClassStream {
public:
  explicit CClassStream(DWORD streamId) : m_streamId(streamId) {}
  virtual ~CClassStream() = default;

  // Decodes from `input`, using `buffer` for temporary data.
  [[nodiscard]] virtual DWORD ProcessStream(CInputStream& input, CMemBuffer& buffer) = 0;
  // Frees the record's content and returns to the empty state.
  virtual DWORD FreeContent() = 0;
  // Encodes into `output`, then commits it (aborts it on failure).
  [[nodiscard]] virtual DWORD CreateStream(COutputStream& output) const = 0;
  // Encodes into a COutputNullStream and returns its total.
  [[nodiscard]] virtual DWORD GetStreamSize() const;
  [[nodiscard]] virtual bool IsModified() const { return (m_flags & STREAM_FLAG_MODIFIED) != 0; }
  // True when the record holds nothing worth storing.
  [[nodiscard]] virtual bool IsEmpty() const = 0;
  virtual void SetModified(bool modified);

  // Decodes with a scratch buffer of its own (freed before returning).
  [[nodiscard]] DWORD ProcessStream(CInputStream& input);

  [[nodiscard]] DWORD GetStreamId() const { return m_streamId; }
  void SetStreamId(DWORD streamId) { m_streamId = streamId; }
  [[nodiscard]] DWORD GetFlags() const { return m_flags; }
  void SetFlags(DWORD flags) { ChangeFlags(flags); }
  void AddFlags(DWORD flags) { ChangeFlags(m_flags | flags); }
  void ClearFlags(DWORD flags) { ChangeFlags(m_flags & ~flags); }

protected:
  // Called after the synchronization status (STREAM_SYNC_STATUS_MASK) changed.
  virtual void OnSyncStatusChanged() {}

  CClassStream(const CClassStream&) = default;
  CClassStream& operator=(const CClassStream&) = default;

private:
  void ChangeFlags(DWORD flags) {
    const DWORD previous = m_flags;
    m_flags = flags;
    if (((previous ^ flags) & STREAM_SYNC_STATUS_MASK) != 0) {
      OnSyncStatusChanged();
    }
  }

  DWORD m_streamId = 0;
  DWORD m_flags = 0;
};
