/*
 * Walks a run of tagged items and turns their values into typed handler calls. ProcessSubStream
 * reads a header, wraps the item's data in a sub-stream of the stated length, lets ProcessItem
 * pick a reader by format, then closes the sub-stream to reach the next header. Nested items
 * re-enter the same walk and share its scratch buffer, decoded text and depth counter. Handler
 * errors are remembered while the walk goes on; damage and unknown content travel separately in
 * the flags word.
 */
#include "src/streams/CStreamProcessing.h"

#include <new>

#include "platform/win/WinError.h"
#include "src/core/Log.h"
#include "src/streams/ByteOrder.h"
#include "src/streams/StreamReading.h"

namespace {

// Keeps the nesting depth right however the nested walk is left.
class CDepthGuard {
public:
  explicit CDepthGuard(unsigned& depth) : m_depth(depth) { ++m_depth; }
  ~CDepthGuard() { --m_depth; }
  CDepthGuard(const CDepthGuard&) = delete;
  CDepthGuard& operator=(const CDepthGuard&) = delete;

private:
  unsigned& m_depth;
};

}  // namespace

DWORD CStreamProcessing::ProcessSubStream(CInputStream& input, DWORD& flags, CMemBuffer& buffer) {
  flags = 0;
  DWORD result = 0;
  for (;;) {
    BYTE headerBytes[kItemHeaderSize];
    DWORD count = sizeof(headerBytes);
    // `count` goes in as the wanted size and comes back as the bytes really read, so a short read
    // is not an error by itself.
    DWORD error = ReadFull(input, headerBytes, count);
    if (error != 0) {
      TraceLog("Unable to read stream item header, error 0x%08X", error);
      result = error;
    }
    if (error != 0 || count < sizeof(headerBytes)) {
      // No byte at all is the normal end of the run.
      if (count != 0 && count < sizeof(headerBytes)) {
        TraceLog("Part of item header has been read");
        flags |= STREAM_FLAG_DAMAGED;
      }
      return result;
    }
    const StreamItemHeader header = DecodeItemHeader(headerBytes);

    CInputSubStream item;
    error = item.Init(input, header.length);
    if (error != 0) {
      TraceLog("Unable to initialize substream, error 0x%08X", error);
      // Without a sub-stream the item's end cannot be found, so the walk stops here instead of
      // going on as it does after a handler error.
      return error;
    }
    error = ProcessItem(header, item, flags, buffer);
    if (error != 0) {
      TraceLog("ProcessSubStream() failed with 0x%08X error", error);
      // A later error replaces an earlier one: if item 1 gives 8 and item 3 gives 635, the walk
      // returns 635.
      result = error;
    }
    // Has to run for failed and unhandled items too; data left unread would otherwise be taken for
    // the next header.
    error = item.Close();
    if (error != 0) {
      TraceLog("Unable to stream substream content, error 0x%08X", error);
      result = error;
    }
  }
}

DWORD CStreamProcessing::ProcessItem(const StreamItemHeader& header, CInputSubStream& input,
                                     DWORD& flags, CMemBuffer& buffer) {
  switch (header.format) {
    case ITEM_FORMAT_NESTED:
      return ProcessNested(input, flags, buffer);
    case ITEM_FORMAT_WTEXT:
      return ProcessWideText(header, input, flags, buffer);
    case ITEM_FORMAT_ATEXT:
      return ProcessAnsiText(header, input, flags, buffer);
    case ITEM_FORMAT_DWORD:
    case ITEM_FORMAT_TIME:
      return ProcessValue(header, input, flags);
    case ITEM_FORMAT_BLOB:
      return ProcessBLOB(header, input, flags, buffer);
    default:
      // The item's data is skipped when the walk closes the item.
      TraceLog("Unhandled format found: 0x%04X", header.format);
      flags |= STREAM_FLAG_UNKNOWN;
      return 0;
  }
}

DWORD CStreamProcessing::ProcessNested(CInputSubStream& input, DWORD& flags, CMemBuffer& buffer) {
  // The outermost run is walked at depth 0, so 32 nested levels are entered and the next one is
  // refused. Returning 0 leaves its data for the walk to skip.
  if (m_depth >= kMaxNestingDepth) {
    TraceLog("Items nested too deeply, nested item skipped");
    flags |= STREAM_FLAG_DAMAGED;
    return 0;
  }
  CDepthGuard guard(m_depth);
  // The nested walk starts its own word; ORing it in keeps what earlier items found.
  DWORD nestedFlags = 0;
  const DWORD result = ProcessSubStream(input, nestedFlags, buffer);
  flags |= nestedFlags;
  return result;
}

