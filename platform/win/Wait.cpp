// WaitForSingleObject and WaitForMultipleObjects over CWaitHub.
#include <chrono>
#include <new>
#include <optional>
#include <vector>

#include "platform/win/CKernelObject.h"
#include "platform/win/CWaitHub.h"
#include "platform/win/Sync.h"

namespace {

struct SentMessageHook {
  HANDLE wakeEvent = 0;
  void (*dispatch)(void* context) = nullptr;
  void* context = nullptr;
};

// One hook per thread, so setting and reading it needs no lock.
thread_local SentMessageHook t_hook;

using Clock = std::chrono::steady_clock;

// Checks the handles with the hub's lock held; takes the signals and returns the result when
// the wait is satisfied.
std::optional<DWORD> TrySatisfyLocked(const std::vector<std::shared_ptr<CKernelObject>>& objects, bool waitAll) {
  if (waitAll) {
    // All objects are tested before one is consumed. A wait-all that is not yet satisfied
    // therefore leaves auto-reset signals for other waiters.
    for (const auto& object : objects) {
      if (!object->IsSignalledLocked()) return std::nullopt;
    }
    for (const auto& object : objects) object->ConsumeLocked();
    return WAIT_OBJECT_0;
  }
  // The lowest signalled index wins and only that object is consumed: with 0 and 2 signalled the
  // result is 0, and 2 keeps its signal.
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (objects[i]->IsSignalledLocked()) {
      objects[i]->ConsumeLocked();
      return WAIT_OBJECT_0 + static_cast<DWORD>(i);
    }
  }
  return std::nullopt;
}

void RunHook(const SentMessageHook& hook) {
  try {
    hook.dispatch(hook.context);
  } catch (...) {
    // A message handler's failure must not end the wait of the code that was interrupted.
  }
}

DWORD WaitOn(const std::vector<std::shared_ptr<CKernelObject>>& objects, bool waitAll, DWORD timeoutMs) {
  // A copy, so a dispatch that sets or removes the hook affects later waits, while this one goes
  // on with the hook it began with.
  const SentMessageHook hook = t_hook;
  std::shared_ptr<CKernelObject> wake;
  if (hook.wakeEvent != 0 && hook.dispatch != nullptr) {
    wake = KernelHandles().Find(hook.wakeEvent);
    if (wake && !wake->IsWaitable()) wake.reset();
  }
  const bool unlimited = timeoutMs == INFINITE;
  // Fixed once, so time spent in dispatch counts against the time-out: of 1000 ms, a dispatch of
  // 300 ms leaves 700.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(unlimited ? 0 : timeoutMs);

  CWaitHub& hub = CWaitHub::Instance();
  std::unique_lock lock(hub.Mutex());
  for (;;) {
    // Tested before the clock, so a time-out of 0 works as a poll and a signal that is present at
    // the deadline still counts.
    if (const auto result = TrySatisfyLocked(objects, waitAll)) return *result;
    if (wake && wake->IsSignalledLocked()) {
      wake->ConsumeLocked();
      // The dispatch may itself wait, which takes the hub's mutex, so it must not be held here.
      // Afterwards the loop starts over, because the caller's handles may have changed meanwhile.
      lock.unlock();
      RunHook(hook);
      lock.lock();
      continue;
    }
    if (unlimited) {
      // A wake-up proves nothing about these objects, so the loop tests them again each time.
      hub.Changed().wait(lock);
      continue;
    }
    if (Clock::now() >= deadline) return WAIT_TIMEOUT;
    hub.Changed().wait_until(lock, deadline);
  }
}

// Resolves the handles; false with the last error set when one cannot be waited on.
bool Resolve(DWORD count, const HANDLE* handles, std::vector<std::shared_ptr<CKernelObject>>& objects) {
  objects.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    // The shared pointers keep the objects alive for the whole wait, even if a handle is closed
    // during it.
    std::shared_ptr<CKernelObject> object = KernelHandles().Find(handles[i]);
    if (!object || !object->IsWaitable()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    objects.push_back(std::move(object));
  }
  return true;
}

}  // namespace

void SetThreadSentMessageHook(HANDLE wakeEvent, void (*dispatch)(void* context), void* context) {
  if (wakeEvent == 0) {
    t_hook = {};
    return;
  }
  t_hook = {wakeEvent, dispatch, context};
}

DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs) {
  // With one handle the only possible index is 0, so success is exactly WAIT_OBJECT_0.
  return WaitForMultipleObjects(1, &handle, FALSE, timeoutMs);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // Exceptions end here and become WAIT_FAILED with a last error, so callers need only look at the
  // result.
  try {
    std::vector<std::shared_ptr<CKernelObject>> objects;
    if (!Resolve(count, handles, objects)) return WAIT_FAILED;
    if (waitAll) {
      // As on Windows: one object twice in a wait-all cannot be taken twice atomically.
      for (std::size_t i = 0; i < objects.size(); ++i) {
        for (std::size_t j = i + 1; j < objects.size(); ++j) {
          // Compares the resolved objects, not the handle values, so two handles that lead to one
          // object would be caught too.
          if (objects[i] == objects[j]) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return WAIT_FAILED;
          }
        }
      }
    }
    return WaitOn(objects, waitAll != FALSE, timeoutMs);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return WAIT_FAILED;
  } catch (...) {
    SetLastError(ERROR_VOR_UNEXPECTED);
    return WAIT_FAILED;
  }
}
