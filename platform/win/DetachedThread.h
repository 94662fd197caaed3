// Starting a std::thread that nobody joins.
#pragma once

#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/win/LastError.h"
#include "platform/win/WinError.h"

// Runs body on a new detached thread. False, with the last error ERROR_NOT_ENOUGH_MEMORY (8)
// or ERROR_TOO_MANY_TCBS (155), when no thread could be started; body has not run then.
// body must not let an exception out: on a detached thread that ends the process.
template <typename Body>
[[nodiscard]] bool StartDetachedThread(Body&& body) noexcept {
  try {
    std::thread(std::forward<Body>(body)).detach();
    return true;
  } catch (const std::system_error&) {
    SetLastError(ERROR_TOO_MANY_TCBS);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  return false;
}
