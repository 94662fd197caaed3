// A bounded view of a parent input stream: at most `length` bytes of it, read in place.
// Every tagged item's data is read through one, so a handler can never read into the next
// item, and Close skips whatever the handler left so the next header is found where the
// length says.
#pragma once

#include "src/streams/CInputStream.h"

class CInputSubStream : public CInputStream {
public:
  // Sets the parent (not owned; it must outlive the view) and the byte count; returns 0.
  [[nodiscard]] DWORD Init(CInputStream& parent, DWORD length);

  // Clamped to the bytes left. A request that clamps to 0 returns 0 without touching the
  // parent. A parent failure is logged "Unable to read from parent stream, error 0x%08X"
  // and returned, with the bytes left unchanged.
  [[nodiscard]] DWORD Read(void* buffer, DWORD& count) override;
  // As Read; "Unable to skip data of parent stream, error 0x%08X".
  [[nodiscard]] DWORD Skip(DWORD& count) override;
  // Skips the bytes left ("Unable to skip rest of the substream, error 0x%08X"), then runs
  // the base Close ("CInputStream::Free() failed with 0x%08X error").
  DWORD Close() override;
  // The smaller of the bytes left in the view and what the parent holds; unknown when the
  // parent cannot tell (the view's own count came from the data and proves nothing).
  [[nodiscard]] DWORD GetRemaining() const override;

private:
  CInputStream* m_parent = nullptr;
  DWORD m_remaining = 0;
};
