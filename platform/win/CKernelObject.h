// Base of the objects behind kernel handles (events, threads, files, change notifications)
// and the registry that hands out their handles.
#pragma once

#include <memory>

#include "platform/win/HandleRegistry.h"
#include "platform/win/LastError.h"
#include "platform/win/WinError.h"
#include "platform/win/WinTypes.h"

enum class KernelObjectType {
  Event,
  Thread,
  File,
  ChangeNotification,
};

class CKernelObject {
public:
  CKernelObject() = default;
  CKernelObject(const CKernelObject&) = delete;
  CKernelObject& operator=(const CKernelObject&) = delete;
  virtual ~CKernelObject() = default;

  virtual KernelObjectType Type() const = 0;

  // The wait functions call these three with CWaitHub's lock held.
  virtual bool IsWaitable() const { return false; }
  virtual bool IsSignalledLocked() const { return false; }
  // A wait that this object satisfied takes its signal (only auto-reset events change).
  virtual void ConsumeLocked() {}

  // Called once when the handle is closed, before the registry's reference goes away.
  // Other references (a wait in progress, a running thread) may keep the object alive.
  virtual void OnHandleClosed() {}
};

// The process-wide registry of kernel handles. Never destroyed, so threads still running
// while the process exits do not meet a dead table.
CHandleRegistry<CKernelObject>& KernelHandles();

// Looks a handle up as an object of one kind; on failure sets ERROR_INVALID_HANDLE.
template <class Derived>
std::shared_ptr<Derived> FindKernelObject(HANDLE handle);

// Registers a new object; 0 with the last error set when no value is left.
HANDLE AddKernelObject(std::shared_ptr<CKernelObject> object);

template <class Derived>
std::shared_ptr<Derived> FindKernelObject(HANDLE handle) {
  std::shared_ptr<Derived> object = KernelHandles().FindAs<Derived>(handle);
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}
