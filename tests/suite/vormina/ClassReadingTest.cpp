// Reading a large class: progress around counting and caching, stopping a running read,
// and a cache that follows changes made by another connection.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "suite/vormina/images/CPhoneImage.h"
#include "suite/vormina/VorminaApi.h"
#include "tests/suite/vormina/TestPhones.h"

namespace {

constexpr DWORD kStreams = 2000;

struct SProgressLog {
  int starts = 0;
  int ends = 0;
  std::vector<DWORD> positions;
  std::vector<DWORD> totals;
  std::vector<std::thread::id> threads;
  HSOURCE stopOnFirst = 0;  // when set, the first report asks to stop the read
};

void OnStart(void* context, DWORD) {
  ++static_cast<SProgressLog*>(context)->starts;
}
void OnEnd(void* context, DWORD) {
  ++static_cast<SProgressLog*>(context)->ends;
}
void OnProgress(void* context, DWORD position, DWORD total, DWORD, DWORD, DWORD) {
  auto* log = static_cast<SProgressLog*>(context);
  log->positions.push_back(position);
  log->totals.push_back(total);
  log->threads.push_back(std::this_thread::get_id());
  if (log->stopOnFirst != 0 && log->positions.size() == 1) {
    EXPECT_EQ(vorTerminateSourceOp(log->stopOnFirst), 0u);
  }
}

class ClassReadingTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_path = m_phones.AddImage("large", R"(
source phone
  uid 1 5
  label "Large Phone"
  capability 256
  capability 512
  class SRCCLASS_PHONEBOOKME
  class SRCCLASS_SMSSTORAGEME
)");
    std::unique_ptr<CPhoneImage> image;
    std::string message;
    ASSERT_EQ(CPhoneImage::Open(m_path, &image, &message), 0u) << message;
    ASSERT_EQ(image->Db().Exec("BEGIN"), 0u);
    for (DWORD i = 0; i < kStreams; ++i) {
      const std::string content = "item " + std::to_string(i);
      ASSERT_EQ(image->WriteStream(1, SRCCLASS_PHONEBOOKME, i, content.data(), content.size()), 0u);
    }
    ASSERT_EQ(image->Db().Exec("COMMIT"), 0u);
    ASSERT_EQ(vorOpenSource(&m_handle, m_phones.SourceIdByLabel(u"Large Phone")), 0u);
    ASSERT_EQ(vorSelectClass(m_handle, CAPABILITY_PHONEBOOK, SRCCLASS_PHONEBOOKME), 0u);
  }
  void TearDown() override { EXPECT_EQ(vorCloseSource(m_handle), 0u); }

  std::string Read(DWORD stream, DWORD* code) {
    DWORD size = 0;
    *code = vorReadStream(m_handle, CAPABILITY_PHONEBOOK, stream, 0, 0, nullptr, &size);
    if (*code != 0) {
      return {};
    }
    std::string content(size, '\0');
    *code = vorReadStream(m_handle, CAPABILITY_PHONEBOOK, stream, 0, 0, content.data(), &size);
    content.resize(size);
    return content;
  }

  CTestPhones m_phones;
  std::string m_path;
  HSOURCE m_handle = 0;
};

TEST_F(ClassReadingTest, CountingAndCachingReportProgressOnTheReadingThread) {
  SProgressLog log;
  const DWORD registration = vorRegisterProgressNotifiaction(m_handle, 0, OnStart, OnProgress, OnEnd, &log);
  ASSERT_NE(registration, 0u);
  DWORD count = 0;
  DWORD size = sizeof count;
  ASSERT_EQ(vorGetParameter(m_handle, CAPABILITY_PHONEBOOK, SRCPARAM_STREAMCOUNT, &count, &size), 0u);
  EXPECT_EQ(count, kStreams);
  EXPECT_EQ(log.starts, 1);
  EXPECT_EQ(log.ends, 1);
  ASSERT_EQ(log.positions, std::vector<DWORD>{kStreams});

  log = SProgressLog{};
  ASSERT_EQ(vorReadStream(m_handle, CAPABILITY_PHONEBOOK, 0, 0, 0, nullptr, &size), 0u);  // caches the class
  EXPECT_EQ(log.starts, 1);
  EXPECT_EQ(log.ends, 1);
  ASSERT_GE(log.positions.size(), 3u);
  EXPECT_EQ(log.positions.front(), 0u);
  EXPECT_EQ(log.positions.back(), kStreams);
  EXPECT_TRUE(std::is_sorted(log.positions.begin(), log.positions.end()));
  for (std::size_t i = 0; i < log.threads.size(); ++i) {
    EXPECT_EQ(log.threads[i], std::this_thread::get_id());
    EXPECT_EQ(log.totals[i], kStreams);
  }

  // Served from the cache now: no more reports, and the contents are right.
  log = SProgressLog{};
  DWORD code = 0;
  EXPECT_EQ(Read(1999, &code), "item 1999");
  EXPECT_EQ(log.starts, 0);

  vorUnregisterProgressNotification(m_handle, registration);
  ASSERT_EQ(vorCacheControl(m_handle, CAPABILITY_PHONEBOOK, VOR_CACHE_INVALIDATE), 0u);
  EXPECT_EQ(Read(5, &code), "item 5");
  EXPECT_EQ(log.starts, 0) << "unregistered";
}

