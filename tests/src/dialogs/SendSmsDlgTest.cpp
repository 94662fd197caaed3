// The send-SMS dialog and its exports against private copies of the sample phone images, on
// the offscreen platform. What the dialog sent is read back from the image the way the phone
// keeps it (sent_messages) and decoded with the record codec.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/CApplicationScope.h"
#include "platform/ui/CDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/TextConv.h"
#include "src/core/ModuleResources.h"
#include "src/device/CParamVorSource.h"
#include "src/dialogs/CSendSMS.h"
#include "src/messages/CRawSMS.h"
#include "src/streams/CInputMemStream.h"
#include "suite/resources/Resources.h"
#include "tests/src/device/LogCapture.h"
#include "tests/src/device/PhoneImageFixture.h"
#include "vorshell/vorShell.h"

namespace {

// One row of the image's sent_messages table. The raw blob is kept beside its decoded form, so
// that a test can check the leading bytes and the total length without relying on the codec it is
// testing.
struct SentRecord {
  DWORD classId = 0;
  DWORD stream = 0;
  std::vector<BYTE> bytes;
  CRawSMS record;
};

// One block with the texts it points at; not copyable, the block points into it.
struct SmsBlock {
  // Both arguments are moved into the members first, and the pointers are taken from the members
  // afterwards, so they stay valid as long as the block lives. Fields not set here stay zero
  // through the initializer of info: no flags, no flash, no validity period, no service centre.
  // Tests change the ones they care about.
  SmsBlock(std::vector<std::u16string> numberEntries, std::u16string messageText, DWORD sourceId)
      : numbers(std::move(numberEntries)), text(std::move(messageText)) {
    for (const std::u16string& number : numbers) {
      pointers.push_back(number.c_str());
    }
    info.cbSize = sizeof info;
    info.dwRepeat = 1;
    info.ppNumbers = pointers.data();
    info.dwNumberCount = static_cast<DWORD>(pointers.size());
    info.pszText = text.c_str();
    // The low two bits 01 mark a submit message, and bits 3 and 4 are zero, which means that no
    // validity period follows. Tests that pass a validity period must set those bits too.
    info.dwFirstOctet = 0x01;
    info.dwSourceId = sourceId;
  }
  SmsBlock(const SmsBlock&) = delete;
  SmsBlock& operator=(const SmsBlock&) = delete;

  std::vector<std::u16string> numbers;
  std::vector<const WCHAR*> pointers;
  std::u16string text;
  SHELLSMSINFOW info{};
};

std::u16string Repeat(char16_t unit, std::size_t count) { return std::u16string(count, unit); }

// The status line as the resource's printf format gives it.
std::u16string StatusText(DWORD sent, DWORD total) {
  // The format comes from the same string resource id the dialog class publishes, so the
  // expectation follows the resource and does not repeat its wording. It goes through UTF-8
  // because snprintf works on char.
  const std::string format = ToUtf8(vorLoadString(GetModuleResourceHandle(), CSendSMS::kStatusStringId));
  char line[256];
  std::snprintf(line, sizeof line, format.c_str(), sent, total);
  return FromUtf8(line);
}

// The header each part of a concatenated message must carry.
std::vector<BYTE> ConcatenationHeader(WORD reference, std::size_t count, std::size_t sequence) {
  // Element 0x08 is the concatenation element with a 16-bit reference, and 0x04 is the length of
  // what follows: two reference bytes, high one first, the part count and the part number counted
  // from 1. Reference 0x1234, part 1 of 2, gives 08 04 12 34 02 01.
  return {0x08, 0x04, static_cast<BYTE>(reference >> 8), static_cast<BYTE>(reference), static_cast<BYTE>(count),
          static_cast<BYTE>(sequence)};
}

std::vector<BYTE> HeaderOf(const CRawSMS& record) {
  // A record without a header yields an empty vector, so callers can compare sizes or contents
  // without a null check of their own.
  const BYTE* header = record.GetHeader();
  return header == nullptr ? std::vector<BYTE>{} : std::vector<BYTE>(header, header + record.GetHeaderSize());
}

// Starts the shell library for a test, keeps a handle of its own on the demo phone for changing
// parameters, notes the template of the dialogs shown and captures the log. A test drives the
// export or the dialog and then compares Sent() with what it expects.
class SendSmsDialog : public PhoneImageFixture {
protected:
  void SetUp() override {
    PhoneImageFixture::SetUp();
    ASSERT_TRUE(m_application.IsReady());
    ASSERT_EQ(shellInitLibrary(), 0u);
    // Set only once the library has started. TearDown also runs after a failed SetUp, and it must
    // not free a library that was not initialised.
    m_started = true;
    m_phoneId = FindPhone();
    ASSERT_NE(m_phoneId, 0u);
    ASSERT_EQ(m_phone.Open(m_phoneId), 0u);
    // The hook captures this, so TearDown has to remove it. A test that installs its own hook
    // replaces this one, and m_dialogsShown then stays as it was.
    SetDialogAutomationHook([this](HWND, UINT templateId) { m_dialogsShown.push_back(templateId); });
  }
  void TearDown() override {
    // Removed first, because the hook in place may be one that a test installed with references to
    // its own local variables, and those are gone by now.
    SetDialogAutomationHook({});
    m_phone.Close();
    if (m_started) {
      EXPECT_EQ(shellFreeLibrary(), 0u);
    }
    PhoneImageFixture::TearDown();
  }

  std::string ImagePath() const { return (m_folder / "demo-phone.vorphone").string(); }

