// A Windows event: manual-reset events stay signalled until ResetEvent; auto-reset events
// are taken by the one wait they satisfy.
#pragma once

#include "platform/win/CKernelObject.h"

class CEventObject final : public CKernelObject {
public:
  CEventObject(bool manualReset, bool signalled) : m_manualReset(manualReset), m_signalled(signalled) {}

  KernelObjectType Type() const override { return KernelObjectType::Event; }
  bool IsWaitable() const override { return true; }
  bool IsSignalledLocked() const override { return m_signalled; }
  void ConsumeLocked() override {
    if (!m_manualReset) m_signalled = false;
  }

  void Set();
  void Reset();

private:
  const bool m_manualReset;
  bool m_signalled;  // guarded by CWaitHub's lock
};
