// Lets the stream decoding of SafeReadClass report to the caller's SafeReadClass progress.
// The count is dropped: the caching step reported it already.
#pragma once

#include "src/phonebook/CClass.h"

class CReadClassProgress2CSafeReadClassProgress final : public CClass::CReadClassProgress {
public:
  // `target` must outlive the adapter.
  explicit CReadClassProgress2CSafeReadClassProgress(CClass::CSafeReadClassProgress& target) : m_target(target) {}

  void OnCount(DWORD) override {}
  void OnPosition(DWORD position) override { m_target.OnReadPosition(position); }

private:
  CClass::CSafeReadClassProgress& m_target;
};
