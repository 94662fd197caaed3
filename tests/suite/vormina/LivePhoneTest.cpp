// The phone behind an image is live: calls move through their states with notifications on
// the library's thread, rings come from another process, USSD requests are answered and
// every message committed to the outbox is kept as sent.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "suite/host/image/ImageReport.h"
#include "suite/support/EventLog.h"
#include "suite/vormina/images/CPhoneImage.h"
#include "suite/vormina/DeviceRecords.h"
#include "suite/vormina/VorminaApi.h"
#include "tests/suite/vormina/TestPhones.h"

// Drives a phone image through the stream API and checks what a registered callback is told. The
// fixture shapes the image, opens one handle for commands and another for the callback's reads,
// then registers; its tests commit records and wait on a shared watch until the notification
// thread has reported back. Both threads touch that watch, so its mutex covers the history.
// Several tests reach the same image by a second road, a spawned tool or a direct image
// connection, which shows that the state lives in the file. The last test does without the fixture
// and stresses the notification thread itself.
extern char** environ;

namespace {

using namespace std::chrono_literals;

// Bounds every wait for the notification thread: it reacts within a poll or two, so this only
// ends a broken build's test instead of hanging it, also on a loaded machine.
constexpr auto kPatience = 30s;

// What the notification callback saw: each event with the call state read at that moment,
// and the thread it came on.
struct SWatch {
  // Guards the three vectors. The callback appends to them on the notification thread while a test
  // waits on them or copies them.
  std::mutex mutex;
  std::condition_variable changed;
  // The callback's own handle. It is opened and given its class before the callback is registered,
  // so the callback can use it without the lock.
  HSOURCE reader = 0;
  // One entry for each callback run, in step with threads and events: index i means the same
  // notification in all three.
  std::vector<DWORD> states;
  std::vector<std::thread::id> threads;
  std::vector<DWORD> events;
};

// Reads stream 0 in two calls: a null buffer asks for the size, then the bytes are fetched. The
// first non-zero code is returned, and if either read fails the record is left as it was. The
// calls class must already be selected on the handle.
DWORD ReadCall(HSOURCE handle, SCallRecord* call) {
  DWORD size = 0;
  if (const DWORD code = vorReadStream(handle, CAPABILITY_CALLS, 0, 0, 0, nullptr, &size)) {
    return code;
  }
  std::vector<BYTE> data(size);
  if (const DWORD code = vorReadStream(handle, CAPABILITY_CALLS, 0, 0, 0, data.data(), &size)) {
    return code;
  }
  // The second read writes back how many bytes it delivered, so the buffer is cut to that before
  // it is decoded.
  data.resize(size);
  return DecodeCallRecord(data, call);
}

// Reads the call before taking the lock, so that a waiting test is not held up by the read, then
// adds to all three vectors under one lock and wakes the waiters. The recorded state is what the
// stream holds when the callback runs; the event itself does not carry it.
DWORD OnCallChanged(HSOURCE, DWORD, DWORD, void* context, DWORD event) {
  auto* watch = static_cast<SWatch*>(context);
  SCallRecord call;
  const DWORD code = ReadCall(watch->reader, &call);
  std::lock_guard guard(watch->mutex);
  watch->events.push_back(event);
  watch->threads.push_back(std::this_thread::get_id());
  // A failed read still gets an entry, which keeps the three vectors the same length so that one
  // index fits them all.
  watch->states.push_back(code == 0 ? call.state : 0xFFFFFFFF);
  watch->changed.notify_all();
  return 0;
}

// Gives each test a new image, two open handles on its phone and a live registration. Tests act
// through Command or WriteAndCommit and then wait with WaitForState, since the states are reported
// on another thread and a check straight after a command would race it.
class LivePhoneTest : public ::testing::Test {
protected:
  // How long the phone stays dialling, and then connecting, before the call moves on.
  static constexpr int kStateMs = 2000;

