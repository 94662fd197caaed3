/*
 * Hooks into dialog creation to start a repeating timer per dialog, which posts Cancel until the
 * window is gone. The destructor removes the hook before the members it uses are destroyed.
 */
#include "suite/host/CDialogDeadline.h"

#include <QTimer>

#include <algorithm>

#include "platform/ui/Window.h"

namespace {
constexpr int kRepeatMs = 1000;
}  // namespace

CDialogDeadline::CDialogDeadline(DWORD seconds, DialogAutomationHook answer) : m_seconds(seconds) {
  SetDialogAutomationHook([this, answer = std::move(answer), expired = m_expired](HWND dialog, UINT templateId) {
    if (answer) {
      answer(dialog, templateId);
    }
    if (m_seconds == 0) {
      return;
    }
    auto* timer = new QTimer(m_timers.get());
    timer->setSingleShot(false);
    // Expired is set only if the dialog still exists when the timer fires.
    QObject::connect(timer, &QTimer::timeout, timer, [dialog, timer, expired] {
      if (!IsWindow(dialog)) {
        timer->deleteLater();
        return;
      }
      *expired = true;
      timer->setInterval(kRepeatMs);
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    // The cap of 86400 seconds gives 86,400,000 ms, which fits an int.
    timer->start(static_cast<int>(std::min<DWORD>(m_seconds, 86400u) * 1000));
  });
}

CDialogDeadline::~CDialogDeadline() { SetDialogAutomationHook({}); }
