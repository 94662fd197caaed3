// Shows failures in the device library's message box; successes are not shown. By default
// only the first failure of an operation is shown, so a load of many sources that all fail
// asks the user once.
#pragma once

#include <atomic>

#include "platform/win/WinTypes.h"
#include "src/browse/phonebook/ILogWriter.h"

class CErrorMessageBoxWriter final : public ILogWriter {
public:
  // fallbackOwner: the window that owns the box when the library reports no active window
  // (a box without an owner asked for on a worker thread would never be shown to anyone).
  explicit CErrorMessageBoxWriter(HWND fallbackOwner = 0, bool showOnce = true)
      : m_fallbackOwner(fallbackOwner), m_showOnce(showOnce) {}

  void LogSuccess(const std::u16string& text) override {}
  void LogError(const std::u16string& text) override;

  [[nodiscard]] bool HasShown() const { return !m_notYetShown.load(); }

private:
  const HWND m_fallbackOwner;
  const bool m_showOnce;
  std::atomic<bool> m_notYetShown{true};
};
