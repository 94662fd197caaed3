// Reading a class from a device through a scriptable fake of the device library: the stream
// loop with its failures and cancellation, SafeReadClass's cache step with invalidation,
// the per-stream fallback and the host notification, progress, and the stream operations.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/phonebook/CClass.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPhonebook.h"
#include "src/phonebook/CPhonebookItem.h"
#include "src/phonebook/ClassCachedNotification.h"
#include "src/streams/COutputGrowableStream.h"
#include "tests/src/phonebook/fakes/FakeClassDevice.h"
#include "tests/src/streams/support/LogCapture.h"

namespace {

// The log lines expected below spell this class as 0x01008000, so another class here means new
// texts there.
constexpr DWORD kClass = SRCCLASS_PHONEBOOKME;
constexpr DWORD kFailingContent = 0xEE;  // a record whose first byte is this fails to decode
// Has to differ from the other failure codes used here, and shows up as 0x00001234 in an expected
// log line.
constexpr DWORD kDecodeFailure = 0x1234;

// A record that keeps its bytes and fails to decode on demand.
class CTestRecord : public CClassStream {
public:
  explicit CTestRecord(DWORD id) : CClassStream(id) {}

  // Reads 64 bytes at a time until a chunk comes back short. A stream of exactly 64 bytes takes
  // two reads, the second giving 0 bytes. The failure is decided after the loop, so a record that
  // fails to decode still holds its bytes.
  DWORD ProcessStream(CInputStream& input, CMemBuffer&) override {
    BYTE chunk[64];
    for (;;) {
      // Read takes the wanted size in this variable and leaves the size it got there, so it must
      // be set again on each turn.
      DWORD count = sizeof chunk;
      if (const DWORD code = input.Read(chunk, count); code != 0) {
        return code;
      }
      m_bytes.insert(m_bytes.end(), chunk, chunk + count);
      if (count < sizeof chunk) {
        break;
      }
    }
    // The test for emptiness comes first because an empty stream has no first byte to look at.
    return !m_bytes.empty() && m_bytes[0] == kFailingContent ? kDecodeFailure : 0;
  }
  DWORD FreeContent() override {
    m_bytes.clear();
    // The bytes are already gone when the code is returned, so a record told to fail is emptied
    // all the same.
    return m_freeResult;
  }
  // Commits without writing anything; no test here looks at the encoded form of this record.
  DWORD CreateStream(COutputStream& output) const override { return output.Commit(); }
  bool IsEmpty() const override { return m_bytes.empty(); }

  // Public, so tests can compare what was read or plant content without going through a stream.
  std::vector<BYTE> m_bytes;
  DWORD m_freeResult = 0;
};

class CTestClass : public CClass {
public:
  CTestClass() : CClass(CAPABILITY_PHONEBOOK) {}
  // Counts the calls, so a test can tell exactly one completion after a good read from none after
  // a failed one.
  void OnReadComplete() override { ++m_completed; }
  // The reader asks here for the object of each stream before decoding into it.
  std::unique_ptr<CClassStream> CreateStreamObject(DWORD number) override {
    return std::make_unique<CTestRecord>(number);
  }
  // The unchecked cast holds because every stream put into this class is a CTestRecord. A number
  // that is not there gives null.
  CTestRecord* Record(DWORD number) const { return static_cast<CTestRecord*>(FindStream(number)); }

  int m_completed = 0;
};

// Every progress call as one text, in order.
class CProgressLog : public CClass::CReadClassProgress, public CClass::CSafeReadClassProgress {
public:
  // Counts and cache steps go into one list, where their exact order is checked. Positions have a
  // list of their own, because for them most tests look only at the last value.
  void OnCount(DWORD count) override { m_events.push_back("count " + std::to_string(count)); }
  void OnPosition(DWORD position) override { m_positions.push_back(position); }
  void OnAnnounce(DWORD value) override { m_events.push_back("announce " + std::to_string(value)); }
  void OnCachePosition(DWORD position, DWORD value2, DWORD, DWORD, DWORD) override {
    // Keeps the first two values and ignores the other three.
    m_events.push_back("cache " + std::to_string(position) + "/" + std::to_string(value2));
  }
  void OnReadPosition(DWORD position) override { m_positions.push_back(position); }

