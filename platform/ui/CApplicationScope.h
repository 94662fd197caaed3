// Makes sure a QApplication exists on the calling thread for as long as the scope lives.
//
// The exports of the module are called by hosts that may or may not run Qt. A scope creates
// the application when there is none (with a fixed argument vector, on the offscreen platform
// when neither DISPLAY nor WAYLAND_DISPLAY is set and QT_QPA_PLATFORM does not choose one) and
// destroys it at the end, but only one it created itself; scopes nest.
#pragma once

#include <memory>

class QApplication;

class CApplicationScope {
public:
  CApplicationScope();
  CApplicationScope(const CApplicationScope&) = delete;
  CApplicationScope& operator=(const CApplicationScope&) = delete;
  ~CApplicationScope();

  // True when widgets can be used on this thread: a QApplication runs here.
  bool IsReady() const;
  // True when this scope made the application.
  bool CreatedApplication() const { return m_created != nullptr; }

private:
  std::unique_ptr<QApplication> m_created;
};

// True on the thread of the running QApplication.
bool vorIsGuiThread();
// True when widgets cannot be shown to anyone: no application, or the offscreen or minimal
// platform. Message boxes then answer by themselves.
bool vorIsHeadless();
