// The browse dialog's operation logger and its message-box writer.
#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/ui/CApplicationScope.h"
#include "platform/ui/MessageBox.h"
#include "src/browse/phonebook/CErrorMessageBoxWriter.h"
#include "src/browse/phonebook/COperationLogDispatcher.h"
#include "suite/vormina/VorErrors.h"

namespace {

// Checks how one report reaches the registered writers and how the message-box writer limits what
// the user sees. The dispatcher turns an error text and its code into one message and passes it to
// its writers in order. The recording writer stores what it hears in a vector that belongs to the
// test, so the lines can be read after an owned writer is gone. The box tests count calls through
// a hook instead of showing windows.
class CRecordingWriter final : public ILogWriter {
public:
  explicit CRecordingWriter(std::vector<std::u16string>& lines) : m_lines(lines) {}
  void LogSuccess(const std::u16string& text) override { m_lines.push_back(u"ok: " + text); }
  void LogError(const std::u16string& text) override { m_lines.push_back(u"error: " + text); }

private:
  std::vector<std::u16string>& m_lines;
};

class CountedBoxes : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_application.IsReady());
    SetMessageBoxHook([this](HWND, const std::u16string& text, const std::u16string&, UINT) {
      ++m_boxes;
      return IDOK;
    });
  }
  // The hook captures this fixture, so it must be removed before the fixture is destroyed.
  void TearDown() override { SetMessageBoxHook({}); }

  CApplicationScope m_application;
  // Atomic because failures are logged from several threads and the hook may run on any of them.
  std::atomic<int> m_boxes{0};
};

}  // namespace

TEST(OperationLogDispatcher, TheMarkerBecomesTheCodesDescription) {
  const std::u16string withMarker = COperationLogDispatcher::BuildErrorMessage(u"Loading failed: <error>!", VOR_E_CANCELLED);
  EXPECT_EQ(withMarker.find(u"<error>"), std::u16string::npos);
  // The code is written as eight hexadecimal digits in brackets, and the text after the marker,
  // here the exclamation mark, is kept.
  EXPECT_NE(withMarker.find(u"(00002AFE)!"), std::u16string::npos) << std::string(withMarker.begin(), withMarker.end());
  EXPECT_EQ(withMarker.rfind(u"Loading failed: ", 0), 0u);
  EXPECT_GT(withMarker.size(), std::u16string(u"Loading failed: (00002AFE)!").size()) << "a description comes first";

  // Only the first marker is replaced; a text without one keeps the code at its end.
  const std::u16string twice = COperationLogDispatcher::BuildErrorMessage(u"<error> <error>", 0xDEADBEEF);
  EXPECT_NE(twice.find(u"(DEADBEEF) <error>"), std::u16string::npos);
  const std::u16string without = COperationLogDispatcher::BuildErrorMessage(u"Failed", 0xDEADBEEF);
  EXPECT_EQ(without.rfind(u"Failed ", 0), 0u);
  EXPECT_NE(without.find(u"(DEADBEEF)"), std::u16string::npos);
}

TEST(OperationLogDispatcher, WritersHearEveryReportInOrderAndOwnedOnesAreDeleted) {
  std::vector<std::u16string> first;
  std::vector<std::u16string> second;
  // Registered by reference, so it is declared outside the scope and outlives the dispatcher. The
  // second writer is handed over and goes with it.
  CRecordingWriter kept(first);
  {
    COperationLogDispatcher logger;
    logger.AddWriter(kept);
    logger.AddWriter(std::make_unique<CRecordingWriter>(second));
    logger.LogSuccess(u"one");
    logger.LogError(u"two", 5);
  }
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0], u"ok: one");
  EXPECT_EQ(first[1].rfind(u"error: two", 0), 0u);
  EXPECT_EQ(first, second);
}

TEST_F(CountedBoxes, ManyFailuresFromManyThreadsShowOneBox) {
  CErrorMessageBoxWriter writer;
  COperationLogDispatcher logger;
  logger.AddWriter(writer);
  logger.LogSuccess(u"fine");
  EXPECT_EQ(m_boxes.load(), 0);

  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    // The index is captured by value because the loop changes it while the threads run. The codes
    // are 31 to 34, so the single box does not depend on the failures being equal.
    threads.emplace_back([&logger, i] { logger.LogError(u"Source failed: <error>", 31 + i); });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(m_boxes.load(), 1);
  EXPECT_TRUE(writer.HasShown());
}

TEST_F(CountedBoxes, AWriterThatShowsEveryFailure) {
  // With false as the second argument the writer does not stop after its first box, so two errors
  // give two boxes.
  CErrorMessageBoxWriter writer(0, false);
  writer.LogError(u"a");
  writer.LogError(u"b");
  EXPECT_EQ(m_boxes.load(), 2);
}
