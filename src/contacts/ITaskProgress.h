// What a background task reports while it runs: a progress bar (range and position) and a
// description line, and whether it has been cancelled. Calls come from the task's own
// thread; the task base passes them to whoever watches the task.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/win/WinTypes.h"
#include "src/contacts/CountFormat.h"

class ITaskProgress {
public:
  virtual void SetProgressPos(DWORD position) = 0;
  virtual void SetProgressRange(DWORD low, DWORD high) = 0;
  virtual void SetDescription(const std::u16string& text) = 0;
  [[nodiscard]] virtual bool IsCancelled() const = 0;
  virtual ~ITaskProgress() = default;

  // The description from a string of the module's resources (empty when there is none).
  void LoadDescription(UINT resourceId);
  // The description from a format whose "%d", "%i" and "%u" take the values in turn
  // (CountFormat.h); no other conversion is read, so the format may hold outside text.
  void FormatDescription(std::u16string_view format, std::initializer_list<long long> values) {
    SetDescription(newapi::FormatCounts(format, values));
  }
};