  // The order matters. The timings are stored before the phone is opened, the reader has its
  // handle and class before the registration exists, and the registration comes last because the
  // callback may run from then on.
  void SetUp() override {
    m_imagePath = m_phones.AddImage("live", kTestPhoneDescription);
    {
      // A watcher learns of a state at the first poll after it began; a state shorter than
      // the gap between two polls of a loaded machine goes by unseen. These calls follow every
      // state, so each lasts far longer than any such gap.
      std::unique_ptr<CPhoneImage> image;
      std::string message;
      ASSERT_EQ(CPhoneImage::Open(m_imagePath, &image, &message), 0u) << message;
      // With 2000 ms for dialling and 2000 ms for connecting, a dialled call becomes active after
      // about 4 s, well inside the 30 s of kPatience.
      ASSERT_EQ(image->SetSetting("call.dial_ms", std::to_string(kStateMs)), 0u);
      ASSERT_EQ(image->SetSetting("call.connect_ms", std::to_string(kStateMs)), 0u);
    }
    m_phoneId = m_phones.SourceIdByLabel(u"Test Phone");
    ASSERT_EQ(vorOpenSource(&m_handle, m_phoneId), 0u);
    ASSERT_EQ(vorOpenSource(&m_watch.reader, m_phoneId), 0u);
    ASSERT_EQ(vorSelectClass(m_handle, CAPABILITY_CALLS, SRCCLASS_CALLLIST), 0u);
    ASSERT_EQ(vorSelectClass(m_watch.reader, CAPABILITY_CALLS, SRCCLASS_CALLLIST), 0u);
    // Registered on the command handle although the callback reads through the other one, so a
    // test can select further classes on m_handle without disturbing those reads.
    m_registration = vorRegisterSourceNotification(m_handle, 0, CAPABILITY_CALLS, SRCCLASS_CALLLIST, OnCallChanged,
                                                   &m_watch, u"test");
    ASSERT_NE(m_registration, 0u);
  }
  void TearDown() override {
    // The registration goes first and the reader's handle last, because callbacks read through
    // that handle for as long as the registration stands.
    EXPECT_EQ(vorUnregisterSourceNotification(m_handle, m_registration), 0u);
    EXPECT_EQ(vorCloseSource(m_handle), 0u);
    EXPECT_EQ(vorCloseSource(m_watch.reader), 0u);
  }

  // A command travels in the same record a call is read as, with the command in the state field.
  // The number may be empty, as for a hang-up. The result is the code of the write or of the
  // commit, so a test sees a refusal from either.
  DWORD Command(DWORD command, const std::u16string& number, DWORD capability = CAPABILITY_CALLS) {
    SCallRecord record;
    record.state = command;
    record.number = number;
    const std::vector<BYTE> bytes = EncodeCallRecord(record);
    return WriteAndCommit(capability, bytes);
  }
  // Bytes written at offset 0 stay pending until a second call with null data and null size
  // commits them. If the write is refused, its code is returned and no commit is tried.
  DWORD WriteAndCommit(DWORD capability, const std::vector<BYTE>& bytes) {
    DWORD size = static_cast<DWORD>(bytes.size());
    if (const DWORD code = vorWriteStream(m_handle, capability, 0, 0, bytes.data(), &size)) {
      return code;
    }
    return vorWriteStream(m_handle, capability, 0, 0, nullptr, nullptr);
  }
  // Waits until a notification has reported the state.
  bool WaitForState(DWORD state) {
    // Searches the whole history and not just the latest entry, so a state that came and went
    // before the wait began still counts. For the same reason a state seen earlier in the test
    // satisfies the wait at once; to wait for a second occurrence, remember the history's size
    // first.
    std::unique_lock lock(m_watch.mutex);
    return m_watch.changed.wait_for(lock, kPatience, [&] {
      return std::find(m_watch.states.begin(), m_watch.states.end(), state) != m_watch.states.end();
    });
  }
  // Returns a copy made under the lock, so the caller can compare it while callbacks may still be
  // adding entries.
  std::vector<DWORD> States() {
    std::lock_guard guard(m_watch.mutex);
    return m_watch.states;
  }

