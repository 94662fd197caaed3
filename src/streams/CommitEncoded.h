// The edge of every record's CreateStream: the record is encoded, then the output committed;
// on any failure, a thrown one included, the output is aborted so no half-written record is
// kept, and the code is returned (8 for out of memory, 0xFFFFFFFF with the internal-error
// line for anything else thrown).
#pragma once

#include <new>

#include "platform/win/WinError.h"
#include "src/core/Log.h"
#include "src/streams/COutputStream.h"

// encode is a DWORD() callable that writes the record into output.
template <typename Encode>
[[nodiscard]] DWORD CommitEncoded(COutputStream& output, const char* moduleName, const char* functionName,
                                  Encode&& encode) {
  DWORD error = 0;
  try {
    error = encode();
  } catch (const std::bad_alloc&) {
    error = ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    LogInternalError(moduleName, functionName);
    error = ERROR_VOR_UNEXPECTED;
  }
  if (error == 0) {
    error = output.Commit();
  }
  if (error != 0) {
    output.Abort();
  }
  return error;
}
