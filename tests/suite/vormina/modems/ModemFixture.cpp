/*
 * Starts one shared test bed of bus, simulated phone and modem daemon, and wraps the device-access
 * calls into short helpers for the modem tests. SetUp starts the bed on first use, waits until the
 * modem is listed and opens it as m_source; TearDown hangs up, closes it and sets the phone back
 * to answering by itself. Requests follow one path: select the class, encode a record, write it
 * into the stream, commit. Calls are followed by polling the call record, while the event and log
 * collectors gather what arrives meanwhile behind a mutex.
 */
#include "tests/suite/vormina/modems/ModemFixture.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "suite/support/EventLog.h"
#include "suite/vormina/SourceCache.h"
#include "suite/vormina/VorIds.h"

namespace {

CModemTestBed* g_bed = nullptr;
std::string g_bedError;

// Ends the bed when the process's tests are done.
class CBedEnvironment : public ::testing::Environment {
public:
  void TearDown() override {
    delete g_bed;
    g_bed = nullptr;
  }
};
// Registered during static initialisation, so it is in place before the tests run; GoogleTest owns
// the object and calls its TearDown after the last test.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new CBedEnvironment());

}  // namespace

// Only the call that creates the bed looks at `daemon`; later calls return the same bed whatever
// they pass. A failed start is not retried: the bed object stays and g_bedError keeps the reason
// for each later SetUp.
CModemTestBed& ModemFixture::Bed(bool daemon) {
  if (g_bed == nullptr) {
    g_bed = new CModemTestBed();
    const bool started = g_bed->StartBus(&g_bedError) && g_bed->StartPhone(&g_bedError) &&
                         (!daemon || g_bed->StartDaemon(&g_bedError));
    if (started) {
      // Read once by the provider when it starts: before the first listing.
      ::setenv("VORSHELL_MODEM_BUS", g_bed->BusAddress().c_str(), 1);
      const std::string phones = g_bed->Folder() + "/phones";
      std::filesystem::create_directory(phones);
      ::setenv("VORSHELL_PHONES", phones.c_str(), 1);
    } else {
      // The prefix keeps g_bedError non-empty even if the failing step gave no text; SetUp takes
      // an empty text as success.
      g_bedError = "the test bed did not start: " + g_bedError;
    }
  }
  return *g_bed;
}

void ModemFixture::SetUp() {
  Bed();
  ASSERT_TRUE(g_bedError.empty()) << g_bedError;
  const DWORD id = ModemSourceId();
  ASSERT_NE(id, 0u) << "the modem never became a source";
  ASSERT_EQ(vorOpenSource(&m_source, id), 0u);
}

void ModemFixture::TearDown() {
  // Still 0 when SetUp failed before opening, or when a test closed the source itself.
  if (m_source != 0) {
    // The next test starts with an idle phone.
    (void)CallCommand(m_source, kCallCommandHangUp);
    (void)vorCloseSource(m_source);
    m_source = 0;
  }
  if (g_bed != nullptr) {
    (void)g_bed->Control("remote-hangup");
    (void)g_bed->Control("answer-mode auto");
  }
}

std::vector<DWORD> ModemFixture::Sources() {
  std::vector<DWORD> ids;
  (void)g_SourceStorage.EnumSources(ids, 0xFFFFFFFFu);
  return ids;
}

// A source is the modem when its whole unique id equals the IMEI. One that cannot be opened is
// passed over, and the listing is asked again until the 10 seconds are up.
DWORD ModemFixture::ModemSourceId() {
  DWORD found = 0;
  CModemTestBed::WaitFor(
      [&] {
        for (DWORD id : Sources()) {
          HSOURCE source = 0;
          if (vorOpenSource(&source, id) != 0) {
            continue;
          }
          const VOR_UNIQUE_ID unique = vorGetSourceObject(source)->GetUniqueId();
          (void)vorCloseSource(source);
          if (std::string(unique.data.begin(), unique.data.end()) == CModemTestBed::kImei) {
            found = id;
            return true;
          }
        }
        return false;
      },
      std::chrono::seconds(10));
  return found;
}

