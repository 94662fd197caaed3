// The time a command gives a person to answer its dialog.
//
// A dialog that waits for a person (the dial dialog, the pickers) would wait forever where
// nobody can answer it: without a display, or in a script. While this object lives, every
// dialog the module opens that is still open `seconds` after it came up gets Cancel, and
// Cancel again each second until it ends: a dialog may take Cancel as a step first (the dial
// dialog rejects a ringing call before it closes). Message boxes are not its business; the
// host answers them without a display (VORSHELL_MSGBOX_ANSWER).
//
// It owns the dialog automation hook meanwhile, so a command's own answer to its dialog
// (press OK, pick rows) is handed in and runs first.
#pragma once

#include <memory>

#include <QObject>

#include "platform/ui/CDialog.h"
#include "platform/win/WinTypes.h"

class CDialogDeadline {
public:
  // 0 seconds: no deadline, only `answer`.
  explicit CDialogDeadline(DWORD seconds, DialogAutomationHook answer = {});
  ~CDialogDeadline();
  CDialogDeadline(const CDialogDeadline&) = delete;
  CDialogDeadline& operator=(const CDialogDeadline&) = delete;

  // Whether a dialog was closed because its time ran out.
  bool Expired() const { return *m_expired; }
  DWORD Seconds() const { return m_seconds; }

private:
  const DWORD m_seconds;
  std::shared_ptr<bool> m_expired = std::make_shared<bool>(false);
  // Parent of the timers, so none outlives the command.
  std::unique_ptr<QObject> m_timers = std::make_unique<QObject>();
};
