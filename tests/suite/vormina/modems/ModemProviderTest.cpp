// Modems as data sources, against the real ModemManager daemon and the simulated phone
// (at_phone.py) on a private bus. The tests look at what the device-access functions give
// and at what the phone was sent (its log of AT commands and PDUs).
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/win/LastError.h"
#include "suite/vormina/SourceCache.h"
#include "suite/vormina/VorFileSystem.h"
#include "suite/vormina/VorErrors.h"
#include "suite/vormina/VorIds.h"
#include "suite/vormina/modems/ModemCallState.h"
#include "tests/suite/vormina/modems/ModemFixture.h"

namespace {

using namespace std::chrono_literals;

// Cuts each UTF-16 unit to one char, which keeps the text right only for ASCII, as in the numbers
// and texts used here.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// True when the text occurs anywhere inside one of the lines; a whole-line match is not needed.
bool Contains(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines) {
    if (line.find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// The value of key=... in a SUBMIT line of the phone's log (text= runs to the line's end).
std::string Field(const std::string& line, const std::string& key) {
  // The leading space makes the key match as a whole word, so a longer key with the same ending is
  // not taken. For "mr" the match " mr=" is four characters long, hence the size plus 2 below.
  const std::size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) {
    return "";
  }
  const std::size_t from = at + key.size() + 2;
  if (key == "text") {
    return line.substr(from);
  }
  // For the last field no space follows; the count is then huge and substr stops at the line's
  // end.
  return line.substr(from, line.find(' ', from) - from);
}

// A submit record as the send-SMS dialog writes it: one part of a concatenated message.
SSmsRecord Part(const std::u16string& number, const std::u16string& text, BYTE count, BYTE sequence,
                WORD reference, BYTE firstOctet, BYTE dataCoding) {
  // Only the low byte of the reference fits the record's own field; the full 16 bits go into the
  // header of a message in parts.
  SSmsRecord record;
  record.type = kSmsTypeSubmit;
  record.state = 2;
  record.firstOctet = firstOctet;
  record.dataCoding = dataCoding;
  record.reference = static_cast<BYTE>(reference);
  record.numberType = 129;
  record.number = number;
  record.serviceCentreType = 129;
  // A message of one part carries no header. Part 2 of 3 with reference 0x1234 gets 08 04 12 34 03
  // 02: the reference high byte first, then the count and the sequence, which starts at 1.
  if (count > 1) {
    record.header = {0x08, 0x04, static_cast<BYTE>(reference >> 8), static_cast<BYTE>(reference), count, sequence};
  }
  record.validity[0] = 0x0B;  // relative: 60 minutes
  record.text = text;
  return record;
}

// The empty classes only group the tests by area; all of them use the fixture's SetUp, TearDown
// and shared bed.
class ModemSources : public ModemFixture {};
class ModemCalls : public ModemFixture {};
class ModemUssd : public ModemFixture {};
class ModemMessages : public ModemFixture {};
class ModemDaemon : public ModemFixture {};

TEST_F(ModemSources, AModemIsACallableSourceWithItsLabelUniqueIdAndCapabilities) {
  CSource* object = vorGetSourceObject(m_source);
  ASSERT_NE(object, nullptr);
  std::u16string label;
  object->GetLabel(label);
  EXPECT_EQ(Narrow(label), std::string("Simulated Phones SP-1 Voice (") + CModemTestBed::kOwnNumber + ")");
  const VOR_UNIQUE_ID unique = object->GetUniqueId();
  EXPECT_EQ(unique.type, 1) << "the kind of source the dial dialog takes";
  EXPECT_EQ(object->GetState() & 1u, 0u) << "an enabled modem can call";

  struct SRow {
    DWORD capability;
    bool expected;
  };
  const SRow rows[] = {{CAPABILITY_CALLS, true}, {CAPABILITY_USSD, true}, {CAPABILITY_SMS, true},
                       {CAPABILITY_PHONEBOOK, false}, {CAPABILITY_FILESYSTEM, false}};
  // The call itself succeeds for supported and unsupported capabilities alike; the answer is in
  // the out value.
  for (const SRow& row : rows) {
    DWORD supported = 0;
    ASSERT_EQ(vorTestCapability(m_source, row.capability, &supported), 0u);
    EXPECT_EQ(supported != 0, row.expected) << "capability " << row.capability;
  }
  EXPECT_EQ(vorSelectClass(m_source, CAPABILITY_SMS, SRCCLASS_SMSOUTBOX), 0u);
  EXPECT_EQ(vorSelectClass(m_source, CAPABILITY_PHONEBOOK, SRCCLASS_PHONEBOOKME), VOR_E_NO_SUCH_CLASS);

  // What a modem cannot do is said, never pretended.
  WIN32_FIND_DATAW found{};
  // The error code is read straight after the failing call, before another call can replace it.
  EXPECT_EQ(fsFindFirstFileW(m_source, u"\\*", &found), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

// Puts one sample image into the folder the bed named in VORSHELL_PHONES, so that the listing
// holds both an image and the modem.
TEST_F(ModemSources, ImagesAreListedFirstAndEveryIdStaysTheSame) {
  const std::filesystem::path samples = std::filesystem::path(std::getenv("VORSHELL_BUILD_DIR")) / "bin" / "phones";
  std::filesystem::path copied;
  for (const auto& entry : std::filesystem::directory_iterator(samples)) {
    if (entry.path().extension() == ".vorphone") {
      copied = std::filesystem::path(std::getenv("VORSHELL_PHONES")) / entry.path().filename();
      std::filesystem::copy_file(entry.path(), copied);
      break;
    }
  }
  ASSERT_FALSE(copied.empty()) << "no sample image in " << samples;
  // Waits for the modem first, so the listing taken next is known to contain it.
  const DWORD modem = ModemSourceId();
  const std::vector<DWORD> first = Sources();
  // One image and the modem make at least two; the check also guarantees that back() below has an
  // element.
  ASSERT_GE(first.size(), 2u);
  EXPECT_EQ(first.back(), modem) << "images first, then modems";
  // A second listing must give the same ids in the same order, not just the same number of them.
  EXPECT_EQ(Sources(), first);
  // The folder serves the whole process, so the image is taken out again for the tests that
  // follow.
  std::filesystem::remove(copied);
}

// Feeds sequences of daemon call states straight into the state mapping, so it needs no bed. Each
// row gives the states in order of arrival, the state the record must end in, and whether a start
// and an end time must be set.
TEST(ModemCallState, SkippedAndLateStatesGiveTheModulesStatesAndPcTimes) {
  struct SRow {
    const char* name;
    std::vector<int> states;
    DWORD state;
    bool started;
    bool ended;
  };
  const SRow rows[] = {
      {"answered at once", {0, 1, 4}, kCallStateActive, true, false},
      {"ringing out first", {1, 2, 4}, kCallStateActive, true, false},
      {"busy", {1, 7}, kCallStateIdle, false, true},
      {"missed", {3, 7}, kCallStateIdle, false, true},
      {"held stays on", {1, 4, 5}, kCallStateActive, true, false},
      {"waiting", {6}, kCallStateIncoming, false, false},
      {"late change after the end", {1, 4, 7, 4}, kCallStateIdle, true, true},
      {"unknown says nothing", {1, 0, 99}, kCallStateDialing, false, false},
  };
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.name);
    SCallRecord record;
    record.state = kCallStateDialing;
    // The clock rises by one for each state, so start and end can be told apart. In the row "late
    // change after the end" the states 1, 4, 7, 4 come at 1000, 1001, 1002 and 1003; the last 4
    // must not bring the ended call back to active.
    DWORD clock = 1000;
    for (int state : row.states) {
      (void)ApplyModemCallState(record, state, clock++);
    }
    EXPECT_EQ(record.state, row.state);
    EXPECT_EQ(record.start != kTimeNotSet, row.started);
    EXPECT_EQ(record.end != kTimeNotSet, row.ended);
    // Only the row with a late change expects both times, so the order is checked there.
    if (row.started && row.ended) {
      EXPECT_LT(record.start, record.end);
    }
  }
}

// Follows one outgoing call from the dial to the hang-up through the call record, the phone's
// command log and the change events. The session number ties the readings together: it must stay
// the same from the first to the last.
TEST_F(ModemCalls, ADialIsFollowedToActiveAndHungUpWithEvents) {
  CEventLog events;
  ASSERT_EQ(vorSelectClass(m_source, CAPABILITY_CALLS, SRCCLASS_CALLLIST), 0u);
  // The callback gets the address of `events` as its context, so the registration is removed at
  // the end of the test while the log still exists.
  const DWORD registration = vorRegisterSourceNotification(m_source, 0, CAPABILITY_CALLS, SRCCLASS_CALLLIST,
                                                           &CEventLog::Callback, &events, u"test");
  ASSERT_NE(registration, 0u);
  // Taken before the dial and in whole seconds, so the start time of the call can be equal to it
  // but not smaller.
  const DWORD before = static_cast<DWORD>(std::time(nullptr));

  ASSERT_EQ(CallCommand(m_source, kCallCommandDial, u"+4912345"), 0u);
  const SCallRecord dialling = ReadCall(m_source);
  // The phone may have picked up before this first read, so active is as good as dialing.
  EXPECT_TRUE(dialling.state == kCallStateDialing || dialling.state == kCallStateActive) << dialling.state;
  EXPECT_EQ(Narrow(dialling.number), "+4912345");
  EXPECT_NE(dialling.session, 0u);
  ASSERT_TRUE(WaitForCall(m_source, [](const SCallRecord& call) { return call.state == kCallStateActive; }));
  const SCallRecord active = ReadCall(m_source);
  EXPECT_EQ(active.session, dialling.session);
  EXPECT_GE(active.start, before);
  EXPECT_EQ(active.end, kTimeNotSet);
  // The closing semicolon is what makes ATD a voice call.
  EXPECT_TRUE(Contains(Bed().PhoneLines("CMD ATD"), "CMD ATD+4912345;"));
  EXPECT_EQ(CallCommand(m_source, kCallCommandDial, u"+4900000"), VOR_E_BUSY) << "one call at a time";

  ASSERT_EQ(CallCommand(m_source, kCallCommandHangUp), 0u);
  ASSERT_TRUE(WaitForCall(m_source, [](const SCallRecord& call) { return call.state == kCallStateIdle; }));
  const SCallRecord ended = ReadCall(m_source);
  EXPECT_EQ(ended.session, dialling.session);
  // Hanging up adds the end time and must leave the start time as it was.
  EXPECT_EQ(ended.start, active.start);
  EXPECT_GE(ended.end, ended.start);
  const std::vector<std::string> log = Bed().PhoneLog();
  // The daemon chooses how it ends a call, so any one of the three hang-up commands will do.
  EXPECT_TRUE(Contains(log, "CMD AT+CHUP") || Contains(log, "CMD ATH") || Contains(log, "CMD AT+CHLD=1"));
  // The record is polled and can show a state before its event has been delivered, so the events
  // get up to two more seconds.
  EXPECT_TRUE(CModemTestBed::WaitFor([&] { return events.Events().size() >= 2; }, 2s));
  for (DWORD event : events.Events()) {
    EXPECT_EQ(event, VOR_EVENT_DATA_CHANGED);
  }
  EXPECT_EQ(vorUnregisterSourceNotification(m_source, registration), 0u);
}

TEST_F(ModemCalls, ACallToABusyNumberEndsWithoutEverStarting) {
  // With automatic answering the call could become active before the busy signal; TearDown
  // switches back to automatic.
  ASSERT_TRUE(Bed().Control("answer-mode manual"));
  ASSERT_EQ(CallCommand(m_source, kCallCommandDial, u"+4922222"), 0u);
  ASSERT_TRUE(Bed().Control("remote-busy"));
  ASSERT_TRUE(WaitForCall(m_source, [](const SCallRecord& call) { return call.state == kCallStateIdle; }));
  const SCallRecord ended = ReadCall(m_source);
  EXPECT_EQ(ended.start, kTimeNotSet) << "never active";
  EXPECT_NE(ended.end, kTimeNotSet);
}

TEST_F(ModemCalls, AnIncomingCallShowsItsNumberAndIsAnswered) {
  // The session of the last call, read before the phone rings, so the new call can be shown to
  // have one of its own.
  const DWORD previous = ReadCall(m_source).session;
  ASSERT_TRUE(Bed().Control("ring +15557654321"));
  ASSERT_TRUE(WaitForCall(m_source, [](const SCallRecord& call) { return call.state == kCallStateIncoming; }));
  const SCallRecord ringing = ReadCall(m_source);
  EXPECT_EQ(Narrow(ringing.number), "+15557654321");
  EXPECT_NE(ringing.session, previous);
  EXPECT_EQ(ringing.start, kTimeNotSet);

  // Answering sends the number of the ringing call along, while the reject and hang-up commands in
  // these tests leave it empty.
  ASSERT_EQ(CallCommand(m_source, kCallCommandAnswer, ringing.number), 0u);
  ASSERT_TRUE(WaitForCall(m_source, [](const SCallRecord& call) { return call.state == kCallStateActive; }));
  EXPECT_NE(ReadCall(m_source).start, kTimeNotSet);
  EXPECT_FALSE(Bed().PhoneLines("CMD ATA").empty());
}

// A rejected call keeps its caller's number and gets an end time but no start time, which is how
// it differs from an answered one.
TEST_F(ModemCalls, AnIncomingCallIsRejected) {
  ASSERT_TRUE(Bed().Control("ring +15550102030"));
  ASSERT_TRUE(WaitForCall(m_source, [](const SCallRecord& call) { return call.state == kCallStateIncoming; }));
  ASSERT_EQ(CallCommand(m_source, kCallCommandReject), 0u);
  ASSERT_TRUE(WaitForCall(m_source, [](const SCallRecord& call) { return call.state == kCallStateIdle; }));
  const SCallRecord ended = ReadCall(m_source);
  EXPECT_EQ(Narrow(ended.number), "+15550102030");
  EXPECT_EQ(ended.start, kTimeNotSet);
  EXPECT_NE(ended.end, kTimeNotSet);
  EXPECT_TRUE(Bed().PhoneLines("CMD ATA").empty()) << "rejected, never answered";
}

TEST_F(ModemUssd, TheNetworksAnswerIsReadFromTheUssdClass) {
  // The answer is scripted before the request, because the phone replies with whatever is set at
  // that moment.
  ASSERT_TRUE(Bed().Control("ussd-answer Balance 7.25 EUR"));
  ASSERT_EQ(UssdRequest(m_source, u"*100#"), 0u);
  // There is no wait between request and read: a request that returned 0 must already have the
  // network's answer ready in the class.
  ASSERT_EQ(vorSelectClass(m_source, CAPABILITY_USSD, SRCCLASS_USSD), 0u);
  DWORD size = 0;
  ASSERT_EQ(vorReadStream(m_source, CAPABILITY_USSD, 0, 0, 0, nullptr, &size), 0u);
  std::vector<BYTE> bytes(size);
  ASSERT_EQ(vorReadStream(m_source, CAPABILITY_USSD, 0, 0, 0, bytes.data(), &size), 0u);
  SUssdRecord answer;
  ASSERT_EQ(DecodeUssdRecord(bytes, &answer), 0u);
  EXPECT_EQ(Narrow(answer.text), "Balance 7.25 EUR");
  EXPECT_FALSE(Bed().PhoneLines("CMD AT+CUSD=1,").empty());
}

// The answer of a request, read back from the USSD class.
std::string UssdAnswerOf(HSOURCE source) {
  // Any failure gives "(none)", so a comparison in the test fails with readable text; ASSERT
  // macros cannot be used in a function that returns a value.
  DWORD size = 0;
  if (vorSelectClass(source, CAPABILITY_USSD, SRCCLASS_USSD) != 0 ||
      vorReadStream(source, CAPABILITY_USSD, 0, 0, 0, nullptr, &size) != 0) {
    return "(none)";
  }
  std::vector<BYTE> bytes(size);
  SUssdRecord answer;
  if (vorReadStream(source, CAPABILITY_USSD, 0, 0, 0, bytes.data(), &size) != 0 ||
      DecodeUssdRecord(bytes, &answer) != 0) {
    return "(none)";
  }
  return Narrow(answer.text);
}

TEST_F(ModemUssd, ANetworksQuestionIsAnsweredInTheSameSession) {
  // The network asks back; the next request answers it (Respond: a new Initiate would be
  // refused while the session waits) and the network's last word ends the session.
  ASSERT_TRUE(Bed().Control("ussd-more 1 Balance 2 Top up"));
  ASSERT_EQ(UssdRequest(m_source, u"*100#"), 0u);
  EXPECT_EQ(UssdAnswerOf(m_source), "1 Balance 2 Top up");
  // Changed between the two requests, so the reply to "1" differs from the question and an old
  // answer left in the class would show.
  ASSERT_TRUE(Bed().Control("ussd-answer Balance 3.10"));
  ASSERT_EQ(UssdRequest(m_source, u"1"), 0u);
  EXPECT_EQ(UssdAnswerOf(m_source), "Balance 3.10");
  // A new request after the session ended is a new session again.
  ASSERT_TRUE(Bed().Control("ussd-answer Balance 3.10 again"));
  ASSERT_EQ(UssdRequest(m_source, u"*100#"), 0u);
  // The added word "again" tells this answer from the one before it.
  EXPECT_EQ(UssdAnswerOf(m_source), "Balance 3.10 again");
}

TEST_F(ModemUssd, ARefusedRequestIsAnErrorNeverSuccess) {
  ASSERT_TRUE(Bed().Control("ussd-refuse"));
  // The refusal must come back from the commit of the request, as an error of its own and not as
  // an empty answer.
  EXPECT_EQ(UssdRequest(m_source, u"*101#"), VOR_E_NETWORK_REFUSED);
  // TearDown resets only the call side of the phone, so the refusal is taken back here.
  ASSERT_TRUE(Bed().Control("ussd-answer ok"));
}

TEST_F(ModemMessages, ALongTextInPartsGoesOutOnceWithItsFlags) {
  // 400 letters in the three parts the send-SMS dialog makes of them, flash, with a report
  // asked on the last part and a validity of 60 minutes.
  std::u16string text;
  // The alphabet repeats every 26 letters, which does not divide 151: the second part starts at
  // "v" and the third at "q", so a lost or swapped part changes the joined text.
  for (int i = 0; i < 400; ++i) {
    text.push_back(static_cast<char16_t>(u'a' + i % 26));
  }
  const WORD reference = 0x1234;
  const BYTE withValidity = kSmsValidityRelative | 0x01;
  // The parts have 151, 151 and 98 letters, together 400.
  const std::u16string parts[] = {text.substr(0, 151), text.substr(151, 151), text.substr(302)};
  for (BYTE i = 0; i < 3; ++i) {
    // Only the third part, i == 2, asks for a report; the validity flag is on all three.
    const BYTE firstOctet = static_cast<BYTE>(withValidity | (i == 2 ? kSmsReportRequest : 0));
    // Each write must succeed, also the first two, which are only kept until the message is
    // complete.
    ASSERT_EQ(WriteMessage(m_source, Part(u"+4933333", parts[i], 3, i + 1, reference, firstOctet, 0x10)), 0u);
    if (i < 2) {
      EXPECT_TRUE(Bed().PhoneLines("SUBMIT").empty()) << "nothing goes out before the last part";
    }
  }
  const std::vector<std::string> sent = Bed().PhoneLines("SUBMIT");
  // The message may be cut anew on its way to the phone, so more than three parts are accepted and
  // only the joined text is compared.
  ASSERT_GE(sent.size(), 3u);
  std::string joined;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(sent[i]);
    EXPECT_EQ(Field(sent[i], "to"), "+4933333");
    // The log writes these fields in hexadecimal: the 0x10 given as data coding shows as "10", the
    // validity 0x0B as "0b".
    EXPECT_EQ(Field(sent[i], "dcs"), "10") << "class 0: flash";
    EXPECT_EQ(Field(sent[i], "vp"), "0b");
    // However many parts go out, just the last one may ask for the report, or the sender would get
    // several for one message.
    EXPECT_EQ(Field(sent[i], "srr"), i + 1 == sent.size() ? "1" : "0");
    EXPECT_NE(Field(sent[i], "udh"), "-");
    joined += Field(sent[i], "text");
  }
  // Equality catches a missing, doubled or misplaced part alike.
  EXPECT_EQ(joined, Narrow(text)) << "the whole text, once";
}

TEST_F(ModemMessages, ARefusedSendIsTheCommitsError) {
  ASSERT_TRUE(Bed().Control("sms-refuse 500"));
  // With a count of 1 the message is complete at once, so this same write already reports what the
  // network said.
  EXPECT_EQ(WriteMessage(m_source, Part(u"+4944444", u"hello", 1, 1, 0, 0, 0)), VOR_E_NETWORK_REFUSED);
  // One line shows that the message did reach the phone and was not tried a second time after the
  // refusal.
  EXPECT_EQ(Bed().PhoneLines("SUBMIT").size(), 1u);
}

TEST_F(ModemMessages, AMessageWhosePartsStopComingIsDroppedWithALogLine) {
  // Created before the first write, since the first dropped message may be logged as soon as the
  // second one arrives.
  CLogLines log;
  const std::size_t before = Bed().PhoneLines("SUBMIT").size();
  // Part 1 of 2 with reference 0x0101. The next write is also a part 1 of 2, but with reference
  // 0x0202, so it cannot complete this one.
  ASSERT_EQ(WriteMessage(m_source, Part(u"+4955555", u"first half", 2, 1, 0x0101, 0, 0)), 0u);
  // Another message for the same number: the first never completes.
  ASSERT_EQ(WriteMessage(m_source, Part(u"+4955555", u"new one", 2, 1, 0x0202, 0, 0)), 0u);
  // Closing the source ends the wait for the second message too, which gives the second log line.
  ASSERT_EQ(vorCloseSource(m_source), 0u);
  // Keeps TearDown from hanging up and closing through a handle that is already closed.
  m_source = 0;
  EXPECT_TRUE(CModemTestBed::WaitFor([&] { return log.Count("was not sent") == 2; }, 2s));
  EXPECT_EQ(Bed().PhoneLines("SUBMIT").size(), before) << "no half message goes out";
}

TEST_F(ModemMessages, ADeliveryReportIsMatchedToItsMessage) {
  CLogLines log;
  ASSERT_EQ(WriteMessage(m_source, Part(u"+4966666", u"report me", 1, 1, 0, kSmsReportRequest, 0)), 0u);
  const std::vector<std::string> sent = Bed().PhoneLines("SUBMIT");
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(Field(sent.back(), "srr"), "1");
  // The reference is read from the phone's log, as the 0 given to Part need not be the one the
  // message went out with.
  const std::string reference = Field(sent.back(), "mr");
  // A report for another message first: it must not be taken for this one.
  ASSERT_TRUE(Bed().Control("report " + std::to_string((std::stoi(reference) + 100) % 256) + " 0"));
  // The stray report uses a reference 100 further on, wrapped to one byte, so it always differs:
  // 200 gives 300 % 256 = 44.
  ASSERT_TRUE(Bed().Control("report " + reference + " 0"));

  ASSERT_EQ(vorSelectClass(m_source, CAPABILITY_SMS, SRCCLASS_SENTITEMS), 0u);
  SSmsRecord record;
  // Polls the newest entry of the sent items, number count - 1, until it is a status report. An
  // empty list, a failed read or another record type means not yet; `record` then holds the report
  // for the checks below.
  const bool reported = CModemTestBed::WaitFor(
      [&] {
        DWORD count = 0;
        DWORD size = sizeof count;
        if (vorGetParameter(m_source, CAPABILITY_SMS, SRCPARAM_STREAMCOUNT, &count, &size) != 0 || count == 0) {
          return false;
        }
        DWORD bytes = 0;
        if (vorReadStream(m_source, CAPABILITY_SMS, count - 1, 0, 0, nullptr, &bytes) != 0) {
          return false;
        }
        std::vector<BYTE> data(bytes);
        return vorReadStream(m_source, CAPABILITY_SMS, count - 1, 0, 0, data.data(), &bytes) == 0 &&
               DecodeSmsRecord(data, &record) == 0 && record.type == kSmsTypeStatusReport;
      },
      5s);
  ASSERT_TRUE(reported);
  EXPECT_EQ(Narrow(record.number), "+4966666");
  // The report carries the reference of the message it belongs to, which proves that the stray one
  // was not taken.
  EXPECT_EQ(std::to_string(record.reference), reference);
  EXPECT_EQ(record.status, 0) << "delivered";
  // The log must show both outcomes: the stray report left unmatched and the real one tied to its
  // number.
  EXPECT_TRUE(log.Contains("matches no message"));
  EXPECT_TRUE(log.Contains("Delivery report for the message to \"+4966666\""));
}

// Stops the daemon during an active call and checks that the source goes away in every view, then
// starts it again and expects the modem back under its old id with no call left.
TEST_F(ModemDaemon, StoppedMidCallTheSourceIsUnavailableAndComesBackWithItsId) {
  const DWORD id = ModemSourceId();
  CEventLog events;
  ASSERT_EQ(vorSelectClass(m_source, CAPABILITY_CALLS, SRCCLASS_CALLLIST), 0u);
  ASSERT_NE(vorRegisterSourceNotification(m_source, 0, CAPABILITY_CALLS, SRCCLASS_CALLLIST, &CEventLog::Callback,
                                          &events, u"test"),
            0u);
  ASSERT_EQ(CallCommand(m_source, kCallCommandDial, u"+4977777"), 0u);
  ASSERT_TRUE(WaitForCall(m_source, [](const SCallRecord& call) { return call.state == kCallStateActive; }));

  Bed().StopDaemon();
  // Waiting for the removal event first makes sure the provider has noticed the stop before the
  // listing and the reads are checked.
  EXPECT_TRUE(CModemTestBed::WaitFor([&] { return events.Has(VOR_EVENT_SOURCE_REMOVED); }, 5s));
  const std::vector<DWORD> without = Sources();
  EXPECT_EQ(std::find(without.begin(), without.end(), id), without.end());
  // The marker state that ReadCall sets in advance is still there, so no record was read.
  EXPECT_EQ(ReadCall(m_source).state, 0xEEEEu) << "reading a gone modem fails";
  DWORD size = 0;
  // The handle opened before the stop stays in use here: it must report the missing source, just
  // as opening by id does below.
  EXPECT_EQ(vorReadStream(m_source, CAPABILITY_CALLS, 0, 0, 0, nullptr, &size), VOR_E_NO_SUCH_SOURCE);
  HSOURCE again = 0;
  EXPECT_EQ(vorOpenSource(&again, id), VOR_E_NO_SUCH_SOURCE);

  std::string error;
  // The bed is shared, so the restart also serves the tests that come after this one.
  ASSERT_TRUE(Bed().StartDaemon(&error)) << error;
  // Waits up to ten seconds for the modem to be listed again, then compares the id with the one
  // noted before the stop.
  EXPECT_EQ(ModemSourceId(), id) << "the same modem, the same id";
  ASSERT_EQ(vorOpenSource(&again, id), 0u);
  // Read through the new handle: the call that was running at the stop must not show up as active.
  EXPECT_EQ(ReadCall(again).state, kCallStateIdle);
  EXPECT_EQ(vorCloseSource(again), 0u);
}

}  // namespace
