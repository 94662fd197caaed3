// Shows the progress of CClass::ReadClass on a task: the range is the stream count, the
// position the streams read, and the description the format filled with (read, count).
#pragma once

#include <string>
#include <utility>

#include "src/contacts/ITaskProgress.h"
#include "src/phonebook/CClass.h"

class CReadClass2TaskProgress final : public CClass::CReadClassProgress {
public:
  // format: a CountFormat format taking (position, total); empty leaves the description alone.
  // `target` must outlive the adapter.
  CReadClass2TaskProgress(ITaskProgress& target, std::u16string format)
      : m_format(std::move(format)), m_target(target) {}

  void OnCount(DWORD count) override;
  void OnPosition(DWORD position) override;

private:
  DWORD m_total = 0;
  std::u16string m_format;
  ITaskProgress& m_target;
};
