/*
 * Checks the USSD record codec from both ends. Byte records, built by hand or loaded from hex
 * fixtures, go through Decode into a fresh CUSSDStream, and streams filled through their setters
 * are written to a recording output whose bytes, write sizes, commits and aborts are compared. A
 * record is a signature followed by items of tag, length and value. The cases keep three outcomes
 * apart: a plain decode, a decode that succeeds with a warning flag, and one that returns an error
 * code. RoundTrip joins the two directions.
 */
#include "src/streams/CUSSDStream.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/win/WinError.h"
#include "src/streams/CInputMemStream.h"
#include "tests/src/streams/support/HexFixture.h"
#include "tests/src/streams/support/ItemBuilder.h"
#include "tests/src/streams/support/LogCapture.h"
#include "tests/src/streams/support/TestStreams.h"

namespace {

using namespace streams_test;

struct UssdFields {
  std::u16string text;
  DWORD value32;
  ULONGLONG value64;
};

struct Decoded {
  DWORD result = 0;
  DWORD flags = 0;
  UssdFields fields;
};

// A new stream object per call means that a field whose item is missing or cut short shows its
// initial value, not a leftover from an earlier case. The getters are read whatever ProcessStream
// returned, so cases can check what a failed decode had already stored.
Decoded Decode(const Bytes& bytes) {
  CInputMemStream input(bytes.data(), static_cast<DWORD>(bytes.size()));
  CUSSDStream ussd;
  Decoded d;
  d.result = ussd.ProcessStream(input);
  d.flags = ussd.GetFlags();
  d.fields = {ussd.GetText(), ussd.GetValue32(), ussd.GetValue64()};
  return d;
}

// The length counts bytes of the value, not UTF-16 units, and no padding follows: UssdItem(3,
// U32(5)) gives 12 bytes, namely tag 3, length 4 and value 5. As the length is taken from the
// value, records with a false length are put together with Concat instead.
Bytes UssdItem(DWORD tag, const Bytes& value) {
  return Concat({U32(tag), U32(static_cast<DWORD>(value.size())), value});
}

const Bytes kSignature = U32(USSD_SIGNATURE);
constexpr ULONGLONG kInit64 = CUSSDStream::kInitialValue64;

TEST(CUSSDStreamTest, DecodeCases) {
  const Bytes full = LoadHexFixture("ussd_full.hex");
  struct Case {
    const char* name;
    Bytes input;
    DWORD result;
    DWORD flags;
    UssdFields fields;
  };
  // Where the data ends decides the outcome. An end inside the signature, a tag or a value yields
  // result 0 with STREAM_FLAG_DAMAGED, but an end inside a length yields ERROR_VOR_GENERIC and no
  // flag. Text keeps the whole units that came: length 8 with only 5 bytes present leaves "ab" and
  // drops the half unit. Numbers are all or nothing, so 3 of 8 bytes leave kInit64. A text length
  // of 5 gives 2 units, and the fifth byte must be skipped or the next tag would start one byte
  // early.
  const std::vector<Case> cases = {
      {"full", full, 0, 0, {u"*100#", 0x11223344u, 0x0102030405060708ull}},
      {"empty text as written", LoadHexFixture("ussd_empty_text.hex"), 0, 0, {u"", 0, kInit64}},
      {"empty stream is an empty record", {}, 0, 0, {u"", 0, kInit64}},
      {"signature only", kSignature, 0, 0, {u"", 0, kInit64}},
      {"unknown tag is skipped", LoadHexFixture("ussd_unknown_tag.hex"), 0, STREAM_FLAG_UNKNOWN, {u"#", 5, kInit64}},
      {"wrong signature", LoadHexFixture("ussd_bad_signature.hex"), ERROR_READ_FAULT, 0, {u"", 0, kInit64}},
      {"signature cut short", {0x6B, 0x05}, 0, STREAM_FLAG_DAMAGED, {u"", 0, kInit64}},
      {"tag cut short", Concat({kSignature, Bytes{1, 0}}), 0, STREAM_FLAG_DAMAGED, {u"", 0, kInit64}},
      {"length cut short", Concat({kSignature, U32(1), Bytes{2}}), ERROR_VOR_GENERIC, 0, {u"", 0, kInit64}},
      {"text cut short keeps what came", Concat({kSignature, U32(1), U32(8), Utf16(u"ab"), Bytes{0x63}}), 0,
       STREAM_FLAG_DAMAGED, {u"ab", 0, kInit64}},
      {"odd text length keeps whole units and skips the odd byte",
       Concat({kSignature, UssdItem(1, Concat({Utf16(u"ab"), Bytes{0x7A}})), UssdItem(3, U32(5))}), 0, 0,
       {u"ab", 5, kInit64}},
      {"length cut short after a good item", Concat({kSignature, UssdItem(3, U32(5)), U32(1), Bytes{2}}),
       ERROR_VOR_GENERIC, 0, {u"", 5, kInit64}},
      {"long text is read and marked",
       Concat({kSignature, UssdItem(1, Utf16(std::u16string(CUSSDStream::kSuspiciousTextUnits, u'1')))}), 0,
       STREAM_FLAG_DAMAGED, {std::u16string(CUSSDStream::kSuspiciousTextUnits, u'1'), 0, kInit64}},
      {"text just below the mark",
       Concat({kSignature, UssdItem(1, Utf16(std::u16string(CUSSDStream::kSuspiciousTextUnits - 1, u'1')))}), 0,
       0, {std::u16string(CUSSDStream::kSuspiciousTextUnits - 1, u'1'), 0, kInit64}},
      {"text length far beyond the record", Concat({kSignature, U32(1), U32(0xFFFFFFFEu), Utf16(u"xy")}), 0,
       STREAM_FLAG_DAMAGED, {u"xy", 0, kInit64}},
      {"64-bit value cut short keeps the old one", Concat({kSignature, U32(2), U32(8), Bytes{1, 2, 3}}), 0,
       STREAM_FLAG_DAMAGED, {u"", 0, kInit64}},
      {"32-bit value cut short keeps the old one", Concat({kSignature, U32(3), U32(4), Bytes{1}}), 0,
       STREAM_FLAG_DAMAGED, {u"", 0, kInit64}},
      {"unknown tag longer than the record", Concat({kSignature, U32(9), U32(100), Bytes{1, 2}}), 0,
       STREAM_FLAG_UNKNOWN | STREAM_FLAG_DAMAGED, {u"", 0, kInit64}},
  };
  for (const Case& c : cases) {
    const Decoded d = Decode(c.input);
    EXPECT_EQ(d.result, c.result) << c.name;
    EXPECT_EQ(d.flags, c.flags) << c.name;
    EXPECT_EQ(d.fields.text, c.fields.text) << c.name;
    EXPECT_EQ(d.fields.value32, c.fields.value32) << c.name;
    EXPECT_EQ(d.fields.value64, c.fields.value64) << c.name;
  }
}

TEST(CUSSDStreamTest, UnknownItemIsLoggedWithTagAndLength) {
  CLogCapture log;
  (void)Decode(LoadHexFixture("ussd_unknown_tag.hex"));
  EXPECT_TRUE(log.Contains("~~:Unknown item in stream tag 7 len: 5")) << log.Dump();
}

// A source that reports an error must not be taken for one that merely ends: its code comes back
// unchanged instead of result 0 with a damage flag. Offsets 0 and 2 lie in the signature, 4 starts
// the first tag, 8 its length and 12 its value; the rest lie deeper in the record.
TEST(CUSSDStreamTest, SourceFailureStopsTheDecode) {
  const Bytes full = LoadHexFixture("ussd_full.hex");
  for (std::size_t failAt : {0u, 2u, 4u, 8u, 12u, 20u, 30u, 38u}) {
    CFailingInputStream input(full, failAt, ERROR_READ_FAULT);
    CUSSDStream ussd;
    EXPECT_EQ(ussd.ProcessStream(input), ERROR_READ_FAULT) << failAt;
  }
}

TEST(CUSSDStreamTest, EncodesTheFixtures) {
  CUSSDStream empty;
  CRecordingOutputStream emptyOut;
  ASSERT_EQ(empty.CreateStream(emptyOut), 0u);
  EXPECT_EQ(emptyOut.m_bytes, LoadHexFixture("ussd_empty_text.hex"));
  // The 32 bytes are 4 for the signature, 8 + 8 for the 64-bit item and 8 + 4 for the 32-bit item.
  // That leaves no room for the header of a text item, so empty text is left out rather than
  // written with length 0.
  EXPECT_EQ(emptyOut.m_bytes.size(), 32u);
  EXPECT_EQ(empty.GetStreamSize(), 32u);
  EXPECT_EQ(emptyOut.m_commits, 1);

  CUSSDStream full;
  full.SetText(u"*100#");
  full.SetValue32(0x11223344u);
  full.SetValue64(0x0102030405060708ull);
  CRecordingOutputStream fullOut;
  ASSERT_EQ(full.CreateStream(fullOut), 0u);
  EXPECT_EQ(fullOut.m_bytes, LoadHexFixture("ussd_full.hex"));
  EXPECT_EQ(full.GetStreamSize(), fullOut.m_bytes.size());
}

// A first run without failure counts the writes, so the loop can make each one fail in turn
// without knowing the record layout. The failing write is recorded too, hence exactly failWrite
// sizes: nothing may be written after it.
TEST(CUSSDStreamTest, WriteFailureAtAnyPointAborts) {
  CUSSDStream ussd;
  ussd.SetText(u"*123#");
  CRecordingOutputStream probe;
  ASSERT_EQ(ussd.CreateStream(probe), 0u);
  const int writes = static_cast<int>(probe.m_writeSizes.size());
  ASSERT_GT(writes, 3);
  for (int failWrite = 1; failWrite <= writes; ++failWrite) {
    CLogCapture log;
    CRecordingOutputStream out(failWrite, ERROR_WRITE_FAULT);
    EXPECT_EQ(ussd.CreateStream(out), ERROR_WRITE_FAULT) << failWrite;
    EXPECT_EQ(out.m_writeSizes.size(), static_cast<std::size_t>(failWrite));
    EXPECT_EQ(out.m_commits, 0);
    EXPECT_EQ(out.m_aborts, 1);
    EXPECT_TRUE(log.Contains("~~:CreateStream failed")) << log.Dump();
  }
  // Writes are counted from 1, so 0 lets them all succeed and only the commit fails. The output
  // must be aborted in that case as well.
  CRecordingOutputStream commitFails(0, ERROR_WRITE_FAULT);
  commitFails.m_failCommit = true;
  EXPECT_EQ(ussd.CreateStream(commitFails), ERROR_WRITE_FAULT);
  EXPECT_EQ(commitFails.m_aborts, 1);
}

// FreeContent resets the text and both values but keeps the signature and the stream id given to
// the constructor.
TEST(CUSSDStreamTest, ClearRestoresTheInitialRecord) {
  CUSSDStream ussd(3);
  EXPECT_TRUE(ussd.IsEmpty());
  ussd.SetText(u"#");
  ussd.SetValue32(1);
  ussd.SetValue64(2);
  EXPECT_FALSE(ussd.IsEmpty());
  EXPECT_EQ(ussd.FreeContent(), 0u);
  EXPECT_TRUE(ussd.IsEmpty());
  EXPECT_EQ(ussd.GetValue32(), CUSSDStream::kInitialValue32);
  EXPECT_EQ(ussd.GetValue64(), CUSSDStream::kInitialValue64);
  EXPECT_EQ(ussd.GetStreamId(), 3u);
  EXPECT_EQ(ussd.GetSignature(), USSD_SIGNATURE);
}

TEST(CUSSDStreamTest, RoundTrip) {
  // Flags are not compared, because text of kSuspiciousTextUnits or more decodes in full and is
  // still marked damaged. The last 64-bit sample sets the highest and the lowest bit, so losing
  // either half shows.
  const UssdFields samples[] = {
      {u"", 0, kInit64},
      {u"*#100#", 0xFFFFFFFFu, 0},
      {std::u16string(20000, u'\u0416'), 7, 0x8000000000000001ull},
  };
  for (const UssdFields& sample : samples) {
    CUSSDStream ussd;
    ussd.SetText(sample.text);
    ussd.SetValue32(sample.value32);
    ussd.SetValue64(sample.value64);
    CRecordingOutputStream out;
    ASSERT_EQ(ussd.CreateStream(out), 0u);
    const Decoded d = Decode(out.m_bytes);
    EXPECT_EQ(d.result, 0u);
    EXPECT_EQ(d.fields.text, sample.text);
    EXPECT_EQ(d.fields.value32, sample.value32);
    EXPECT_EQ(d.fields.value64, sample.value64);
  }
}

}  // namespace
