// The object behind a thread handle.
//
// The thread body holds its own reference, so the object (its stop flag, exit code and
// signal) stays valid for as long as the thread runs, whatever happens to the handle.
#pragma once

#include <atomic>
#include <memory>

#include "platform/win/CKernelObject.h"
#include "platform/win/Threads.h"

class CThreadObject final : public CKernelObject, public std::enable_shared_from_this<CThreadObject> {
public:
  CThreadObject(LPTHREAD_START_ROUTINE start, void* parameter, bool suspended)
      : m_start(start), m_parameter(parameter), m_suspendCount(suspended ? 1 : 0) {}

  KernelObjectType Type() const override { return KernelObjectType::Thread; }
  bool IsWaitable() const override { return true; }
  bool IsSignalledLocked() const override { return m_signalled; }

  // Starts the system thread and waits until it knows its id. False when no thread can be
  // made (the last error tells why).
  [[nodiscard]] bool Launch();
  DWORD Resume();
  // STILL_ACTIVE until the thread ended or was abandoned.
  DWORD ExitCode() const;
  void Terminate(DWORD exitCode);
  DWORD Id() const { return m_id.load(); }
  bool StopRequested() const { return m_stopRequested.load(); }

private:
  void Main();

  const LPTHREAD_START_ROUTINE m_start;
  void* const m_parameter;
  std::atomic<DWORD> m_id{0};
  std::atomic<bool> m_stopRequested{false};
  // Guarded by CWaitHub's lock.
  DWORD m_suspendCount;
  bool m_signalled = false;
  bool m_terminated = false;
  DWORD m_exitCode = STILL_ACTIVE;
};