  // Runs one statement on the private image, as another program editing it would.
  void Execute(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(ImagePath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // Waits up to five seconds for a lock held by another connection, where SQLite would otherwise
    // report busy at once.
    sqlite3_busy_timeout(db, 5000);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // The message is allocated by SQLite and has to be released with its own function, which
    // accepts null when the statement succeeded.
    sqlite3_free(error);
    sqlite3_close(db);
  }

  // Sets a 32-bit parameter of the outbox class through the handle the fixture keeps open. The
  // value stays in the image until it is set again, so tests that loop over rows set it anew for
  // each row.
  void SetOutboxParameter(DWORD parameter, DWORD value) {
    CParamVorSource outbox;
    ASSERT_EQ(outbox.Open(m_phone.GetHandle(), CAPABILITY_SMS, SRCCLASS_SMSOUTBOX), 0u);
    ASSERT_EQ(outbox.SetParameter(parameter, &value, sizeof value), 0u);
  }

  // Everything the demo phone has recorded as sent, in order, decoded.
  std::vector<SentRecord> Sent() {
    // Reads the whole table on each call, so the result grows over a test. Tests that send several
    // times remember how many records they have already seen. Errors are added with ADD_FAILURE
    // because the fatal assertions cannot be used in a function that returns a value.
    std::vector<SentRecord> sent;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(ImagePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db);
      sqlite3_close(db);
      return sent;
    }
    sqlite3_stmt* statement = nullptr;
    // The rowid order is the order of insertion, which lets the tests check the sequence in which
    // numbers, parts and repetitions went out.
    if (sqlite3_prepare_v2(db, "SELECT class, stream, data FROM sent_messages ORDER BY rowid", -1, &statement,
                           nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW) {
        SentRecord row;
        row.classId = static_cast<DWORD>(sqlite3_column_int64(statement, 0));
        row.stream = static_cast<DWORD>(sqlite3_column_int64(statement, 1));
        // The blob belongs to the statement and is valid only until the next step or finalize, so
        // its bytes are copied into the row at once.
        const auto* data = static_cast<const BYTE*>(sqlite3_column_blob(statement, 2));
        row.bytes.assign(data, data + sqlite3_column_bytes(statement, 2));
        CInputMemStream input(row.bytes.data(), static_cast<DWORD>(row.bytes.size()));
        EXPECT_EQ(row.record.ProcessStream(input), 0u);
        // Checked here for all records, so a test that calls Sent() also proves that what the
        // dialog wrote decodes without damage or unknown content.
        EXPECT_EQ(row.record.GetFlags() & (STREAM_FLAG_DAMAGED | STREAM_FLAG_UNKNOWN), 0u);
        sent.push_back(std::move(row));
      }
    } else {
      ADD_FAILURE() << sqlite3_errmsg(db);
    }
    // Finalizing a null statement does nothing, so this serves the failed prepare as well. It
    // comes before the close, which would be refused while a statement is still open.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return sent;
  }

