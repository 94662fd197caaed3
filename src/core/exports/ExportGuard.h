// The edge every export shares: nothing thrown inside an export leaves it.
//
// Out of memory becomes 8 with the export's own line (when it has one); anything else becomes
// 0xFFFFFFFF with "Internal error occured in vorShell.dll::<export>".
#pragma once

#include <cxxabi.h>

#include <new>

#include "platform/win/WinError.h"
#include "src/core/Log.h"

template <typename Body>
DWORD GuardExport(const char* exportName, const char* outOfMemoryLine, Body&& body) {
  try {
    try {
      return body();
    } catch (abi::__forced_unwind&) {
      throw;
    } catch (const std::bad_alloc&) {
      if (outOfMemoryLine != nullptr) {
        ErrorLog("%s", outOfMemoryLine);
      }
      return ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
      LogInternalError(kModuleName, exportName);
      return ERROR_VOR_UNEXPECTED;
    }
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
    // The log line itself failed; the code still tells the caller.
    return ERROR_VOR_UNEXPECTED;
  }
}
