// Reader of tagged item runs (see TaggedItem.h): walks the items and hands every value to a
// typed handler. Specialisations override handlers, never the walk.
//
// Tolerance: a damaged item never aborts the walk. A cut-short header or value ORs
// STREAM_FLAG_DAMAGED into the flags word, an unknown format or an unhandled value ORs
// STREAM_FLAG_UNKNOWN, a handler error becomes the returned result, and every item's unread
// data is skipped so the next header is found where the length says. The walk ends at the
// end of the input; a failing source ends it too and its code is returned.
//
// An object runs one walk at a time (it keeps the nesting depth and a text buffer).
//
// Values handed to handlers (texts, BLOB bytes) live in scratch memory that the next item
// reuses: a handler that keeps a value copies it.
#pragma once

#include <string>

#include "src/streams/CInputSubStream.h"
#include "src/streams/CMemBuffer.h"
#include "src/streams/StreamFlags.h"
#include "src/streams/TaggedItem.h"

class CStreamProcessing {
public:
  // Text lengths above these bounds are rejected whole (635); they guard against a corrupt
  // length field.
  static constexpr DWORD kMaxWideTextBytes = 204800;
  static constexpr DWORD kMaxAnsiTextBytes = 102400;
  // Nested runs deeper than this are not entered (STREAM_FLAG_DAMAGED, the data is skipped),
  // so a crafted payload of nested headers cannot exhaust the stack.
  static constexpr unsigned kMaxNestingDepth = 32;

  CStreamProcessing() = default;
  virtual ~CStreamProcessing() = default;

  // Sets `flags` to 0, then reads every item of `input` to its end. Returns the last error
  // met, 0 when none.
  [[nodiscard]] DWORD ProcessSubStream(CInputStream& input, DWORD& flags, CMemBuffer& buffer);

  // Dispatches one item by its format. A nested run is walked with a flags word of its own
  // that is then ORed into `flags`, so findings of earlier items are never erased.
  [[nodiscard]] virtual DWORD ProcessItem(const StreamItemHeader& header, CInputSubStream& input,
                                          DWORD& flags, CMemBuffer& buffer);

  // Handlers. The defaults OR STREAM_FLAG_UNKNOWN into `flags` and return 0.
  virtual DWORD OnText(WORD type, const WCHAR* text, DWORD& flags);
  virtual DWORD OnAnsiText(WORD type, const char* text, DWORD& flags);
  virtual DWORD OnDWORD(WORD type, DWORD value, DWORD& flags);
  virtual DWORD OnTime(WORD type, DWORD time, DWORD& flags);
  virtual DWORD OnBLOB(WORD type, const BYTE* data, DWORD size, DWORD& flags);

private:
  [[nodiscard]] DWORD ProcessNested(CInputSubStream& input, DWORD& flags, CMemBuffer& buffer);
  [[nodiscard]] DWORD ProcessWideText(const StreamItemHeader& header, CInputSubStream& input,
                                      DWORD& flags, CMemBuffer& buffer);
  [[nodiscard]] DWORD ProcessAnsiText(const StreamItemHeader& header, CInputSubStream& input,
                                      DWORD& flags, CMemBuffer& buffer);
  [[nodiscard]] DWORD ProcessValue(const StreamItemHeader& header, CInputSubStream& input,
                                   DWORD& flags);
  [[nodiscard]] DWORD ProcessBLOB(const StreamItemHeader& header, CInputSubStream& input,
                                  DWORD& flags, CMemBuffer& buffer);

  unsigned m_depth = 0;
  // Decoded wide text handed to OnText; kept to reuse its capacity across items.
  std::u16string m_text;
};