  CTestPhones m_phones;
  // The road to the phone that bypasses the source handles: tests open this file directly, pass it
  // to the image tool or delete it.
  std::string m_imagePath;
  DWORD m_phoneId = 0;
  HSOURCE m_handle = 0;
  DWORD m_registration = 0;
  SWatch m_watch;
};

TEST_F(LivePhoneTest, DialledCallRunsThroughItsStatesOnTheNotificationThread) {
  ASSERT_EQ(Command(kCallCommandDial, u"+420123"), 0u);
  ASSERT_TRUE(WaitForState(kCallStateActive));
  SCallRecord call;
  ASSERT_EQ(ReadCall(m_handle, &call), 0u);
  EXPECT_EQ(call.state, kCallStateActive);
  EXPECT_EQ(call.number, u"+420123");
  // A call that was made has a session other than 0; the refused-command test uses 0 as the sign
  // that there was none.
  EXPECT_NE(call.session, 0u);
  EXPECT_NE(call.start, kTimeNotSet);
  EXPECT_EQ(call.end, kTimeNotSet);

  ASSERT_EQ(Command(kCallCommandHangUp, u""), 0u);
  ASSERT_TRUE(WaitForState(kCallStateIdle));
  SCallRecord ended;
  ASSERT_EQ(ReadCall(m_handle, &ended), 0u);
  // The ended call can still be read and keeps its session, so hanging up completes the same
  // record and does not begin another.
  EXPECT_EQ(ended.session, call.session);
  EXPECT_GE(ended.end, ended.start);
  // Compares the full list, so a state that is skipped, repeated or out of order fails here, which
  // the waits above would not notice.
  EXPECT_EQ(States(), (std::vector<DWORD>{kCallStateDialing, kCallStateConnecting, kCallStateActive, kCallStateIdle}));
  // Taken only after States() has returned, because that locks the same std::mutex, which one
  // thread must not lock twice.
  std::lock_guard guard(m_watch.mutex);
  for (std::size_t i = 0; i < m_watch.threads.size(); ++i) {
    EXPECT_NE(m_watch.threads[i], std::this_thread::get_id());
    EXPECT_EQ(m_watch.events[i], VOR_EVENT_DATA_CHANGED);
  }
}

// Sends the commands through a second capability and follows them through the calls class. The
// hang-up is sent as soon as dialling is seen, inside the 2 s that stage lasts, so the call ends
// without having been active: it has an end time but no start time.
TEST_F(LivePhoneTest, CommandClassDrivesTheSameCall) {
  // This does not replace the calls class selected in SetUp; ReadCall below still reads
  // CAPABILITY_CALLS on the same handle.
  ASSERT_EQ(vorSelectClass(m_handle, CAPABILITY_COMMANDS, SRCCLASS_COMMANDS), 0u);
  ASSERT_EQ(Command(kCallCommandDial, u"555", CAPABILITY_COMMANDS), 0u);
  ASSERT_TRUE(WaitForState(kCallStateDialing));
  ASSERT_EQ(Command(kCallCommandHangUp, u"", CAPABILITY_COMMANDS), 0u);
  ASSERT_TRUE(WaitForState(kCallStateIdle));
  SCallRecord call;
  ASSERT_EQ(ReadCall(m_handle, &call), 0u);
  EXPECT_EQ(call.number, u"555");
  EXPECT_EQ(call.start, kTimeNotSet) << "the call never got through";
  EXPECT_NE(call.end, kTimeNotSet);
}

TEST_F(LivePhoneTest, CommandsThatCannotApplyAreRefusedAndChangeNothing) {
  // Bytes that do not decode give ERROR_INVALID_DATA. Records that decode but hold the unknown
  // command 7, or a dial without a number, give ERROR_INVALID_PARAMETER, and an answer while
  // nothing rings gives ERROR_INVALID_FUNCTION. A hang-up with no call is accepted and does
  // nothing.
  const struct {
    std::vector<BYTE> bytes;
    DWORD expected;
  } cases[] = {
      {std::vector<BYTE>(10, 0), ERROR_INVALID_DATA},                               // shorter than a record
      {{0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0}, ERROR_INVALID_DATA},  // N past the end
      {EncodeCallRecord(SCallRecord{0, 7, kTimeNotSet, kTimeNotSet, u"1"}), ERROR_INVALID_PARAMETER},
      {EncodeCallRecord(SCallRecord{0, kCallCommandDial, kTimeNotSet, kTimeNotSet, u""}), ERROR_INVALID_PARAMETER},
      {EncodeCallRecord(SCallRecord{0, kCallCommandAnswer, kTimeNotSet, kTimeNotSet, u"1"}), ERROR_INVALID_FUNCTION},
      {EncodeCallRecord(SCallRecord{0, kCallCommandHangUp, kTimeNotSet, kTimeNotSet, u""}), 0},  // nothing to end
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WriteAndCommit(CAPABILITY_CALLS, c.bytes), c.expected);
    // Drops whatever a refused commit left pending, so the next case does not build on it. The
    // abort has to succeed after the accepted hang-up too.
    ASSERT_EQ(vorWriteStream(m_handle, CAPABILITY_CALLS, 0, VOR_STREAM_ABORT_OFFSET, nullptr, nullptr), 0u);
  }
  SCallRecord call;
  ASSERT_EQ(ReadCall(m_handle, &call), 0u);
  EXPECT_EQ(call.session, 0u) << "no call was made";