TEST_F(ClassReadingTest, ProgressForAnotherOperationIsNotReported) {
  SProgressLog log;
  ASSERT_NE(vorRegisterProgressNotifiaction(m_handle, CAPABILITY_SMS, OnStart, OnProgress, OnEnd, &log), 0u);
  DWORD code = 0;
  EXPECT_EQ(Read(3, &code), "item 3");
  EXPECT_EQ(log.starts, 0);
  EXPECT_TRUE(log.positions.empty());
}

TEST_F(ClassReadingTest, StoppingARunningReadEndsItWith11006AndTheNextReadWorks) {
  SProgressLog log;
  log.stopOnFirst = m_handle;
  ASSERT_NE(vorRegisterProgressNotifiaction(m_handle, 0, OnStart, OnProgress, OnEnd, &log), 0u);
  DWORD code = 0;
  Read(0, &code);
  EXPECT_EQ(code, VOR_E_CANCELLED);
  EXPECT_LT(log.positions.size(), 3u) << "the read stopped at the next slice";
  EXPECT_EQ(log.starts, log.ends);
  EXPECT_EQ(Read(1234, &code), "item 1234");
  EXPECT_EQ(code, 0u);
}

TEST_F(ClassReadingTest, StopRequestedBetweenCallsEndsTheNextOneOnly) {
  ASSERT_EQ(vorTerminateSourceOp(m_handle), 0u);
  DWORD count = 0;
  DWORD size = sizeof count;
  EXPECT_EQ(vorGetParameter(m_handle, CAPABILITY_PHONEBOOK, SRCPARAM_STREAMCOUNT, &count, &size), VOR_E_CANCELLED);
  EXPECT_EQ(vorGetParameter(m_handle, CAPABILITY_PHONEBOOK, SRCPARAM_STREAMCOUNT, &count, &size), 0u);
  ASSERT_EQ(vorTerminateSourceOp(m_handle), 0u);
  DWORD code = 0;
  Read(1, &code);
  EXPECT_EQ(code, VOR_E_CANCELLED);
}

