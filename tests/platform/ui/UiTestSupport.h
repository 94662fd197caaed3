// Shared pieces of the platform/ui tests: one application per test suite, a window that
// records its messages, and an event loop that runs until a condition holds.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/ui/CApplicationScope.h"
#include "platform/ui/Window.h"

class UiTest : public ::testing::Test {
public:
  static void SetUpTestSuite() { s_scope = std::make_unique<CApplicationScope>(); }
  static void TearDownTestSuite() { s_scope.reset(); }

protected:
  void SetUp() override { ASSERT_TRUE(s_scope->IsReady()); }

private:
  static inline std::unique_ptr<CApplicationScope> s_scope;
};

// Runs the thread's event loop until `done` holds or `timeoutMs` passes; true when it held.
inline bool RunUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

struct ReceivedMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::thread::id thread;
};

// A message-only window that keeps what it receives and answers `m_answer(message)`.
class CRecordingWindow : public CWnd {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    m_received.push_back({message, wParam, lParam, std::this_thread::get_id()});
    if (m_onMessage) m_onMessage(message, wParam, lParam);
    if (message >= WM_USER) return m_answer ? m_answer(message, wParam, lParam) : 0;
    return CWnd::WindowProc(message, wParam, lParam);
  }

  std::size_t Count(UINT message) const {
    std::size_t count = 0;
    for (const ReceivedMessage& received : m_received) count += received.message == message ? 1 : 0;
    return count;
  }

  std::vector<ReceivedMessage> m_received;
  std::function<LRESULT(UINT, WPARAM, LPARAM)> m_answer;
  std::function<void(UINT, WPARAM, LPARAM)> m_onMessage;
};
