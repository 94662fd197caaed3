/*
 * Runs a record codec against a device stream in either direction. The source handle, the
 * capability and the record's own stream id pick the stream. The write variant that takes a class
 * selects it first, while the other two functions rely on the class already selected.
 */
#include "src/device/ComVorStream.h"

#include "src/core/Log.h"
#include "src/device/CInputVorStream.h"
#include "src/device/COutputVorStream.h"

DWORD comWriteVorStream(HSOURCE source, DWORD capability, const CClassStream& stream) {
  COutputVorStream output;
  (void)output.Init(source, capability, stream.GetStreamId());
  const DWORD code = stream.CreateStream(output);
  output.Close();
  return code;
}

DWORD comSelectWriteVorStream(HSOURCE source, DWORD capability, DWORD classId, const CClassStream& stream) {
  if (const DWORD code = vorSelectClass(source, capability, classId); code != 0) {
    return code;
  }
  return comWriteVorStream(source, capability, stream);
}

DWORD comReadVorStream(HSOURCE source, DWORD capability, CClassStream& stream) {
  // Whatever the codec finds wrong record after record in one stream is logged once, counted.
  const CLogRepeats repeats;
  CInputVorStream input;
  DWORD code = input.Open(source, capability, stream.GetStreamId());
  if (code == 0) {
    code = stream.ProcessStream(input);
    if (code != 0) {
      ErrorLog("*: Stream processing failed with 0x%08X error...\n", code);
      // A failed open leaves the record as it was; only a failed decode empties it.
      stream.FreeContent();
    }
  }
  input.Close();
  return code;
}