  std::vector<std::string> m_events;
  std::vector<DWORD> m_positions;
};

// The fake device is global state, so it is reset on both sides of each test; a sender or a
// failure left behind would otherwise reach the next one. Tests that loop over cases reset it
// again for each case, and clear the log where they check its lines.
class ClassReadTest : public ::testing::Test {
protected:
  void SetUp() override { fake_class::Reset(); }
  void TearDown() override { fake_class::Reset(); }

  fake_class::Device& Device() { return fake_class::State(); }
  HSOURCE Handle() { return Device().handle; }
  // Streams 0 .. count - 1 with one distinct byte each.
  void AddStreams(DWORD count) {
    // Stream i holds the byte i + 1, so no stream is empty and content that lands in the wrong
    // object is noticed.
    for (DWORD i = 0; i < count; ++i) {
      Device().streams[i] = {static_cast<BYTE>(i + 1)};
    }
  }

  streams_test::CLogCapture m_log;
};

TEST_F(ClassReadTest, EmptyClassReadsAndCompletes) {
  CTestClass cls;
  CProgressLog progress;
  ASSERT_EQ(cls.ReadClass(Handle(), kClass, &progress), 0u);
  EXPECT_EQ(cls.GetStreamCount(), 0u);
  EXPECT_EQ(progress.m_events, (std::vector<std::string>{"count 0"}));
  // The final position equals the count even when that is zero, so a progress display always gets
  // its end.
  EXPECT_EQ(progress.m_positions, (std::vector<DWORD>{0}));
  EXPECT_EQ(cls.m_completed, 1);
}

TEST_F(ClassReadTest, EveryStreamIsDecodedIntoItsOwnObject) {
  AddStreams(5);
  CTestClass cls;
  CProgressLog progress;
  ASSERT_EQ(cls.ReadClass(Handle(), kClass, &progress), 0u);
  ASSERT_EQ(cls.GetStreamCount(), 5u);
  for (DWORD i = 0; i < 5; ++i) {
    ASSERT_NE(cls.Record(i), nullptr);
    // Object 0 must hold 1, object 4 must hold 5: a stream decoded into its neighbour's object
    // fails here.
    EXPECT_EQ(cls.Record(i)->m_bytes, std::vector<BYTE>{static_cast<BYTE>(i + 1)});
    EXPECT_EQ(cls.Record(i)->GetFlags() & STREAM_FLAG_NOT_READ, 0u);
  }
  EXPECT_EQ(progress.m_events, (std::vector<std::string>{"count 5"}));
  ASSERT_FALSE(progress.m_positions.empty());
  EXPECT_EQ(progress.m_positions.back(), 5u);
  // Positions may repeat but never go back. How many are sent is left open.
  EXPECT_TRUE(std::is_sorted(progress.m_positions.begin(), progress.m_positions.end()));
  // The class has to be selected before anything else is asked of the device.
  EXPECT_EQ(Device().calls.front().function, "vorSelectClass");
  EXPECT_EQ(Device().calls.front().id, kClass);
  EXPECT_EQ(cls.m_completed, 1);
}

// A stream that fails (to open, or to decode) is still added, marked not read; the others are
// read, and the read reports the failing stream's code without completing.
TEST_F(ClassReadTest, FailingStreamIsKeptMarkedAndTheRestIsRead) {
  struct Case {
    const char* name;
    bool decodeFails;  // else the device read fails
    DWORD expected;
    const char* line;
  };
  const Case cases[] = {
      {"decode", true, kDecodeFailure, "Stream processing failed with 0x00001234 error"},
      {"device", false, 31, "Unable to initialize stream 2, error 0x0000001F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_class::Reset();
    m_log.Clear();
    AddStreams(5);
    if (c.decodeFails) {
      Device().streams[2] = {kFailingContent};
    } else {
      // 31 is the 0x0000001F in the expected log line.
      Device().streamFailures[2] = 31;
    }
    CTestClass cls;
    EXPECT_EQ(cls.ReadClass(Handle(), kClass, nullptr), c.expected);
    ASSERT_EQ(cls.GetStreamCount(), 5u);
    for (DWORD i = 0; i < 5; ++i) {
      // Stream 2 alone may carry the mark. Both sides are bool, so a missing mark and a wrong one
      // fail alike.
      EXPECT_EQ((cls.Record(i)->GetFlags() & STREAM_FLAG_NOT_READ) != 0, i == 2) << i;
    }
    // Stream 4 comes after the failing one, so its content proves that the loop went on.
    EXPECT_EQ(cls.Record(4)->m_bytes, std::vector<BYTE>{5});
    EXPECT_EQ(cls.m_completed, 0);
    EXPECT_TRUE(m_log.Contains(c.line)) << m_log.Dump();
    EXPECT_TRUE(m_log.Contains("ReadClass() failed with 0x")) << m_log.Dump();
  }
}

TEST_F(ClassReadTest, CancelledStreamEndsTheLoop) {
  AddStreams(6);
  // Fails at the same place as in the test before, but with the cancel code, which stops the loop
  // where another failure would let it continue.
  Device().streamFailures[2] = VOR_E_CANCELLED;
  CTestClass cls;
  CProgressLog progress;
  EXPECT_EQ(cls.ReadClass(Handle(), kClass, &progress), VOR_E_CANCELLED);
  EXPECT_EQ(cls.GetStreamCount(), 3u);  // 0, 1 and the cancelled 2
  EXPECT_EQ(cls.FindStream(3), nullptr);
  EXPECT_TRUE(m_log.Contains("Terminating loop on user request"));
  EXPECT_EQ(progress.m_positions.back(), 6u);  // the end is reported even so
}

TEST_F(ClassReadTest, SelectionAndCountFailuresEndTheRead) {
  struct Case {
    const char* name;
    // A pointer to member lets each row name the field of the fake device that is to fail.
    DWORD fake_class::Device::*failure;
    const char* line;
  };
  const Case cases[] = {
      {"select", &fake_class::Device::selectFailure, "Unable to select 0x01008000 class, error 0x00000015"},
      {"count", &fake_class::Device::countFailure, "Unable to obtain number of 0x01008000 class streams, error 0x00000015"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_class::Reset();
    m_log.Clear();
    AddStreams(2);
    // 21 is the 0x00000015 in the expected log lines.
    Device().*(c.failure) = 21;
    CTestClass cls;
    EXPECT_EQ(cls.ReadClass(Handle(), kClass, nullptr), 21u);
    EXPECT_EQ(cls.GetStreamCount(), 0u);
    EXPECT_TRUE(m_log.Contains(c.line)) << m_log.Dump();
  }
}

// Stream ids are 16 bits: a device that claims more streams must not make the reader create
// billions of objects.
TEST_F(ClassReadTest, CountBeyondStreamIdsIsRefused) {
  Device().countOverride = 0xFFFFFFFFu;
  CTestClass cls;
  EXPECT_EQ(cls.ReadClass(Handle(), kClass, nullptr), ERROR_VOR_GENERIC);
  EXPECT_EQ(cls.GetStreamCount(), 0u);
  // Refused from the count alone, before the device is asked for the size of even one stream.
  EXPECT_EQ(Device().Count("vorReadStream(size)"), 0u);
}

TEST_F(ClassReadTest, BaseClassCreatesNoObjects) {
  AddStreams(2);
  CClass cls(CAPABILITY_PHONEBOOK);
  // The base class supplies no object for a stream, so the read stops at the first one and nothing
  // is added. A derived class has to override CreateStreamObject to be readable.
  EXPECT_EQ(cls.ReadClass(Handle(), kClass, nullptr), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(cls.GetStreamCount(), 0u);
  EXPECT_TRUE(m_log.Contains("Unable to create stream object"));
}

TEST_F(ClassReadTest, SafeReadCachesThenDecodesAndNotifiesTheHost) {
  AddStreams(4);
  fake_class::InstallSender();
  // The host is told only when both a sender and a main window are present.
  g_App.SetMainWindow(0x3344);
  CTestClass cls;
  CProgressLog progress;
  ASSERT_EQ(cls.SafeReadClass(Handle(), kClass, true, &progress), 0u);
  EXPECT_EQ(cls.GetStreamCount(), 4u);
  // Exactly one mode was set: the invalidation. Caching worked, so there was no fallback and no
  // mode to put back.
  EXPECT_EQ(Device().CacheModes(), std::vector<DWORD>{VOR_CACHE_INVALIDATE});
  EXPECT_TRUE(m_log.Contains("Invalidating 0x01008000 class"));
  // The count is announced through the first registration, the cache fill through the second;
  // the decode's own count is not passed on again.
  EXPECT_EQ(progress.m_events,
            (std::vector<std::string>{"announce 1", "count 4", "cache 0/4", "cache 4/4"}));
  EXPECT_EQ(progress.m_positions.back(), 4u);
  // Two registrations were made, one for the count and one for the cache fill, and both must be
  // gone by the end, or the device would keep a callback into a finished read.
  EXPECT_TRUE(Device().registrations.empty());
  EXPECT_EQ(Device().Count("vorRegisterProgressNotifiaction"), 2u);

  // One message for the whole class, not one per stream. The ASSERT also protects the access to
  // its first element.
  ASSERT_EQ(fake_class::Sent().size(), 1u);
  const fake_class::SentMessage& sent = fake_class::Sent()[0];
  EXPECT_EQ(sent.window, 0x3344u);
  EXPECT_EQ(sent.message, WM_VOR_CLASS_CACHED);
  // The message names the source by number rather than by the handle used for reading.
  EXPECT_EQ(sent.wParam, Device().sourceNumber);
  EXPECT_EQ(static_cast<DWORD>(sent.lParam), kClass);
}

TEST_F(ClassReadTest, NotificationNeedsSenderAndMainWindow) {
  AddStreams(1);
  {
    // Both reads must succeed: having nobody to notify is not an error.
    CTestClass cls;
    fake_class::InstallSender();  // no main window
    ASSERT_EQ(cls.SafeReadClass(Handle(), kClass, false, nullptr), 0u);
    EXPECT_TRUE(fake_class::Sent().empty());
  }
  {
    CTestClass cls;
    // Takes away the sender installed in the first block, so that this time only the window is
    // present.
    SetClassCachedSender(nullptr);
    g_App.SetMainWindow(0x3344);
    ASSERT_EQ(cls.SafeReadClass(Handle(), kClass, false, nullptr), 0u);
    EXPECT_TRUE(fake_class::Sent().empty());
  }
}

TEST_F(ClassReadTest, InvalidationFailureIsIgnoredUnlessCancelled) {
  struct Case {
    DWORD failure;
    DWORD expected;
    std::size_t streams;
  };
  // With 31 the three streams are read as if nothing had happened. With the cancel code the read
  // ends before the first stream.
  const Case cases[] = {{31, 0, 3}, {VOR_E_CANCELLED, VOR_E_CANCELLED, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure);
    fake_class::Reset();
    m_log.Clear();
    AddStreams(3);
    // Failures are kept per mode, so this one leaves other cache calls alone.
    Device().cacheControlFailures[VOR_CACHE_INVALIDATE] = c.failure;
    CTestClass cls;
    EXPECT_EQ(cls.SafeReadClass(Handle(), kClass, true, nullptr), c.expected);
    EXPECT_EQ(cls.GetStreamCount(), c.streams);
    EXPECT_TRUE(m_log.Contains("Invalidating failed with 0x")) << m_log.Dump();
  }
}

// 11004, 11006 and 11009 while caching end the read before any stream is decoded, with no
// fallback.
TEST_F(ClassReadTest, CachingStopsEndTheRead) {
  for (DWORD stop : {VOR_E_NO_SUCH_CLASS, VOR_E_CANCELLED, VOR_E_CACHE_STEP_END}) {
    SCOPED_TRACE(stop);
    fake_class::Reset();
    m_log.Clear();
    AddStreams(3);
    Device().cacheFailure = stop;
    // Sender and window are both in place, so the empty message list below really comes from the
    // stopped read.
    fake_class::InstallSender();
    g_App.SetMainWindow(0x3344);
    CTestClass cls;
    EXPECT_EQ(cls.SafeReadClass(Handle(), kClass, false, nullptr), stop);
    EXPECT_EQ(cls.GetStreamCount(), 0u);
    // No mode was set, which means the fallback was not even tried.
    EXPECT_TRUE(Device().CacheModes().empty());
    EXPECT_EQ(Device().Count("vorReadStream(data)"), 0u);
    EXPECT_TRUE(m_log.Contains("Class 0x01008000 caching has been terminated by the user")) << m_log.Dump();
    EXPECT_TRUE(fake_class::Sent().empty());
  }
}

TEST_F(ClassReadTest, CachingFailureWithoutFallbackFails) {
  AddStreams(3);
  Device().cacheFailure = 31;
  // Zero switches the fallback off, so the caching error itself becomes the result.
  Device().SetDWORD(SRCPARAM_PERSTREAMFALLBACK, 0);
  CTestClass cls;
  EXPECT_EQ(cls.SafeReadClass(Handle(), kClass, false, nullptr), 31u);
  EXPECT_EQ(cls.GetStreamCount(), 0u);
  EXPECT_TRUE(Device().CacheModes().empty());
  EXPECT_TRUE(m_log.Contains("Unable to cache 0x01008000 class, error 0x0000001F"));
  EXPECT_TRUE(m_log.Contains("SafeReadClass() failed with 0x0000001F error"));
}

// Without the parameter (or with it set) the reader goes stream by stream and puts the mode
// back afterwards, also when a stream fails on the way.
TEST_F(ClassReadTest, CachingFailureFallsBackToStreamByStream) {
  struct Case {
    const char* name;
    bool parameterSet;
    bool streamFails;
  };
  const Case cases[] = {{"missing", false, false}, {"set", true, false}, {"stream fails", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_class::Reset();
    AddStreams(3);
    // A code outside the three that end the read, so the reader may try the fallback.
    Device().cacheFailure = 31;
    if (c.parameterSet) {
      Device().SetDWORD(SRCPARAM_PERSTREAMFALLBACK, 1);
    }
    if (c.streamFails) {
      Device().streamFailures[1] = 21;
    }
    CTestClass cls;
    CProgressLog progress;
    // Once the fallback runs, the caching error 31 no longer counts: the result is 0 if the
    // streams can be read, or the code of the stream that failed.
    EXPECT_EQ(cls.SafeReadClass(Handle(), kClass, false, &progress), c.streamFails ? 21u : 0u);
    EXPECT_EQ(cls.GetStreamCount(), 3u);
    // The order matters: the switch comes before the streams are read, and the return to normal
    // afterwards, failed stream or not.
    EXPECT_EQ(Device().CacheModes(), (std::vector<DWORD>{VOR_CACHE_STREAM_BY_STREAM, VOR_CACHE_NORMAL}));
    EXPECT_EQ(progress.m_positions.back(), 3u);
  }
}

TEST_F(ClassReadTest, FallbackModeThatCannotBeSetFails) {
  AddStreams(3);
  Device().cacheFailure = 31;
  // Makes the switch itself fail. Its code 50 is returned, not the 31 that led to the fallback.
  Device().cacheControlFailures[VOR_CACHE_STREAM_BY_STREAM] = 50;
  CTestClass cls;
  EXPECT_EQ(cls.SafeReadClass(Handle(), kClass, false, nullptr), 50u);
  EXPECT_EQ(cls.GetStreamCount(), 0u);
  // Nothing was switched, so nothing is reset.
  EXPECT_EQ(Device().CacheModes(), std::vector<DWORD>{VOR_CACHE_STREAM_BY_STREAM});
}

TEST_F(ClassReadTest, EmptyClassIsNotAskedToCache) {
  CTestClass cls;
  CProgressLog progress;
  ASSERT_EQ(cls.SafeReadClass(Handle(), kClass, false, &progress), 0u);
  // With no stream to ask for, there is not a single size query, and the read still succeeds.
  EXPECT_EQ(Device().Count("vorReadStream(size)"), 0u);
  EXPECT_EQ(progress.m_positions, std::vector<DWORD>{0});
}

TEST_F(ClassReadTest, PhonebookReadDecodesItems) {
  for (DWORD i = 0; i < 3; ++i) {
    CPhonebookItem item(i);
    item.SetIndex(i + 1);
    item.SetLabel(u"Entry " + std::u16string(1, static_cast<char16_t>(u'A' + i)));
    COutputGrowableStream out;
    ASSERT_EQ(item.CreateStream(out), 0u);
    // The fake device gets bytes written by the item's own CreateStream, so the test covers
    // writing and reading together.
    Device().streams[i] = std::vector<BYTE>(out.GetData().begin(), out.GetData().end());
  }
  CPhonebook phonebook;
  ASSERT_EQ(phonebook.SafeReadClass(Handle(), kClass, false, nullptr), 0u);
  ASSERT_EQ(phonebook.GetStreamCount(), 3u);
  // Stream 1 was labelled with 'A' + 1, hence "Entry B".
  EXPECT_EQ(phonebook.GetItem(1)->GetLabel(), u"Entry B");
  EXPECT_EQ(phonebook.GetItem(2)->GetIndex(), 3u);
  // Decoding fills the item but must not mark it modified, or an entry just read would look
  // edited.
  EXPECT_FALSE(phonebook.GetItem(0)->IsModified());
}

// --- stream operations

class StreamOperationsTest : public ::testing::Test {
protected:
  // Returns the base pointer type, since the tests hand the variable itself to AddStream, which
  // empties it on success.
  static std::unique_ptr<CClassStream> Make(DWORD number) { return std::make_unique<CTestRecord>(number); }
  static std::vector<DWORD> Numbers(const std::vector<CClassStream*>& streams) {
    std::vector<DWORD> numbers;
    for (const CClassStream* stream : streams) {
      numbers.push_back(stream->GetStreamId());
    }
    return numbers;
  }
  void Add(DWORD number) {
    auto stream = Make(number);
    ASSERT_EQ(m_class.AddStream(stream), 0u);
    // Null means the class took the stream. The result code alone does not tell, because a
    // duplicate also returns 0.
    ASSERT_EQ(stream, nullptr);
  }

  CTestClass m_class;
};

TEST_F(StreamOperationsTest, SortedAndRangedInNumberOrder) {
  // Added out of order, so the sorted result cannot come from the order of adding.
  for (DWORD number : {5u, 1u, 3u}) {
    Add(number);
  }
  std::vector<CClassStream*> streams;
  ASSERT_EQ(m_class.GetSortedStreams(streams), 0u);
  EXPECT_EQ(Numbers(streams), (std::vector<DWORD>{1, 3, 5}));
  // The upper end belongs to the range: 5 is returned for 2 to 5. The list is replaced, not
  // extended, as it still held three streams before the call.
  m_class.GetStreamsInRange(streams, 2, 5);
  EXPECT_EQ(Numbers(streams), (std::vector<DWORD>{3, 5}));
  // A reversed range gives an empty list and no error.
  m_class.GetStreamsInRange(streams, 4, 2);
  EXPECT_TRUE(streams.empty());
}

TEST_F(StreamOperationsTest, DuplicateNumberKeepsTheStreamThere) {
  Add(2);
  CClassStream* first = m_class.FindStream(2);
  auto second = Make(2);
  // A duplicate is not an error, so a caller has to look at the pointer to learn whether the
  // stream was taken.
  EXPECT_EQ(m_class.AddStream(second), 0u);
  EXPECT_NE(second, nullptr);  // not taken: still the caller's
  EXPECT_EQ(m_class.FindStream(2), first);
}

TEST_F(StreamOperationsTest, RemoveAndSetHandOwnershipBack) {
  Add(1);
  Add(2);
  CClassStream* held = m_class.FindStream(1);
  std::unique_ptr<CClassStream> removed = m_class.RemoveStream(1);
  EXPECT_EQ(removed.get(), held);
  // Removing a number that is no longer there gives null.
  EXPECT_EQ(m_class.RemoveStream(1), nullptr);

  CClassStream* replaced = m_class.FindStream(2);
  // The stream made as number 1 is filed under 2, and the one it displaces comes back to the
  // caller, who now owns it.
  std::unique_ptr<CClassStream> previous = m_class.SetStream(2, std::move(removed));
  EXPECT_EQ(previous.get(), replaced);
  EXPECT_EQ(m_class.FindStream(2), held);
  // A replacement and not an addition, so the count stays at one.
  EXPECT_EQ(m_class.GetStreamCount(), 1u);
}

TEST_F(StreamOperationsTest, ModifiedUpToTheLimitAndClearing) {
  for (DWORD number : {0u, 1u, 2u}) {
    Add(number);
  }
  // The limit is not included: with 2, streams 0 and 1 are marked and 2 is left alone.
  m_class.SetStreamsModified(true, 2);
  EXPECT_TRUE(m_class.FindStream(0)->IsModified());
  EXPECT_TRUE(m_class.FindStream(1)->IsModified());
  EXPECT_FALSE(m_class.FindStream(2)->IsModified());

  // Clearing an empty stream changes nothing; one with content is freed and marked.
  CClass::ClearStream(*m_class.FindStream(2));
  EXPECT_FALSE(m_class.FindStream(2)->IsModified());
  // Writing the bytes directly does not mark the record, so the mark checked below comes from
  // ClearStream.
  m_class.Record(2)->m_bytes = {1, 2};
  CClass::ClearStream(*m_class.FindStream(2));
  EXPECT_TRUE(m_class.FindStream(2)->IsModified());
  EXPECT_TRUE(m_class.FindStream(2)->IsEmpty());
}

TEST_F(StreamOperationsTest, FreeContentReportsAFailureAndEmptiesAll) {
  streams_test::CLogCapture log;
  Add(0);
  Add(1);
  // Only the first record fails, so its code has to survive the success of the second, and both
  // must still be removed.
  m_class.Record(0)->m_freeResult = 0x55;
  EXPECT_EQ(m_class.FreeContent(), 0x55u);
  EXPECT_EQ(m_class.GetStreamCount(), 0u);
  EXPECT_TRUE(log.Contains("Unable to free stream content, error 0x00000055"));
}

// The phonebook makes each entry in one block with what it holds. An entry taken out of the
// phonebook, and a part taken out of an entry, stay whole after the phonebook goes.
TEST_F(ClassReadTest, PhonebookEntriesAndTheirPartsOutliveThePhonebook) {
  for (DWORD i = 0; i < 3; ++i) {
    CPhonebookItem item;
    item.SetIndex(i + 1);
    // One digit per entry runs through the label, the name, the number and the email, so a mix-up
    // between entries shows in each of them.
    const std::u16string digit(1, static_cast<char16_t>(u'0' + i));
    item.SetLabel(u"Entry " + digit);
    EXPECT_EQ(item.SetNameField(PBN_TYPE_FIRST_NAME, u"First " + digit), 0u);
    EXPECT_NE(item.AddNumberPart(PBN_TYPE_MOBILE, u"+42060000000" + digit, 0x91), nullptr);
    EXPECT_EQ(item.AddText(PBN_TYPE_EMAIL, u"entry" + digit + u"@example.com"), 0u);
    COutputGrowableStream out;
    ASSERT_EQ(item.CreateStream(out), 0u);
    const std::string& data = out.GetData();
    Device().streams[i] = std::vector<BYTE>(data.begin(), data.end());
  }
  // Declared outside the block so that both outlive the phonebook destroyed at its end.
  std::unique_ptr<CClassStream> kept;
  CPhonebookItem holder;
  {
    CPhonebook book;
    ASSERT_EQ(book.ReadClass(Handle(), kClass, nullptr), 0u);
    ASSERT_EQ(book.GetStreamCount(), 3u);
    kept = book.RemoveStream(1);
    CPhonebookItem* last = book.GetItem(2);
    ASSERT_NE(last, nullptr);
    // Part 0 is the number: it was added first, and the label and the name are not parts. The
    // holder takes it over while its entry dies with the phonebook.
    ASSERT_NE(holder.AppendPart(last->TakePart(last->GetPart(0))), nullptr);
  }
  auto* entry = dynamic_cast<CPhonebookItem*>(kept.get());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->GetLabel(), u"Entry 1");
  EXPECT_EQ(entry->GetNameField(PBN_TYPE_FIRST_NAME), u"First 1");
  EXPECT_FALSE(entry->IsModified());
  COutputGrowableStream out;
  ASSERT_EQ(entry->CreateStream(out), 0u);
  // Writing the entry again must give the very bytes it was read from, which covers all its fields
  // at once.
  EXPECT_EQ(std::vector<BYTE>(out.GetData().begin(), out.GetData().end()), Device().streams[1]);
  ASSERT_EQ(holder.GetPartCount(), 1u);
  // The digit of entry 2 ends this number, so the part is the one taken from the last entry.
  EXPECT_EQ(static_cast<const CNumberPart*>(holder.GetPart(0))->GetText(), u"+420600000002");
  // Locals are destroyed in reverse order, which would end the holder first. Releasing the kept
  // entry here makes the holder's part outlive that entry as well.
  kept.reset();
}

}  // namespace
