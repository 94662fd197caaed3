// Lets the caching step of SafeReadClass report to the caller's SafeReadClass progress.
#pragma once

#include "src/phonebook/CClass.h"

class CCacheProgress2CSafeReadClassProgress final : public CClass::CCacheProgress {
public:
  // `target` must outlive the adapter.
  explicit CCacheProgress2CSafeReadClassProgress(CClass::CSafeReadClassProgress& target) : m_target(target) {}

  void OnCountProgress(DWORD value) override { m_target.OnAnnounce(value); }
  void OnCount(DWORD count) override { m_target.OnCount(count); }
  void OnCachePosition(DWORD position, DWORD value2, DWORD value3, DWORD value4, DWORD value5) override {
    m_target.OnCachePosition(position, value2, value3, value4, value5);
  }

private:
  CClass::CSafeReadClassProgress& m_target;
};
