// Shows the progress of CClass::SafeReadClass on a task. The bar runs over 100 steps per
// stream. In one phase (the library caches the class while counting nothing else), caching
// fills the first 90 % and decoding the streams the last 10 %; when the library announced a
// separate counting pass (two phases), caching and decoding get half each.
#pragma once

#include <string>
#include <utility>

#include "src/contacts/ITaskProgress.h"
#include "src/phonebook/CClass.h"

class CSafeReadClass2TaskProgress final : public CClass::CSafeReadClassProgress {
public:
  // Formats as for CReadClass2TaskProgress: the first phase's (position, total), the
  // announcement's (value) and the second phase's (position, total); an empty one leaves the
  // description alone. `target` must outlive the adapter.
  CSafeReadClass2TaskProgress(ITaskProgress& target, std::u16string firstPhaseFormat, std::u16string announceFormat,
                              std::u16string secondPhaseFormat)
      : m_firstPhaseFormat(std::move(firstPhaseFormat)),
        m_announceFormat(std::move(announceFormat)),
        m_secondPhaseFormat(std::move(secondPhaseFormat)),
        m_target(target) {}

  void OnAnnounce(DWORD value) override;
  void OnCount(DWORD count) override;
  void OnCachePosition(DWORD position, DWORD value2, DWORD value3, DWORD value4, DWORD value5) override;
  void OnReadPosition(DWORD position) override;

  [[nodiscard]] bool IsTwoPhase() const { return m_twoPhase; }

private:
  void Describe(const std::u16string& format, long long position);

  bool m_twoPhase = false;
  DWORD m_total = 0;
  std::u16string m_firstPhaseFormat;
  std::u16string m_announceFormat;
  std::u16string m_secondPhaseFormat;
  ITaskProgress& m_target;
};
