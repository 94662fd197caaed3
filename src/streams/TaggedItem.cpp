/*
 * Converts item headers to and from eight little-endian bytes at fixed offsets 0, 2 and 4, and
 * writes whole items header first. The byte-wise stores keep the layout independent of struct
 * padding.
 */
#include "src/streams/TaggedItem.h"

#include "src/core/Log.h"
#include "src/streams/ByteOrder.h"

void EncodeItemHeader(const StreamItemHeader& header, BYTE (&bytes)[kItemHeaderSize]) {
  StoreU16LE(bytes, header.format);
  StoreU16LE(bytes + 2, header.type);
  StoreU32LE(bytes + 4, header.length);
}

StreamItemHeader DecodeItemHeader(const BYTE (&bytes)[kItemHeaderSize]) {
  StreamItemHeader header;
  header.format = LoadU16LE(bytes);
  header.type = LoadU16LE(bytes + 2);
  header.length = LoadU32LE(bytes + 4);
  return header;
}

DWORD WriteItem(COutputStream& output, WORD format, WORD type, const void* data, DWORD length) {
  BYTE bytes[kItemHeaderSize];
  EncodeItemHeader(StreamItemHeader{format, type, length}, bytes);
  DWORD error = output.Write(bytes, sizeof(bytes));
  if (error != 0) {
    TraceLog("Unable to write item header, error 0x%08X", error);
    return error;
  }
  // The header is already in the output here, so a failure leaves it there without its complete
  // data.
  error = output.Write(data, length);
  if (error != 0) {
    TraceLog("Unable to write item data, error 0x%08X", error);
  }
  return error;
}