  ASSERT_EQ(Command(kCallCommandDial, u"1"), 0u);
  // The first call is still in progress, and a phone takes one call at a time. The hang-up that
  // follows ends the first call.
  EXPECT_EQ(Command(kCallCommandDial, u"2"), VOR_E_BUSY);
  ASSERT_EQ(Command(kCallCommandHangUp, u""), 0u);
}

// Runs vorimage from the build tree as a process of its own and waits until it exits with 0.
// VORSHELL_BUILD_DIR must be set. A failed ASSERT returns from this function only, so the calling
// test carries on after it.
void RunImageTool(const std::vector<std::string>& args) {
  const char* build = std::getenv("VORSHELL_BUILD_DIR");
  ASSERT_NE(build, nullptr);
  const std::string tool = std::string(build) + "/bin/vorimage";
  std::vector<char*> argv;
  std::vector<std::string> all{tool};
  all.insert(all.end(), args.begin(), args.end());
  // The pointers lead into the strings of this vector, so it must be complete before they are
  // taken and must stay alive until the spawn; adding to it later could move the strings and leave
  // argv dangling.
  for (std::string& arg : all) {
    argv.push_back(arg.data());
  }
  // The argument list has no count; posix_spawn reads it up to this null pointer.
  argv.push_back(nullptr);
  pid_t child = 0;
  // posix_spawn returns the error number itself, so 0 means that a child exists and has to be
  // waited for.
  ASSERT_EQ(posix_spawn(&child, tool.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit status has a meaning only for a child that exited normally, so death by a signal is
  // ruled out first.
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
}

// The tool writes the ring into the image file, and this process has to notice it there. The first
// ring is answered and hung up; the second is rejected, so its record gets no start time.
TEST_F(LivePhoneTest, RingFromTheImageToolReachesThisProcessAndCanBeAnsweredOrRejected) {
  RunImageTool({"ring", m_imagePath, "+44777"});
  ASSERT_TRUE(WaitForState(kCallStateIncoming));
  SCallRecord call;
  ASSERT_EQ(ReadCall(m_handle, &call), 0u);
  EXPECT_EQ(call.number, u"+44777");
  ASSERT_EQ(Command(kCallCommandAnswer, u"+44777"), 0u);
  ASSERT_TRUE(WaitForState(kCallStateActive));
  ASSERT_EQ(Command(kCallCommandHangUp, u""), 0u);
  ASSERT_TRUE(WaitForState(kCallStateIdle));

  // Counted before the ring: the incoming state may already be recorded when the tool returns.
  std::size_t seen = 0;
  {
    std::lock_guard lock(m_watch.mutex);
    seen = m_watch.states.size();
  }
  RunImageTool({"ring", m_imagePath, "999"});
  {
    std::unique_lock lock(m_watch.mutex);
    // WaitForState would return at once here, since the first ring already put the incoming state
    // into the history. This wait asks for an entry beyond the remembered count, with the incoming
    // state as the latest one.
    ASSERT_TRUE(m_watch.changed.wait_for(lock, kPatience, [&] {
      return m_watch.states.size() > seen && m_watch.states.back() == kCallStateIncoming;
    }));
  }
  ASSERT_EQ(Command(kCallCommandReject, u""), 0u);
  ASSERT_TRUE(WaitForState(kCallStateIdle));
  ASSERT_EQ(ReadCall(m_handle, &call), 0u);
  EXPECT_EQ(call.number, u"999");
  EXPECT_EQ(call.start, kTimeNotSet);
}

// The event-log lines written while it lives.
class CLogCapture {
public:
  // The sink is shared by the whole process and holds this object's address, so the object must
  // stay where it is until the destructor puts an empty sink in its place. Lines may arrive from
  // other threads, hence the mutex.
  CLogCapture() {
    basSetLogSink([this](int, const std::string& line) {
      std::lock_guard lock(m_mutex);
      m_lines.push_back(line);
    });
  }
  ~CLogCapture() { basSetLogSink({}); }
  // Compares complete lines, so the text has to be the whole message and not a part of it.
  bool Contains(const std::string& text) {
    std::lock_guard lock(m_mutex);
    return std::find(m_lines.begin(), m_lines.end(), text) != m_lines.end();
  }
  // Stops after 20 lines, so a failure message stays short however much was logged.
  std::string Dump() {
    std::lock_guard lock(m_mutex);
    std::string all;
    for (std::size_t i = 0; i < m_lines.size() && i < 20; ++i) all += m_lines[i] + "\n";
    return all;
  }

private:
  std::mutex m_mutex;
  std::vector<std::string> m_lines;
};

// Rings queued while no process watched the phone, the way the image tool leaves them: those
// older than the ring time-out expire without a call, the first fresh one rings, and the
// others meet a phone in a call. Every ring is dealt with once, in one pass.
TEST_F(LivePhoneTest, QueuedRingsExpireRingOnceOrMeetABusyPhone) {
  // Together 3500 rings. Of the 500 fresh ones the first makes the call, which leaves 499 to find
  // the phone busy.
  constexpr int kExpired = 3000;
  constexpr int kFresh = 500;
  // Installed before the rings are queued, because the notification thread may act on them as soon
  // as they are committed.
  CLogCapture log;
  {
    std::unique_ptr<CPhoneImage> other;  // another process's connection
    std::string message;
    ASSERT_EQ(CPhoneImage::Open(m_imagePath, &other, &message), 0u) << message;
    const CSqliteDb& db = other->Db();
    std::int64_t source = 0;
    ASSERT_EQ(db.QueryInt("SELECT id FROM sources WHERE label='Test Phone'", &source), 0u);
    // One transaction makes all 3500 rows visible at once on commit. Otherwise the notification
    // thread could work through a part of the queue while the rest was still being written, and
    // the counts below would depend on timing.
    CSqliteTransaction transaction(db);
    ASSERT_EQ(transaction.Begin(), 0u);
    CSqliteStatement insert;
    ASSERT_EQ(db.Prepare("INSERT INTO events(source, kind, number, created_ms) VALUES(?1, 'ring', ?2, ?3)", insert), 0u);
    // Read once, so the old rings share one time and the fresh ones another. The old ones lie 60 s
    // back, twelve times the 5 s a ring lasts.
    const std::int64_t now = WallClockMs();
    for (int i = 0; i < kExpired + kFresh; ++i) {
      // SQLite refuses new values for a statement that has run until it is reset.
      insert.Reset();
      ASSERT_EQ(insert.BindInt(1, source), 0u);
      // Rows 0 to 2999 become old0 to old2999, row 3000 is first and rows 3001 to 3499 are later.
      // The names let the queries and the log check tell the groups apart.
      ASSERT_EQ(insert.BindText(2, i < kExpired ? "old" + std::to_string(i) : (i == kExpired ? "first" : "later")), 0u);
      // The test phone rings for 5 s.
      ASSERT_EQ(insert.BindInt(3, i < kExpired ? now - 60000 : now), 0u);
      ASSERT_EQ(insert.Run(), 0u);
    }
    ASSERT_EQ(transaction.Commit(), 0u);
  }
  ASSERT_TRUE(WaitForState(kCallStateIncoming));
  SCallRecord call;
  ASSERT_EQ(ReadCall(m_handle, &call), 0u);
  EXPECT_EQ(call.number, u"first");

  std::unique_ptr<CPhoneImage> look;
  std::string message;
  ASSERT_EQ(CPhoneImage::Open(m_imagePath, &look, &message), 0u) << message;
  // count(*) cannot give -1, so a result that was not filled in cannot pass for a real count.
  std::int64_t waiting = -1;
  std::int64_t expired = -1;
  std::int64_t calls = -1;
  // Read as soon as the incoming state is reported, so the whole queue must be settled by then and
  // not ring by ring in later polls.
  ASSERT_EQ(look->Db().QueryInt("SELECT count(*) FROM events WHERE claimed IS NULL", &waiting), 0u);
  // A waiting ring has NULL in claimed, while an expired one is marked with 0.
  ASSERT_EQ(look->Db().QueryInt("SELECT count(*) FROM events WHERE claimed=0 AND number LIKE 'old%'", &expired), 0u);
  ASSERT_EQ(look->Db().QueryInt("SELECT count(*) FROM calls", &calls), 0u);
  EXPECT_EQ(waiting, 0) << "every ring was dealt with";
  EXPECT_EQ(expired, kExpired);
  EXPECT_EQ(calls, 1) << "only the ring that rang made a call";
  // The busy rings are summed up in one line and not logged singly: 500 fresh rings less the one
  // that rang gives "(499 times)".
  EXPECT_TRUE(log.Contains("Ring from \"later\" ignored: the phone is in a call (" + std::to_string(kFresh - 1) +
                           " times)"))
      << log.Dump();
  ASSERT_EQ(Command(kCallCommandReject, u""), 0u);
  ASSERT_TRUE(WaitForState(kCallStateIdle));
}

// The look-ups of the live phone have indexes, also in an image made without them.
TEST_F(LivePhoneTest, AnImageMadeWithoutTheLookUpIndexesGetsThemWhenOpened) {
  // A separate image, so dropping indexes does not touch the one the fixture's phone is working
  // on.
  const std::string path = m_phones.AddImage("old", kTestPhoneDescription);
  const char* const kIndexes[] = {"events_waiting", "calls_by_source", "calls_by_session"};
  // Counts by name, so 3 means that all are present and 0 that none is. It uses EXPECT because
  // ASSERT returns without a value, which a lambda that returns a count cannot do.
  auto count = [&](const CSqliteDb& db) {
    std::int64_t found = -1;
    EXPECT_EQ(db.QueryInt("SELECT count(*) FROM sqlite_master WHERE type='index' AND name IN "
                          "('events_waiting', 'calls_by_source', 'calls_by_session')",
                          &found),
              0u);
    return found;
  };
  std::string message;
  {
    // This connection ends with the block, so the indexes found afterwards are the work of the
    // next Open.
    std::unique_ptr<CPhoneImage> image;
    ASSERT_EQ(CPhoneImage::Open(path, &image, &message), 0u) << message;
    EXPECT_EQ(count(image->Db()), 3) << "a new image has them";
    for (const char* index : kIndexes) {
      // SQL cannot bind the name of an index as a parameter, so it is joined into the text from
      // the fixed list above.
      ASSERT_EQ(image->Db().Exec((std::string("DROP INDEX ") + index).c_str()), 0u);
    }
    EXPECT_EQ(count(image->Db()), 0);
  }
  std::unique_ptr<CPhoneImage> reopened;
  ASSERT_EQ(CPhoneImage::Open(path, &reopened, &message), 0u) << message;
  EXPECT_EQ(count(reopened->Db()), 3);
  // And the waiting-ring look-up is answered from its index, not by a scan of every event.
  CSqliteStatement plan;
  // EXPLAIN QUERY PLAN yields the steps of the plan as rows instead of running the query, so ?1
  // can stay unbound. Column 3 is the readable description, which names the index that a step
  // uses.
  ASSERT_EQ(reopened->Db().Prepare("EXPLAIN QUERY PLAN SELECT 1 FROM events WHERE source=?1 AND kind='ring' AND "
                                   "claimed IS NULL LIMIT 1",
                                   plan),
            0u);
  std::string details;
  ASSERT_EQ(plan.ForEachRow([&](const CSqliteStatement& row) -> DWORD {
    details += row.ColumnText(3) + ";";
    return 0;
  }),
            0u);
  EXPECT_NE(details.find("events_waiting"), std::string::npos) << details;
}

// The callback calls back into the library to drop its own registration and close its own handle.
// A library that held a lock those calls need while it runs callbacks would hang here.
TEST_F(LivePhoneTest, CallbackMayUnregisterAndCloseFromInside) {
  struct SSelf {
    HSOURCE handle = 0;
    DWORD registration = 0;
    std::mutex mutex;
    std::condition_variable done;
    // 1 stands for not called yet. The callback replaces it with the returned code, and the test
    // waits for that change.
    DWORD unregister = 1;
    DWORD close = 1;
  } self;
  ASSERT_EQ(vorOpenSource(&self.handle, m_phoneId), 0u);
  // The registration number is stored before the dial below causes a call change, so the callback
  // finds it in place.
  self.registration = vorRegisterSourceNotification(
      self.handle, 0, CAPABILITY_CALLS, SRCCLASS_CALLLIST,
      [](HSOURCE, DWORD, DWORD, void* context, DWORD) -> DWORD {
        auto* me = static_cast<SSelf*>(context);
        std::lock_guard guard(me->mutex);
        // Lets the clean-up run once. A further notification would otherwise use a handle that is
        // already closed.
        if (me->unregister == 1) {
          me->unregister = vorUnregisterSourceNotification(me->handle, me->registration);
          me->close = vorCloseSource(me->handle);
          me->done.notify_all();
        }
        return 0;
      },
      &self, u"self");
  ASSERT_NE(self.registration, 0u);
  ASSERT_EQ(Command(kCallCommandDial, u"1"), 0u);
  std::unique_lock lock(self.mutex);
  // The wait releases the mutex while it sleeps, which the callback needs to get in. The condition
  // is also checked first, so a callback that finished earlier is not missed.
  ASSERT_TRUE(self.done.wait_for(lock, kPatience, [&] { return self.unregister != 1; }));
  EXPECT_EQ(self.unregister, 0u);
  EXPECT_EQ(self.close, 0u);
  // Released before the next library call, so the test holds no lock that a callback might want.
  lock.unlock();
  ASSERT_EQ(Command(kCallCommandHangUp, u""), 0u);
}

// Deletes the file while the phone is open. A POSIX system keeps a deleted file's content until
// its last user closes it, so the open handle goes on reading while the source disappears from the
// list and its id can no longer be opened.
TEST_F(LivePhoneTest, RemovingTheImageTellsWatchersAndLeavesOpenHandlesWorking) {
  ASSERT_EQ(std::remove(m_imagePath.c_str()), 0);
  {
    std::unique_lock lock(m_watch.mutex);
    ASSERT_TRUE(m_watch.changed.wait_for(lock, kPatience, [&] {
      return std::find(m_watch.events.begin(), m_watch.events.end(), VOR_EVENT_SOURCE_REMOVED) !=
             m_watch.events.end();
    }));
  }
  SCallRecord call;
  EXPECT_EQ(ReadCall(m_handle, &call), 0u) << "an open handle keeps its image";
  EXPECT_TRUE(m_phones.SourceIds().empty());
  HSOURCE again = 0;
  EXPECT_EQ(vorOpenSource(&again, m_phoneId), VOR_E_NO_SUCH_SOURCE);
}

// The answer is read from the same stream the request was committed to. The second request expects
// a text as well, not an error code.
TEST_F(LivePhoneTest, UssdRequestsAreAnsweredFromTheImage) {
  ASSERT_EQ(vorSelectClass(m_handle, CAPABILITY_USSD, SRCCLASS_USSD), 0u);
  const struct {
    std::u16string request;
    std::u16string answer;
  } cases[] = {{u"*101#", u"Balance 5 EUR"}, {u"*999#", u"Unknown request"}};
  for (const auto& c : cases) {
    SUssdRecord request;
    request.text = c.request;
    ASSERT_EQ(WriteAndCommit(CAPABILITY_USSD, EncodeUssdRecord(request)), 0u);
    DWORD size = 0;
    ASSERT_EQ(vorReadStream(m_handle, CAPABILITY_USSD, 0, 0, 0, nullptr, &size), 0u);
    std::vector<BYTE> bytes(size);
    ASSERT_EQ(vorReadStream(m_handle, CAPABILITY_USSD, 0, 0, 0, bytes.data(), &size), 0u);
    SUssdRecord answer;
    ASSERT_EQ(DecodeUssdRecord(bytes, &answer), 0u);
    EXPECT_EQ(answer.text, c.answer);
  }
  EXPECT_EQ(WriteAndCommit(CAPABILITY_USSD, {1, 2, 3, 4}), ERROR_INVALID_DATA);
}

// All three messages go to stream 0, yet each commit adds a row and does not replace the one
// before. They are checked twice: byte for byte in the table and as text in the dump.
TEST_F(LivePhoneTest, EveryOutboxCommitIsKeptAsSentAndShownByTheDump) {
  ASSERT_EQ(vorSelectClass(m_handle, CAPABILITY_SMS, SRCCLASS_SMSOUTBOX), 0u);
  const std::vector<std::vector<BYTE>> messages{{1, 2, 3}, {4, 5}, {6}};
  for (const auto& message : messages) {
    ASSERT_EQ(WriteAndCommit(CAPABILITY_SMS, message), 0u);
  }
  std::unique_ptr<CPhoneImage> image;
  std::string why;
  ASSERT_EQ(CPhoneImage::Open(m_imagePath, &image, &why), 0u) << why;
  CSqliteStatement query;
  ASSERT_EQ(image->Db().Prepare("SELECT data FROM sent_messages ORDER BY id", query), 0u);
  std::vector<std::vector<BYTE>> sent;
  bool hasRow = false;
  // Stops on an error as well as after the last row; a list cut short by an error then fails the
  // comparison below.
  while (query.Step(&hasRow) == 0 && hasRow) {
    sent.push_back(query.ColumnBlobCopy(0));
  }
  EXPECT_EQ(sent, messages);
  std::ostringstream dump;
  ASSERT_EQ(DumpImage(*image, dump), 0u);
  EXPECT_NE(dump.str().find("sent message 3 (class 0x02000001"), std::string::npos) << dump.str();
  // The dump prints the bytes as two-digit hex, so the second message {4, 5} appears as 0405.
  EXPECT_NE(dump.str().find("): 0405"), std::string::npos);
}

}  // namespace

namespace {

// The notification thread stops when the last source closes and starts again with the next
// open; threads opening and closing at the same moment must neither hang nor lose it.
TEST(NotificationThreadTest, OpeningAndClosingFromManyThreadsNeverHangs) {
  // There is no fixture here, because its open handles would keep the notification thread running.
  // This way the number of open sources can fall to zero again and again.
  CTestPhones phones;
  phones.AddImage("busy", kTestPhoneDescription);
  const DWORD id = phones.SourceIdByLabel(u"Test Phone");
  ASSERT_NE(id, 0u);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  // Four threads with 150 rounds each open and close 600 times. Threads 0 and 2 also register and
  // unregister, 300 times in all, so both kinds of round overlap.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 150; ++i) {
        HSOURCE handle = 0;
        if (vorOpenSource(&handle, id) != 0) {
          ++failures;
          // Nothing was opened, so there is nothing to close in this round.
          continue;
        }
        if (t % 2 == 0) {
          const DWORD registration = vorRegisterSourceNotification(
              handle, 0, CAPABILITY_CALLS, SRCCLASS_CALLLIST, [](HSOURCE, DWORD, DWORD, void*, DWORD) -> DWORD { return 0; },
              nullptr, u"stress");
          if (registration == 0 || vorUnregisterSourceNotification(handle, registration) != 0) {
            ++failures;
          }
        }
        if (vorCloseSource(handle) != 0) {
          ++failures;
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(failures.load(), 0);
  // And the thread still works afterwards: a call is followed.
  HSOURCE handle = 0;
  // The workers have closed their sources, so this open has to bring the notification thread back.
  ASSERT_EQ(vorOpenSource(&handle, id), 0u);
  ASSERT_EQ(vorSelectClass(handle, CAPABILITY_CALLS, SRCCLASS_CALLLIST), 0u);
  std::mutex mutex;
  std::condition_variable seen;
  int events = 0;
  // The callback lambda captures nothing and reaches the test's locals through this context, so
  // the struct and what it points to must live until the callback is unregistered.
  struct SContext {
    std::mutex* mutex;
    std::condition_variable* seen;
    int* events;
  } context{&mutex, &seen, &events};
  const DWORD registration = vorRegisterSourceNotification(
      handle, 0, CAPABILITY_CALLS, SRCCLASS_CALLLIST,
      [](HSOURCE, DWORD, DWORD, void* raw, DWORD) -> DWORD {
        auto* c = static_cast<SContext*>(raw);
        std::lock_guard guard(*c->mutex);
        ++*c->events;
        c->seen->notify_all();
        return 0;
      },
      &context, u"after");
  ASSERT_NE(registration, 0u);
  const std::vector<BYTE> dial = EncodeCallRecord(SCallRecord{0, kCallCommandDial, kTimeNotSet, kTimeNotSet, u"1"});
  DWORD size = static_cast<DWORD>(dial.size());
  ASSERT_EQ(vorWriteStream(handle, CAPABILITY_CALLS, 0, 0, dial.data(), &size), 0u);
  ASSERT_EQ(vorWriteStream(handle, CAPABILITY_CALLS, 0, 0, nullptr, nullptr), 0u);
  {
    std::unique_lock lock(mutex);
    // EXPECT and not ASSERT, so the unregistering and closing below still happen when no event
    // comes.
    EXPECT_TRUE(seen.wait_for(lock, kPatience, [&] { return events > 0; }));
  }
  EXPECT_EQ(vorUnregisterSourceNotification(handle, registration), 0u);
  EXPECT_EQ(vorCloseSource(handle), 0u);
}

}  // namespace
