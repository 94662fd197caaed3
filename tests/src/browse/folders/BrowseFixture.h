// What the folder browsing tests share: a private copy of the sample phones, a GUI
// application on the offscreen platform, the demo phone opened, and a wait that handles the
// GUI's events until a condition holds (the tree's levels arrive as posted messages).
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <string>

#include "platform/ui/CApplicationScope.h"
#include "src/browse/folders/DevicePaths.h"
#include "tests/src/device/LogCapture.h"
#include "tests/src/device/PhoneImageFixture.h"

class BrowseFixture : public PhoneImageFixture {
protected:
  void SetUp() override {
    PhoneImageFixture::SetUp();
    ASSERT_TRUE(m_application.IsReady());
    m_phoneId = FindPhone();
    ASSERT_NE(m_phoneId, 0u);
    ASSERT_EQ(m_phone.Open(m_phoneId), 0u);
  }
  void TearDown() override {
    m_phone.Close();
    PhoneImageFixture::TearDown();
  }

  // Handles events until the condition holds; false when it still does not after the limit
  // (a limit only against hanging: the condition is what the test waits for).
  static bool WaitFor(const std::function<bool()>& condition, int limitMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
      if (timer.elapsed() > limitMs) {
        return false;
      }
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
  }

  // The local path of a place on the demo phone.
  std::u16string LocalPath(const std::u16string& devicePath) {
    std::u16string local;
    EXPECT_EQ(LocalPathOfDeviceFile(m_phone.GetHandle(), devicePath, local), 0u);
    return local;
  }

  CApplicationScope m_application;
  DWORD m_phoneId = 0;
  CVorDataSource m_phone;
  LogCapture m_log;
};
