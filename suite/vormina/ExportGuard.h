// The edge of every exported function: no exception leaves the library. Out of memory
// becomes 8; anything else 0xFFFFFFFF with the internal-error line.
#pragma once

#include <new>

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