// Another process (the image tool) writes while the class is cached here: an invalidation
// shows the change at once, and without one the cache looks at the file again within 20 ms.
TEST_F(ClassReadingTest, CacheFollowsAChangeMadeByAnotherConnection) {
  DWORD code = 0;
  ASSERT_EQ(Read(7, &code), "item 7");
  std::unique_ptr<CPhoneImage> other;
  std::string message;
  ASSERT_EQ(CPhoneImage::Open(m_path, &other, &message), 0u) << message;
  ASSERT_EQ(other->WriteStream(1, SRCCLASS_PHONEBOOKME, 7, "changed", 7), 0u);
  ASSERT_EQ(vorCacheControl(m_handle, CAPABILITY_PHONEBOOK, VOR_CACHE_INVALIDATE), 0u);
  EXPECT_EQ(Read(7, &code), "changed");

  ASSERT_EQ(other->WriteStream(1, SRCCLASS_PHONEBOOKME, kStreams, "appended", 8), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(Read(kStreams, &code), "appended");
  EXPECT_EQ(code, 0u);
}

// A stream read in two calls (its size, then its content into a buffer of that size, as the
// module's input stream reads) while another process commits a longer content in between:
// the content call gives the version the size call saw, whole, in every cache mode; the next
// pair sees the new content whole.
TEST_F(ClassReadingTest, SizeAndContentOfATwoCallReadAreOneVersion) {
  std::unique_ptr<CPhoneImage> other;
  std::string message;
  ASSERT_EQ(CPhoneImage::Open(m_path, &other, &message), 0u) << message;
  struct Case {
    const char* what;
    DWORD mode;
  } cases[] = {{"through the class cache", VOR_CACHE_NORMAL}, {"stream by stream", VOR_CACHE_STREAM_BY_STREAM}};
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(vorCacheControl(m_handle, CAPABILITY_PHONEBOOK, c.mode), 0u);
    DWORD code = 0;
    const std::string before = Read(7, &code);
    ASSERT_EQ(code, 0u);
    DWORD size = 0;
    ASSERT_EQ(vorReadStream(m_handle, CAPABILITY_PHONEBOOK, 7, 0, 0, nullptr, &size), 0u);
    ASSERT_EQ(size, before.size());
    const std::string newer = "a newer and longer content, round " + std::to_string(++round);
    ASSERT_EQ(other->WriteStream(1, SRCCLASS_PHONEBOOKME, 7, newer.data(), newer.size()), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));  // past the cache's look at the file
    std::string content(size, '\0');
    ASSERT_EQ(vorReadStream(m_handle, CAPABILITY_PHONEBOOK, 7, 0, 0, content.data(), &size), 0u);
    content.resize(size);
    EXPECT_EQ(content, before) << "the version the size was told for, whole";
    EXPECT_EQ(Read(7, &code), newer);
    EXPECT_EQ(code, 0u);
  }
  ASSERT_EQ(vorCacheControl(m_handle, CAPABILITY_PHONEBOOK, VOR_CACHE_NORMAL), 0u);
}

// A stored stream number outside what a class can hold (16 bits) is damage: the class is
// refused with 1392 at once, before anything is sized by the count the number would give, and
// it reads again once another process has repaired it.
TEST_F(ClassReadingTest, AStreamNumberPastWhatAClassHoldsIsRefusedBeforeAnythingIsSized) {
  const std::int64_t numbers[] = {65536, 100000000, 4294967294};
  std::unique_ptr<CPhoneImage> other;
  std::string message;
  ASSERT_EQ(CPhoneImage::Open(m_path, &other, &message), 0u) << message;
  for (const std::int64_t number : numbers) {
    SCOPED_TRACE(number);
    CSqliteStatement insert;
    ASSERT_EQ(other->Db().Prepare("INSERT INTO streams(source, class, stream, data) VALUES(1, ?1, ?2, x'00')", insert),
              0u);
    ASSERT_EQ(insert.BindInt(1, SRCCLASS_PHONEBOOKME), 0u);
    ASSERT_EQ(insert.BindInt(2, number), 0u);
    ASSERT_EQ(insert.Run(), 0u);
    ASSERT_EQ(vorCacheControl(m_handle, CAPABILITY_PHONEBOOK, VOR_CACHE_INVALIDATE), 0u);

    DWORD code = 0;
    for (int read = 0; read < 3; ++read) {
      EXPECT_EQ(Read(read, &code), "");
      EXPECT_EQ(code, static_cast<DWORD>(ERROR_FILE_CORRUPT));
    }
    DWORD count = 0;
    DWORD size = sizeof count;
    EXPECT_EQ(vorGetParameter(m_handle, CAPABILITY_PHONEBOOK, SRCPARAM_STREAMCOUNT, &count, &size),
              static_cast<DWORD>(ERROR_FILE_CORRUPT));
    ASSERT_EQ(vorCacheControl(m_handle, CAPABILITY_PHONEBOOK, VOR_CACHE_STREAM_BY_STREAM), 0u);
    EXPECT_EQ(Read(5, &code), "");
    EXPECT_EQ(code, static_cast<DWORD>(ERROR_FILE_CORRUPT)) << "stream by stream too";
    ASSERT_EQ(vorCacheControl(m_handle, CAPABILITY_PHONEBOOK, VOR_CACHE_NORMAL), 0u);

    // Repaired by another process: the refusal is not kept past the change.
    CSqliteStatement remove;
    ASSERT_EQ(other->Db().Prepare("DELETE FROM streams WHERE stream=?1", remove), 0u);
    ASSERT_EQ(remove.BindInt(1, number), 0u);
    ASSERT_EQ(remove.Run(), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(Read(7, &code), "item 7");
    EXPECT_EQ(code, 0u);
  }
}

}  // namespace