  // Declared first among these members, so it is constructed before the data source and the log
  // capture and destroyed after them.
  CApplicationScope m_application;
  bool m_started = false;
  DWORD m_phoneId = 0;
  CVorDataSource m_phone;
  std::vector<UINT> m_dialogsShown;
  LogCapture m_log;
};

// ---- What goes into the outbox -----------------------------------------------------------

TEST_F(SendSmsDialog, AShortTextGoesAsOneSubmitRecordPerNumber) {
  // The entries mix a name, brackets, spaces, dashes and dots with the number. What reaches the
  // record is the leading plus and the digits: "Anna (+49 30-1234)" becomes +49301234.
  SmsBlock block({u"Anna (+49 30-1234)", u"+420 777-123.456"}, u"See you at 8, ok?", m_phoneId);
  // One byte is enough here: first octet 0x11 is 0x01 with bit 4 set, the relative validity
  // format, which takes a single octet.
  const BYTE validity[] = {0xA7};
  const std::u16string serviceCentre = u"+420603052000";
  block.info.dwFirstOctet = 0xFFFFFF11;  // only the low byte counts
  block.info.pValidityPeriod = validity;
  block.info.pszServiceCentre = serviceCentre.c_str();

  EXPECT_EQ(shellSendSMSW(&block.info), 0u);
  EXPECT_EQ(m_dialogsShown, std::vector<UINT>{CSendSMS::kTemplateId});

  const std::vector<SentRecord> sent = Sent();
  ASSERT_EQ(sent.size(), 2u);
  const std::u16string expectedNumbers[] = {u"+49301234", u"+420777123456"};
  for (std::size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    const SentRecord& row = sent[i];
    EXPECT_EQ(row.classId, SRCCLASS_SMSOUTBOX);
    EXPECT_EQ(row.stream, 0u);
    // The leading fields straight from the bytes: type 2 (submit), state 2, first octet.
    ASSERT_GE(row.bytes.size(), 5u);
    // Type and state are little-endian 16-bit values, hence the zero after each 2. The fifth byte
    // shows that 0xFFFFFF11 was reduced to 0x11. The size assertion above keeps begin() + 5 within
    // the vector.
    EXPECT_EQ(std::vector<BYTE>(row.bytes.begin(), row.bytes.begin() + 5), (std::vector<BYTE>{2, 0, 2, 0, 0x11}));
    const CRawSMS& sms = row.record;
    EXPECT_EQ(sms.GetStreamSize(), row.bytes.size());
    EXPECT_TRUE(sms.IsSubmit());
    EXPECT_EQ(sms.GetState(), kSmsStateToSend);
    EXPECT_EQ(sms.GetFirstOctet(), 0x11);
    EXPECT_EQ(sms.GetValidityPeriod()[0], 0xA7);
    EXPECT_EQ(sms.GetDataCodingScheme(), 0x00);
    EXPECT_EQ(sms.GetMessageReference(), 0);
    EXPECT_EQ(sms.GetProtocolIdentifier(), 0);
    EXPECT_EQ(sms.GetHeaderSize(), 0u);
    EXPECT_EQ(sms.GetServiceCentre(), serviceCentre);
    EXPECT_EQ(sms.GetServiceCentreType(), kSmsNumberTypeIsdnUnknown);
    EXPECT_EQ(sms.GetNumber(), expectedNumbers[i]);
    // The plus stays part of the number's text and the type remains unknown; the number is not
    // turned into an international type without its plus.
    EXPECT_EQ(sms.GetNumberType(), kSmsNumberTypeIsdnUnknown);
    EXPECT_EQ(sms.GetText(), block.text);
  }
}

// Sends one message per row and checks how the block's text, flash field and first octet shape the
// record. The coding scheme is built from two bits: 0x08 for a text that needs UCS-2 and 0x10 for
// flash, so both together give 0x18. Flash looks at the low byte alone: 0x107 counts as set, 0x100
// as not set.
TEST_F(SendSmsDialog, RecordOptionsFollowTheBlock) {
  // Eight different values, so that the comparison shows how many bytes were kept and that they
  // kept their order.
  const BYTE validity[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  struct Row {
    const char* name;
    std::u16string text;
    DWORD firstOctet;
    const BYTE* validity;
    DWORD flash;
    BYTE dataCodingScheme;
    std::vector<BYTE> validityBytes;  // what the record keeps of `validity`
  };
  const Row rows[] = {
      {"GSM text", u"Hello", 0x01, nullptr, 0, 0x00, {}},
      {"UCS-2 text", u"Привет", 0x01, nullptr, 0, 0x08, {}},
      {"flash GSM", u"Hello", 0x01, nullptr, 1, 0x10, {}},
      {"flash UCS-2, only the low byte of the flag", u"Привет", 0x01, nullptr, 0x100 | 7, 0x18, {}},
      {"flash field with an empty low byte", u"Hello", 0x01, nullptr, 0x100, 0x00, {}},
      {"enhanced validity", u"Hello", 0x09, validity, 0, 0x00, {1, 2, 3, 4, 5, 6, 7}},
      {"absolute validity", u"Hello", 0x19, validity, 0, 0x00, {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  std::size_t expectedCount = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SmsBlock block({u"123"}, row.text, m_phoneId);
    block.info.dwFirstOctet = row.firstOctet;
    block.info.pValidityPeriod = row.validity;
    block.info.dwFlash = row.flash;
    ASSERT_EQ(shellSendSMSW(&block.info), 0u);
    const std::vector<SentRecord> sent = Sent();
    // The image still holds the records of the earlier rows, so the count must rise by exactly one
    // with each row, and the new record is the last.
    ASSERT_EQ(sent.size(), ++expectedCount);
    const CRawSMS& sms = sent.back().record;
    EXPECT_EQ(sms.GetDataCodingScheme(), row.dataCodingScheme);
    EXPECT_EQ(sms.GetFirstOctet(), static_cast<BYTE>(row.firstOctet));
    const auto& kept = sms.GetValidityPeriod();
    // The record's buffer can be longer than the period itself. The first octet decides how many
    // bytes count: none for 0x01, seven for 0x09 and eight for 0x19.
    EXPECT_EQ(std::vector<BYTE>(kept.begin(), kept.begin() + CRawSMS::ValidityLength(sms.GetFirstOctet())),
              row.validityBytes);
    EXPECT_EQ(sms.GetText(), row.text);
    EXPECT_TRUE(sms.GetServiceCentre().empty());
  }
}

// A single message holds 160 GSM septets or 70 UCS-2 units. Once a text is split, the header takes
// part of that room and the rows expect at most 151 septets or 66 units per part, so 200 letters
// go as 151 + 49. A part is cut shorter where a two-septet character or a surrogate pair would be
// divided.
TEST_F(SendSmsDialog, ConcatenatedPartsCarryCountSequenceAndReferenceAndReassemble) {
  struct Row {
    const char* name;
    std::u16string text;
    std::vector<std::size_t> partLengths;  // UTF-16 units
    BYTE dataCodingScheme;
  };
  // One unit more than a single UCS-2 message holds. The one Cyrillic letter puts the whole text
  // into UCS-2, including the first part, which contains nothing but Latin letters.
  const std::u16string cyrillic = Repeat(u'a', 70) + u"Ж";
  const Row rows[] = {
      {"200 GSM letters", Repeat(u'a', 200), {151, 49}, 0x00},
      // The euro sign costs two septets; at septet 151 it would straddle the cut.
      {"a euro sign at the cut", Repeat(u'a', 150) + u"€" + Repeat(u'b', 49), {150, 50}, 0x00},
      {"71 units with one Cyrillic letter", cyrillic, {66, 5}, 0x08},
      // A cut after 66 units would separate the surrogate pair at units 65-66.
      {"a surrogate pair at the cut", Repeat(u'x', 65) + u"\U0001F600" + Repeat(u'y', 10), {65, 12}, 0x08},
      {"one GSM message needs no header", Repeat(u'a', 160), {160}, 0x00},
      {"one UCS-2 message needs no header", Repeat(u'ж', 70), {70}, 0x08},
  };
  std::size_t seen = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SmsBlock block({u"111", u"222"}, row.text, m_phoneId);
    block.info.dwFlags = SHELLSMS_CONCATENATE;
    ASSERT_EQ(shellSendSMSW(&block.info), 0u);
    const std::vector<SentRecord> all = Sent();
    const std::size_t count = row.partLengths.size();
    // Two numbers with the same parts each, on top of the records left by earlier rows.
    ASSERT_EQ(all.size(), seen + 2 * count);
    const std::vector<SentRecord> sent(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
    seen = all.size();

    WORD reference = 0;
    if (count > 1) {
      const std::vector<BYTE> first = HeaderOf(sent[0].record);
      ASSERT_EQ(first.size(), 6u);
      // The reference is not known beforehand, so it is taken from the first part, high byte
      // first, and the other parts are then held against it. Bytes 0x12 and 0x34 would give
      // 0x1234.
      reference = static_cast<WORD>((first[2] << 8) | first[3]);
      EXPECT_NE(reference, 0);
    }
    for (std::size_t number = 0; number < 2; ++number) {
      std::u16string reassembled;
      for (std::size_t part = 0; part < count; ++part) {
        SCOPED_TRACE(testing::Message() << "number " << number << " part " << part);
        // All parts for one number come before the first part for the next. With two parts,
        // records 0 and 1 belong to 111 and records 2 and 3 to 222.
        const CRawSMS& sms = sent[number * count + part].record;
        EXPECT_EQ(sms.GetNumber(), block.numbers[number]);
        EXPECT_EQ(sms.GetText().size(), row.partLengths[part]);
        EXPECT_EQ(sms.GetDataCodingScheme(), row.dataCodingScheme);
        if (count > 1) {
          // Every number of one sending shares the reference.
          EXPECT_EQ(HeaderOf(sms), ConcatenationHeader(reference, count, part + 1));
          // The record's own message reference is a single byte and carries the low half of the
          // 16-bit one: 0x34 for 0x1234.
          EXPECT_EQ(sms.GetMessageReference(), static_cast<BYTE>(reference));
        } else {
          EXPECT_EQ(sms.GetHeaderSize(), 0u);
          EXPECT_EQ(sms.GetMessageReference(), 0);
        }
        // A part that ends in a high surrogate would leave half a character on each side of the
        // cut. The check for an empty text is needed because back() is undefined on an empty
        // string.
        if (!sms.GetText().empty()) {
          EXPECT_FALSE(IsHighSurrogate(sms.GetText().back()));
        }
        reassembled += sms.GetText();
      }
      EXPECT_EQ(reassembled, row.text);
    }
  }
}

// 200 letters make two parts, so records 0 and 1 are the first repetition and records 2 and 3 the
// second. Bytes 2 and 3 hold the reference. The headers are not compared whole within a repetition
// because their last byte, the part number, differs.
TEST_F(SendSmsDialog, EveryRepetitionOfAConcatenatedTextHasItsOwnReference) {
  SmsBlock block({u"111"}, Repeat(u'a', 200), m_phoneId);
  block.info.dwFlags = SHELLSMS_CONCATENATE;
  block.info.dwRepeat = 2;
  ASSERT_EQ(shellSendSMSW(&block.info), 0u);
  const std::vector<SentRecord> sent = Sent();
  ASSERT_EQ(sent.size(), 4u);
  const std::vector<BYTE> first = HeaderOf(sent[0].record);
  const std::vector<BYTE> second = HeaderOf(sent[2].record);
  ASSERT_EQ(first.size(), 6u);
  ASSERT_EQ(second.size(), 6u);
  EXPECT_EQ(HeaderOf(sent[1].record)[2], first[2]);
  EXPECT_EQ(HeaderOf(sent[1].record)[3], first[3]);
  EXPECT_EQ(HeaderOf(sent[3].record)[2], second[2]);
  EXPECT_EQ(HeaderOf(sent[3].record)[3], second[3]);
  // A receiver would join two sendings that share a reference into one message.
  EXPECT_NE((first[2] << 8) | first[3], (second[2] << 8) | second[3]);
}

// ---- How long a message may be -------------------------------------------------------------

TEST_F(SendSmsDialog, WithoutConcatenationTheTextIsCutAtThePhonesMessageLength) {
  struct Row {
    const char* name;
    std::optional<DWORD> splitSms;       // SRCPARAM_SPLITSMS to set
    std::optional<DWORD> messageLength;  // SRCPARAM_MESSAGELENGTH to set
    bool removeMessageLength;
    std::u16string text;
    std::vector<std::size_t> partLengths;
  };
  const Row rows[] = {
      {"the sample's 160", std::nullopt, std::nullopt, false, Repeat(u'a', 300), {160, 140}},
      {"a phone of 100", std::nullopt, 100, false, Repeat(u'a', 300), {100, 100, 100}},
      {"a phone without a length takes 160", std::nullopt, std::nullopt, true, Repeat(u'a', 330), {160, 160, 10}},
      {"a phone that takes the whole text", 2, std::nullopt, false, Repeat(u'a', 300), {300}},
      // No part ends between the two halves of a character.
      {"a surrogate pair at the cut", std::nullopt, 5, false, u"abcd\U0001F600ef", {4, 4}},
  };
  std::size_t seen = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Both parameters are written for each row, defaults included, because the values of the
    // previous row remain in the image. This also restores a length that the previous row deleted.
    SetOutboxParameter(SRCPARAM_SPLITSMS, row.splitSms.value_or(1));
    SetOutboxParameter(SRCPARAM_MESSAGELENGTH, row.messageLength.value_or(160));
    if (row.removeMessageLength) {
      Execute("DELETE FROM params WHERE param = " + std::to_string(SRCPARAM_MESSAGELENGTH));
      DWORD value = 0;
      DWORD size = sizeof value;
      // Proves that the row tests what it claims: the library must now answer that the parameter
      // is unsupported. The class is selected first because vorGetParameter takes no class and
      // works on the selected one.
      ASSERT_EQ(vorSelectClass(m_phone.GetHandle(), CAPABILITY_SMS, SRCCLASS_SMSOUTBOX), 0u);
      ASSERT_EQ(vorGetParameter(m_phone.GetHandle(), CAPABILITY_SMS, SRCPARAM_MESSAGELENGTH, &value, &size),
                VOR_E_UNSUPPORTED_PARAM);
    }
    SmsBlock block({u"111"}, row.text, m_phoneId);
    ASSERT_EQ(shellSendSMSW(&block.info), 0u);
    const std::vector<SentRecord> all = Sent();
    ASSERT_EQ(all.size(), seen + row.partLengths.size());
    std::u16string reassembled;
    for (std::size_t part = 0; part < row.partLengths.size(); ++part) {
      const CRawSMS& sms = all[seen + part].record;
      EXPECT_EQ(sms.GetText().size(), row.partLengths[part]) << part;
      EXPECT_EQ(sms.GetHeaderSize(), 0u);
      reassembled += sms.GetText();
    }
    EXPECT_EQ(reassembled, row.text);
    seen = all.size();
  }
}

// ---- Failures ------------------------------------------------------------------------------

TEST_F(SendSmsDialog, FailuresBeforeTheFirstRecordAreTheResultAndNothingIsSent) {
  std::vector<DWORD> ids;
  ASSERT_EQ(CVorDataSource::EnumSources(ids, 0), 0u);
  DWORD unknownId = 0x7000;
  // Counts upwards until it meets an id that no listed source uses, so the row does not depend on
  // which ids the sample images received.
  while (std::find(ids.begin(), ids.end(), unknownId) != ids.end()) {
    ++unknownId;
  }
  const DWORD backupId = FindSource([](CVorDataSource& source) {
    std::u16string label;
    return source.GetLabel(label) == 0 && label == u"Backup of Old Phone";
  });
  ASSERT_NE(backupId, 0u);

  // The library's own answers, asked directly.
  HSOURCE handle = 0;
  // The expected codes are taken from the library at run time, so the rows check that the dialog
  // passes them on unchanged and do not fix their values.
  const DWORD openFailure = vorOpenSource(&handle, unknownId);
  ASSERT_NE(openFailure, 0u);
  CVorDataSource backup;
  ASSERT_EQ(backup.Open(backupId), 0u);
  const DWORD selectFailure = vorSelectClass(backup.GetHandle(), CAPABILITY_SMS, SRCCLASS_SMSOUTBOX);
  ASSERT_NE(selectFailure, 0u);
  // Closed before the rows run, so the dialog meets the source without a second handle held by
  // this test.
  backup.Close();

  struct Row {
    const char* name;
    DWORD sourceId;
    DWORD flags;
    std::u16string text;
    DWORD messageLength;  // set on the demo phone first
    DWORD expected;
    const char* line;  // logged on the way, or null
  };
  // In the last row the text is 151 * 255 + 1 = 38506 letters long and would need 256 parts, while
  // the part count in the header is a single byte.
  const Row rows[] = {
      {"no such source", unknownId, 0, u"Hi", 160, openFailure, "Unable to open"},
      {"a source without an outbox", backupId, 0, u"Hi", 160, selectFailure, "Unable to select class"},
      {"a phone that reports a message length of 0", m_phoneId, 0, u"Hi", 0, ERROR_INVALID_PARAMETER,
       "Cannot split a text into messages of length 0"},
      {"a text of more than 255 concatenated parts", m_phoneId, SHELLSMS_CONCATENATE, Repeat(u'a', 151 * 255 + 1),
       160, ERROR_INVALID_PARAMETER, "needs more than 255 SMS parts"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Written to the demo phone even for rows that send to another source, so that the 0 of one
    // row does not carry over into the next.
    SetOutboxParameter(SRCPARAM_MESSAGELENGTH, row.messageLength);
    SmsBlock block({u"111", u"222"}, row.text, row.sourceId);
    block.info.dwFlags = row.flags;
    block.info.dwRepeat = 2;
    // Cleared for each row, so that a line logged by an earlier row cannot satisfy this one.
    m_log.Clear();
    EXPECT_EQ(shellSendSMSW(&block.info), row.expected);
    if (row.line != nullptr) {
      EXPECT_TRUE(m_log.Contains(row.line));
    }
  }
  EXPECT_TRUE(Sent().empty());
}

// An unsupported length parameter is replaced by 160, but any other error in reading it has to
// stop the sending. The low four bytes of the value read as 160, so a dialog that cut the value
// short or fell back to the default would send the text, and this test would notice.
TEST_F(SendSmsDialog, AMessageLengthThePhoneCannotReportEndsTheSending) {
  // A value wider than the 32 bits asked for.
  const BYTE wide[8] = {160, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(vorSelectClass(m_phone.GetHandle(), CAPABILITY_SMS, SRCCLASS_SMSOUTBOX), 0u);
  ASSERT_EQ(vorSetParameter(m_phone.GetHandle(), CAPABILITY_SMS, SRCPARAM_MESSAGELENGTH, wide, sizeof wide), 0u);
  DWORD value = 0;
  DWORD size = sizeof value;
  const DWORD expected = vorGetParameter(m_phone.GetHandle(), CAPABILITY_SMS, SRCPARAM_MESSAGELENGTH, &value, &size);
  ASSERT_NE(expected, 0u);
  // Keeps the test away from the one error that has a fallback; with that error the message would
  // be sent.
  ASSERT_NE(expected, VOR_E_UNSUPPORTED_PARAM);

  SmsBlock block({u"111"}, u"Hi", m_phoneId);
  EXPECT_EQ(shellSendSMSW(&block.info), expected);
  char line[64];
  std::snprintf(line, sizeof line, "Cannot obtain length of message, error 0x%08X", expected);
  EXPECT_TRUE(m_log.Contains(line));
  EXPECT_TRUE(Sent().empty());
}

// Each row spoils one field of an otherwise valid block. The export has to refuse it before a
// dialog is created, which is why the list of shown templates must stay empty as well.
TEST_F(SendSmsDialog, BadBlocksAreRejectedWithoutADialog) {
  SmsBlock block({u"111"}, u"Hi", m_phoneId);
  struct Row {
    const char* name;
    void (*spoil)(SHELLSMSINFOW&);
  };
  const Row rows[] = {
      {"size", [](SHELLSMSINFOW& info) { info.cbSize = 52 + 1; }},
      {"no numbers", [](SHELLSMSINFOW& info) { info.dwNumberCount = 0; }},
      {"no number array", [](SHELLSMSINFOW& info) { info.ppNumbers = nullptr; }},
      {"no text", [](SHELLSMSINFOW& info) { info.pszText = nullptr; }},
      {"empty text", [](SHELLSMSINFOW& info) { info.pszText = u""; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh copy for each row, so that one defect is tested at a time. The copy shares the texts
    // and the pointer array with block, which outlives it.
    SHELLSMSINFOW info = block.info;
    row.spoil(info);
    EXPECT_EQ(shellSendSMSW(&info), ERROR_INVALID_PARAMETER);
  }
  EXPECT_TRUE(m_dialogsShown.empty());
  EXPECT_TRUE(Sent().empty());
}

// The whole list of recipients is checked before anything is sent: in the first row the good
// number in front gets no message either. The user is told which entry failed, by its original
// text in quotes.
TEST_F(SendSmsDialog, ARecipientWithoutANumberIsNamedAndNothingIsSent) {
  struct Row {
    const char* name;
    std::vector<std::u16string> numbers;
    std::u16string named;
  };
  const Row rows[] = {
      {"letters only, after a good number", {u"+420 777 123 456", u"abc"}, u"abc"},
      {"an empty entry first", {u"", u"111"}, u""},
      {"a service code is nobody's number", {u"111", u"*#", u"222"}, u"*#"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::u16string> boxes;
    // Answers the box with OK in place of a user and keeps caption and text joined by a bar, so
    // both can be checked in one string.
    SetMessageBoxHook([&](HWND, const std::u16string& text, const std::u16string& caption, UINT) {
      boxes.push_back(caption + u"|" + text);
      return IDOK;
    });
    SmsBlock block(row.numbers, u"Hi", m_phoneId);
    EXPECT_EQ(shellSendSMSW(&block.info), ERROR_INVALID_PARAMETER);
    // The hook refers to boxes, a local of this loop, so it is removed before that variable goes
    // out of scope.
    SetMessageBoxHook({});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(u"Send SMS|"), std::u16string::npos) << ToUtf8(boxes[0]);
    EXPECT_NE(boxes[0].find(u"\"" + row.named + u"\""), std::u16string::npos) << ToUtf8(boxes[0]);
  }
  EXPECT_TRUE(Sent().empty());
}

// ---- Progress, repetitions, cancel -----------------------------------------------------------

// Reads the progress bar and the status line when the worker reports the end, before the
// dialog closes; and lets a test act after a given message on the worker.
class CObservedSendSMS : public CSendSMS {
public:
  using CSendSMS::CSendSMS;
  // Stop is called here and not left to the base class, because the worker may still be inside the
  // ReportProgress override and using this class's mutex and condition. The lock is released
  // before Stop, since a waiting worker must take the mutex again to wake up.
  ~CObservedSendSMS() override {
    {
      // A worker still waiting for a Cancel that will never come must not hold Stop up.
      std::lock_guard lock(m_mutex);
      m_cancelled = true;
      m_changed.notify_all();
    }
    Stop();
  }

  // The starting values of -1 cannot come from a real progress bar, so a test fails if the final
  // message never arrived.
  int progressHigh = -1;
  int progressPosition = -1;
  std::u16string status;
  // Starts as true, so that the check for a disabled button fails if OnCancel was never reached.
  bool cancelEnabledAfterCancel = true;
  // 0: never; n: the worker asks for Cancel after message n and waits until the GUI has
  // taken it.
  DWORD m_quitOnMessage = 0;

protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SENDSMS_DONE) {
      const HWND progress = GetDlgItem(kProgressControlId);
      // FALSE asks for the upper limit of the range; TRUE would return the lower one.
      progressHigh = static_cast<int>(SendMessageW(progress, PBM_GETRANGE, FALSE, 0));
      progressPosition = static_cast<int>(SendMessageW(progress, PBM_GETPOS, 0, 0));
      status = GetWindowTextString(GetDlgItem(kStatusControlId));
    }
    return CSendSMS::WindowProc(message, wParam, lParam);
  }
  void OnCancel() override {
    // The base class handles the cancel first. Only then is the worker released, so by the time it
    // goes on the request to quit is already in place.
    CSendSMS::OnCancel();
    cancelEnabledAfterCancel = IsWindowEnabled(GetDlgItem(IDCANCEL)) != FALSE;
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    m_changed.notify_all();
  }
  void ReportProgress(DWORD sent, DWORD total) override {
    CSendSMS::ReportProgress(sent, total);
    if (sent == m_quitOnMessage) {
      // Posted as the command of the Cancel button, so it takes the same path as a click. Posting
      // returns at once and the wait below holds the worker until the GUI thread has handled it.
      PostMessageW(GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
      std::unique_lock lock(m_mutex);
      // The flag stays set, so a cancel that is handled before the wait begins is not missed, and
      // a spurious wake-up goes back to waiting.
      m_changed.wait(lock, [this] { return m_cancelled; });
    }
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_cancelled = false;
};

TEST_F(SendSmsDialog, ARecordThePhoneRefusesIsTheResultAndTheRestIsStillSent) {
  // The phone refuses every message to 222 (its number in UTF-16LE within the record).
  Execute("CREATE TRIGGER refuse BEFORE INSERT ON sent_messages WHEN instr(hex(NEW.data), '320032003200') > 0 "
          "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  SmsBlock block({u"111", u"222", u"333"}, u"Hi", m_phoneId);
  block.info.dwRepeat = 2;
  CObservedSendSMS dialog(block.info, 0);
  // The dialog ends with IDOK even when messages failed; the outcome has to be read from
  // GetResult().
  EXPECT_EQ(dialog.DoModal(), IDOK);
  const DWORD result = dialog.GetResult();
  EXPECT_NE(result, 0u);
  EXPECT_NE(result, VOR_E_CANCELLED);

  std::size_t refused = 0;
  char line[64];
  std::snprintf(line, sizeof line, "Unable to send SMS, error 0x%08X", result);
  for (const LogCapture::Line& logged : m_log.Lines()) {
    refused += logged.text.find(line) != std::string::npos ? 1 : 0;
  }
  // 222 is tried once in each of the two repetitions, so the first refusal does not take the
  // number out of the batch.
  EXPECT_EQ(refused, 2u);
  std::snprintf(line, sizeof line, "comWriteVorStream(sms) failed with 0x%08X error", result);
  EXPECT_TRUE(m_log.Contains(line));

  // Every message is counted, sent or not; the others went.
  EXPECT_EQ(dialog.progressPosition, 6);
  std::vector<std::u16string> numbers;
  for (const SentRecord& row : Sent()) {
    numbers.push_back(row.record.GetNumber());
  }
  EXPECT_EQ(numbers, (std::vector<std::u16string>{u"111", u"333", u"111", u"333"}));
}

// The dialog is created directly, not through the export, so its progress can be observed. It also
// accepts an empty text, which the export refuses, and finishes without sending or reporting a
// status.
TEST_F(SendSmsDialog, TheWholeBatchIsSentRepeatCountTimes) {
  struct Row {
    const char* name;
    DWORD repeat;
    DWORD flags;
    std::u16string text;
    std::size_t records;
  };
  const Row rows[] = {
      {"repeat 0 sends nothing", 0, 0, u"Hi", 0},
      {"repeat 3 to two numbers", 3, 0, u"Hi", 6},
      {"two parts, repeat 2, two numbers", 2, SHELLSMS_CONCATENATE, Repeat(u'a', 200), 8},
      {"an empty text sends nothing", 2, 0, u"", 0},
  };
  std::size_t seen = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SmsBlock block({u"111", u"222"}, row.text, m_phoneId);
    block.info.dwRepeat = row.repeat;
    block.info.dwFlags = row.flags;
    CObservedSendSMS dialog(block.info, 0);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetResult(), 0u);
    const DWORD records = static_cast<DWORD>(row.records);
    EXPECT_EQ(dialog.progressHigh, static_cast<int>(records));
    EXPECT_EQ(dialog.progressPosition, static_cast<int>(records));
    EXPECT_EQ(dialog.status, records == 0 ? u"" : StatusText(records, records));
    const std::vector<SentRecord> sent = Sent();
    ASSERT_EQ(sent.size(), seen + row.records);
    // Numbers go in block order within each repetition.
    const std::size_t perNumber = row.repeat == 0 ? 0 : row.records / row.repeat / 2;
    for (std::size_t i = seen; i < sent.size(); ++i) {
      // For two parts the position runs from 0 to 3 in each repetition: 0 and 1 belong to 111, 2
      // and 3 to 222. When perNumber is 0 the loop body is not entered, because the assertion
      // above has shown that no record was added.
      const std::size_t inRepetition = (i - seen) % (2 * perNumber);
      EXPECT_EQ(sent[i].record.GetNumber(), block.numbers[inRepetition / perNumber]) << i;
    }
    seen = sent.size();
  }
}

TEST_F(SendSmsDialog, CancelStopsBeforeTheNextNumberAndGives11006) {
  // Two parts per number, three numbers, three repetitions: Cancel during the first part.
  SmsBlock block({u"111", u"222", u"333"}, Repeat(u'a', 200), m_phoneId);
  block.info.dwFlags = SHELLSMS_CONCATENATE;
  block.info.dwRepeat = 3;
  CObservedSendSMS dialog(block.info, 0);
  // The worker stops after its first message until the cancel has been handled, so the test does
  // not depend on timing.
  dialog.m_quitOnMessage = 1;
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetResult(), VOR_E_CANCELLED);
  EXPECT_TRUE(dialog.IsQuitRequested());
  EXPECT_FALSE(dialog.cancelEnabledAfterCancel);
  EXPECT_TRUE(m_log.Contains("Quiting sending messages"));

  // The parts of the number being sent still go; nothing after it.
  const std::vector<SentRecord> sent = Sent();
  // The request is looked at between numbers and not between parts, so the recipient being served
  // gets a complete text and not a fragment.
  ASSERT_EQ(sent.size(), 2u);
  std::u16string reassembled;
  for (const SentRecord& row : sent) {
    EXPECT_EQ(row.record.GetNumber(), u"111");
    reassembled += row.record.GetText();
  }
  EXPECT_EQ(reassembled, block.text);
  EXPECT_EQ(dialog.progressPosition, 2);
  // The total still covers the whole batch: 2 parts times 3 numbers times 3 repetitions are 18.
  EXPECT_EQ(dialog.status, StatusText(2, 18));
}

// Shows a progress of its own choosing; the worker, sent to a source that does not exist,
// never touches the progress.
class CProgressProbe : public CSendSMS {
public:
  using CSendSMS::CSendSMS;
  using CSendSMS::ReportProgress;
  using CSendSMS::SetProgressTotal;
};

// Both values exceed 65535. If the bar kept 16 bits, 70000 would come back as 4464 and 68000 as
// 2464.
TEST_F(SendSmsDialog, TheProgressBarHoldsBatchesBeyondSixteenBits) {
  SmsBlock block({u"111"}, u"Hi", 0x7FFFFFFF);
  CProgressProbe dialog(block.info, 0);
  int high = -1;
  int position = -1;
  std::u16string status;
  // Replaces the fixture's hook and works on the dialog while its window exists; after DoModal the
  // controls could no longer be asked.
  SetDialogAutomationHook([&](HWND window, UINT) {
    dialog.SetProgressTotal(70000);
    dialog.ReportProgress(68000, 70000);
    const HWND progress = GetDlgItem(window, CSendSMS::kProgressControlId);
    high = static_cast<int>(SendMessageW(progress, PBM_GETRANGE, FALSE, 0));
    position = static_cast<int>(SendMessageW(progress, PBM_GETPOS, 0, 0));
    status = GetWindowTextString(GetDlgItem(window, CSendSMS::kStatusControlId));
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // Confirms that the worker failed, as the progress values above need it to: a successful sending
  // would have set a total of its own.
  EXPECT_NE(dialog.GetResult(), 0u);
  EXPECT_EQ(high, 70000);
  EXPECT_EQ(position, 68000);
  EXPECT_EQ(status, StatusText(68000, 70000));
}

// ---- Dialog forms ----------------------------------------------------------------------------

TEST_F(SendSmsDialog, TheCentredFlagPicksTheCompactFormInTheMiddleOfTheScreen) {
  struct Row {
    DWORD flags;
    UINT templateId;
  };
  for (const Row& row : {Row{0, CSendSMS::kTemplateId}, Row{SHELLSMS_CENTERED, CSendSMS::kCenteredTemplateId}}) {
    SCOPED_TRACE(row.templateId);
    SmsBlock block({u"111"}, u"Hi", m_phoneId);
    block.info.dwFlags = row.flags;
    UINT shown = 0;
    bool hadPicture = false;
    std::optional<QPoint> centre;
    CSendSMS dialog(block.info, 0);
    // Template, picture and position are read while the dialog is on screen. The centre is
    // optional, so that a failed GetWindowRect is not taken for the point 0, 0.
    SetDialogAutomationHook([&](HWND window, UINT templateId) {
      shown = templateId;
      hadPicture = dialog.HasPicture();
      RECT rect{};
      if (GetWindowRect(window, &rect)) {
        centre = QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
      }
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shown, row.templateId);
    EXPECT_TRUE(hadPicture) << "the program folder holds the animation";
    if (row.flags & SHELLSMS_CENTERED) {
      ASSERT_TRUE(centre.has_value());
      const QPoint screen = QGuiApplication::primaryScreen()->availableGeometry().center();
      // A tolerance of one pixel absorbs the rounding when a width or height is odd and halved in
      // integers.
      EXPECT_LE(std::abs(centre->x() - screen.x()), 1);
      EXPECT_LE(std::abs(centre->y() - screen.y()), 1);
    }
  }
  // One message for each form, which shows that the compact dialog sends as well.
  EXPECT_EQ(Sent().size(), 2u);
}

// ---- The narrow export ---------------------------------------------------------------------

class SendSmsNarrow : public SendSmsDialog {
protected:
  // The locale is in place before the base SetUp starts the shell library, and TearDown puts the
  // old one back only after the library has been freed.
  void SetUp() override {
    if (const char* old = std::getenv("LC_ALL")) {
      // Copied into a string, because the pointer from getenv may no longer be valid after setenv.
      m_oldLocale = old;
    }
    // The character set of the narrow texts: UTF-8 here, whatever the machine's locale is.
    setenv("LC_ALL", "C.UTF-8", 1);
    SendSmsDialog::SetUp();
  }
  void TearDown() override {
    SendSmsDialog::TearDown();
    // An empty optional means that the variable was not set at all, which is different from being
    // set to an empty string, so it is removed again.
    if (m_oldLocale) {
      setenv("LC_ALL", m_oldLocale->c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }

  std::optional<std::string> m_oldLocale;
};

TEST_F(SendSmsNarrow, TextsAreConvertedFromTheLocalesCharacterSet) {
  // The Czech letters do not all fit the GSM alphabet, so the text goes as UCS-2. It has 40 UTF-16
  // units, well below the 70 of one message, and so makes one record per number.
  const std::string text = "Příliš žluťoučký kůň úpěl ďábelské ódy €";
  const std::string numbers[] = {"Jiří (+420 777 123 456)", "602-111"};
  const std::string serviceCentre = "+420603052000";
  const char* pointers[] = {numbers[0].c_str(), numbers[1].c_str()};
  SHELLSMSINFOA info{};
  info.cbSize = sizeof info;
  info.dwRepeat = 1;
  info.ppNumbers = pointers;
  info.dwNumberCount = 2;
  info.pszText = text.c_str();
  info.dwFirstOctet = 0x01;
  info.dwFlash = 1;
  info.dwSourceId = m_phoneId;
  info.pszServiceCentre = serviceCentre.c_str();

  EXPECT_EQ(shellSendSMSA(&info), 0u);
  const std::vector<SentRecord> sent = Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].record.GetNumber(), u"+420777123456");
  EXPECT_EQ(sent[1].record.GetNumber(), u"602111");
  for (const SentRecord& row : sent) {
    EXPECT_EQ(row.record.GetText(), FromUtf8(text));
    EXPECT_EQ(row.record.GetServiceCentre(), u"+420603052000");
    EXPECT_EQ(row.record.GetDataCodingScheme(), 0x18);  // UCS-2, flash
  }
}

// A text or number that cannot be converted ends the call with ERROR_NOT_ENOUGH_MEMORY and nothing
// is sent. A service centre that cannot be converted is dropped, and the message goes out with
// that field empty.
TEST_F(SendSmsNarrow, TextsThatAreNotOfTheCharacterSet) {
  const std::string good = "Ahoj";
  // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is not a continuation byte, so the string is
  // invalid from its start.
  const std::string bad = "\xC3\x28 broken";
  struct Row {
    const char* name;
    const char* number;
    const char* text;
    const char* serviceCentre;
    DWORD expected;
    const char* line;  // logged, or null
    bool sent;
  };
  const Row rows[] = {
      {"text", "111", bad.c_str(), nullptr, ERROR_NOT_ENOUGH_MEMORY, "Unable to create UNICODE version of text", false},
      {"number", bad.c_str(), good.c_str(), nullptr, ERROR_NOT_ENOUGH_MEMORY, nullptr, false},
      // The phone's own service centre is used instead.
      {"service centre", "111", good.c_str(), bad.c_str(), 0, nullptr, true},
  };
  std::size_t expectedCount = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const char* pointers[] = {row.number};
    SHELLSMSINFOA info{};
    info.cbSize = sizeof info;
    info.dwRepeat = 1;
    info.ppNumbers = pointers;
    info.dwNumberCount = 1;
    info.pszText = row.text;
    info.dwFirstOctet = 0x01;
    info.dwSourceId = m_phoneId;
    info.pszServiceCentre = row.serviceCentre;
    m_log.Clear();
    EXPECT_EQ(shellSendSMSA(&info), row.expected);
    if (row.line != nullptr) {
      EXPECT_TRUE(m_log.Contains(row.line));
    }
    const std::vector<SentRecord> sent = Sent();
    expectedCount += row.sent ? 1 : 0;
    // Also checked for the failing rows, where the count must not change.
    ASSERT_EQ(sent.size(), expectedCount);
    if (row.sent) {
      EXPECT_TRUE(sent.back().record.GetServiceCentre().empty());
      EXPECT_EQ(sent.back().record.GetText(), u"Ahoj");
    }
  }
}

// The narrow export must hand back the code of the wide one unchanged and log it under the wide
// function's name. The expected code is obtained by opening the same source id directly.
TEST_F(SendSmsNarrow, AFailureOfTheWideExportIsLoggedAndReturned) {
  const char* pointers[] = {"111"};
  SHELLSMSINFOA info{};
  info.cbSize = sizeof info;
  info.dwRepeat = 1;
  info.ppNumbers = pointers;
  info.dwNumberCount = 1;
  info.pszText = "Hi";
  info.dwSourceId = 0x7FFFFFFF;
  HSOURCE handle = 0;
  const DWORD expected = vorOpenSource(&handle, info.dwSourceId);
  ASSERT_NE(expected, 0u);
  EXPECT_EQ(shellSendSMSA(&info), expected);
  char line[64];
  std::snprintf(line, sizeof line, "shellSendSMSW() failed with 0x%08X error", expected);
  EXPECT_TRUE(m_log.Contains(line));
}

}  // namespace