DWORD CStreamProcessing::ProcessWideText(const StreamItemHeader& header, CInputSubStream& input,
                                         DWORD& flags, CMemBuffer& buffer) {
  // Checked before any memory is reserved. Exactly 204800 bytes (102400 units) still pass; after a
  // refusal the walk skips the item and goes on with the next.
  if (header.length > kMaxWideTextBytes) {
    TraceLog("Strange looking text size");
    return ERROR_VOR_GENERIC;
  }
  const BufferRead read = ReadIntoBuffer(input, buffer, header.length, sizeof(WCHAR));
  if (read.outOfMemory) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  if (read.error != 0) {
    TraceLog("Unable to read text from the stream, error 0x%08X", read.error);
    return read.error;
  }
  if (read.bytesRead < header.length) {
    TraceLog("Not whole text has been read");
    flags |= STREAM_FLAG_DAMAGED;
  }
  try {
    m_text.clear();
    // A cut-short text is still delivered with what came, and an odd last byte is dropped: 7 bytes
    // give 3 units.
    AppendUtf16LE(buffer.GetData(), read.bytesRead / 2, m_text);
  } catch (const std::bad_alloc&) {
    VOR_LOG_ALLOC_FAILURE(read.bytesRead + sizeof(WCHAR));
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  return OnText(header.type, m_text.c_str(), flags);
}

DWORD CStreamProcessing::ProcessAnsiText(const StreamItemHeader& header, CInputSubStream& input,
                                         DWORD& flags, CMemBuffer& buffer) {
  if (header.length > kMaxAnsiTextBytes) {
    TraceLog("Strange looking text size");
    return ERROR_VOR_GENERIC;
  }
  const BufferRead read = ReadIntoBuffer(input, buffer, header.length, 1);
  if (read.outOfMemory) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  if (read.error != 0) {
    TraceLog("Unable to read text from the stream, error 0x%08X", read.error);
    return read.error;
  }
  if (read.bytesRead < header.length) {
    TraceLog("Not whole text has been read");
    flags |= STREAM_FLAG_DAMAGED;
  }
  // Room for this byte comes from the extra 1 passed to ReadIntoBuffer: with all header.length
  // bytes read, the terminator lands just behind them.
  buffer.GetData()[read.bytesRead] = 0;
  return OnAnsiText(header.type, reinterpret_cast<const char*>(buffer.GetData()), flags);
}

// The stated length is not consulted here. A 6-byte item gives a value from its first 4 bytes and
// closing it skips the other 2; a 2-byte item is flagged as damaged and reaches no handler.
DWORD CStreamProcessing::ProcessValue(const StreamItemHeader& header, CInputSubStream& input,
                                      DWORD& flags) {
  const bool isTime = header.format == ITEM_FORMAT_TIME;
  BYTE bytes[4];
  DWORD count = sizeof(bytes);
  const DWORD error = ReadFull(input, bytes, count);
  if (error != 0) {
    if (isTime) {
      TraceLog("Unable to read time_t value, error 0x%08X", error);
    } else {
      TraceLog("Unable to read DWORD value, error 0x%08X", error);
    }
    return error;
  }
  if (count < sizeof(bytes)) {
    TraceLog("Not whole DWORD read");
    flags |= STREAM_FLAG_DAMAGED;
    return 0;
  }
  const DWORD value = LoadU32LE(bytes);
  return isTime ? OnTime(header.type, value, flags) : OnDWORD(header.type, value, flags);
}

DWORD CStreamProcessing::ProcessBLOB(const StreamItemHeader& header, CInputSubStream& input,
                                     DWORD& flags, CMemBuffer& buffer) {
  const BufferRead read = ReadIntoBuffer(input, buffer, header.length, 0);
  if (read.outOfMemory) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  if (read.error != 0) {
    TraceLog("Unable to read BLOB from the stream, error 0x%08X", read.error);
    return read.error;
  }
  // Unlike a text, a partial BLOB is withheld from the handler, so a target keeps the data it had.
  if (read.bytesRead < header.length) {
    TraceLog("Not whole BLOB read");
    flags |= STREAM_FLAG_DAMAGED;
    return 0;
  }
  return OnBLOB(header.type, buffer.GetData(), header.length, flags);
}

// An override replaces this flagging as well: unless it sets the flag itself, as
// CPictureStreamProcessing::OnText does not, unhandled types go unreported in `flags`.
DWORD CStreamProcessing::OnText(WORD type, const WCHAR* text, DWORD& flags) {
  flags |= STREAM_FLAG_UNKNOWN;
  return 0;
}

DWORD CStreamProcessing::OnAnsiText(WORD type, const char* text, DWORD& flags) {
  flags |= STREAM_FLAG_UNKNOWN;
  return 0;
}

DWORD CStreamProcessing::OnDWORD(WORD type, DWORD value, DWORD& flags) {
  flags |= STREAM_FLAG_UNKNOWN;
  return 0;
}

DWORD CStreamProcessing::OnTime(WORD type, DWORD time, DWORD& flags) {
  flags |= STREAM_FLAG_UNKNOWN;
  return 0;
}

DWORD CStreamProcessing::OnBLOB(WORD type, const BYTE* data, DWORD size, DWORD& flags) {
  flags |= STREAM_FLAG_UNKNOWN;
  return 0;
}
