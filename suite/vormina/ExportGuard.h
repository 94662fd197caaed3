// The edge of every exported function: no exception leaves the library. Out of memory
// becomes 8; anything else 0xFFFFFFFF with the internal-error line.
#pragma once

#include <new>

#include "platform/win/LastError.h"
#include "platform/win/WinError.h"
#include "suite/support/EventLog.h"

inline constexpr const char* kVorminaModuleName = "VorminaApi";

template <typename Body>
DWORD GuardedCall(const char* function, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    try {
      basLogEvent(1, "Internal error occured in %s::%s", kVorminaModuleName, function);
    } catch (...) {
    }
    return ERROR_VOR_UNEXPECTED;
  }
}

// For the functions that return a value (a handle, a number, TRUE) instead of a code: body
// gets the result to fill and returns a code. On a non-zero code, a thrown one included, the
// code goes to the last error and failure is returned.
template <typename T, typename Body>
T GuardedValueCall(const char* function, T failure, Body&& body) noexcept {
  T result = failure;
  if (const DWORD code = GuardedCall(function, [&]() -> DWORD { return body(result); })) {
    SetLastError(code);
    return failure;
  }
  return result;
}