SCallRecord ModemFixture::ReadCall(HSOURCE source) {
  SCallRecord record;
  record.state = 0xEEEE;  // not a state: a failed read shows
  if (vorSelectClass(source, CAPABILITY_CALLS, SRCCLASS_CALLLIST) != 0) {
    return record;
  }
  DWORD size = 0;
  // Without a buffer the read only gives the size; the second read fills a buffer of that size.
  if (vorReadStream(source, CAPABILITY_CALLS, 0, 0, 0, nullptr, &size) != 0) {
    return record;
  }
  std::vector<BYTE> bytes(size);
  if (vorReadStream(source, CAPABILITY_CALLS, 0, 0, 0, bytes.data(), &size) != 0) {
    return record;
  }
  bytes.resize(size);
  (void)DecodeCallRecord(bytes, &record);
  return record;
}

// A write with neither buffer nor size is the commit. If it fails, the stream is aborted and the
// caller still gets the commit's error, not the abort's.
DWORD ModemFixture::WriteAndCommit(HSOURCE source, DWORD capability, const std::vector<BYTE>& bytes) {
  DWORD size = static_cast<DWORD>(bytes.size());
  if (const DWORD code = vorWriteStream(source, capability, 0, 0, bytes.data(), &size)) {
    return code;
  }
  const DWORD code = vorWriteStream(source, capability, 0, 0, nullptr, nullptr);
  if (code != 0) {
    (void)vorWriteStream(source, capability, 0, VOR_STREAM_ABORT_OFFSET, nullptr, nullptr);
  }
  return code;
}

DWORD ModemFixture::CallCommand(HSOURCE source, DWORD command, const std::u16string& number) {
  if (const DWORD code = vorSelectClass(source, CAPABILITY_CALLS, SRCCLASS_CALLLIST)) {
    return code;
  }
  SCallRecord record;
  // The command travels in the state field of an ordinary call record.
  record.state = command;
  record.number = number;
  return WriteAndCommit(source, CAPABILITY_CALLS, EncodeCallRecord(record));
}

DWORD ModemFixture::UssdRequest(HSOURCE source, const std::u16string& text) {
  if (const DWORD code = vorSelectClass(source, CAPABILITY_USSD, SRCCLASS_USSD)) {
    return code;
  }
  SUssdRecord record;
  record.text = text;
  return WriteAndCommit(source, CAPABILITY_USSD, EncodeUssdRecord(record));
}

DWORD ModemFixture::WriteMessage(HSOURCE source, const SSmsRecord& record) {
  if (const DWORD code = vorSelectClass(source, CAPABILITY_SMS, SRCCLASS_SMSOUTBOX)) {
    return code;
  }
  return WriteAndCommit(source, CAPABILITY_SMS, EncodeSmsRecord(record));
}

// A failed read reaches the condition as state 0xEEEE, so waiting for a real state simply polls
// on.
bool ModemFixture::WaitForCall(HSOURCE source, const std::function<bool(const SCallRecord&)>& condition,
                               std::chrono::milliseconds limit) {
  return CModemTestBed::WaitFor([&] { return condition(ReadCall(source)); }, limit);
}

DWORD CEventLog::Callback(HSOURCE, DWORD, DWORD, void* context, DWORD event) {
  auto* log = static_cast<CEventLog*>(context);
  std::lock_guard guard(log->m_mutex);
  log->m_events.push_back(event);
  return 0;
}

std::vector<DWORD> CEventLog::Events() const {
  std::lock_guard guard(m_mutex);
  return m_events;
}

bool CEventLog::Has(DWORD event) const {
  std::lock_guard guard(m_mutex);
  return std::find(m_events.begin(), m_events.end(), event) != m_events.end();
}

CLogLines::CLogLines() {
  basSetLogSink([this](int, const std::string& line) {
    std::lock_guard guard(m_mutex);
    m_lines.push_back(line);
  });
}

// The sink captures this object, so it is taken out before the mutex and the lines are destroyed.
CLogLines::~CLogLines() { basSetLogSink({}); }

bool CLogLines::Contains(const std::string& text) const { return Count(text) != 0; }

// Counts lines, not occurrences: a line holding the text twice counts once.
std::size_t CLogLines::Count(const std::string& text) const {
  std::lock_guard guard(m_mutex);
  std::size_t count = 0;
  for (const std::string& line : m_lines) {
    if (line.find(text) != std::string::npos) {
      ++count;
    }
  }
  return count;
}
