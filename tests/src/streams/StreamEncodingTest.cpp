/*
 * Pins down the byte format and the error behaviour of the DWORD and string helpers. Values are
 * written to a recording output or read from memory and failing sources, and the tests compare
 * bytes, return codes, flags and log text. A string is a 4-byte count of UTF-16 units followed by
 * the units, low byte first. The reading tests hold apart a source that fails, whose error is
 * passed on, and data that is short or oversized, which ReadString reports through a flag while
 * returning 0.
 */
#include "src/streams/StreamEncoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/WinError.h"
#include "src/streams/CInputMemStream.h"
#include "src/streams/StreamFlags.h"
#include "tests/src/streams/support/LogCapture.h"
#include "tests/src/streams/support/TestStreams.h"

namespace {

using streams_test::CFailingInputStream;
using streams_test::CLogCapture;
using streams_test::CRecordingOutputStream;

// The count is passed separately from the units so that a test can make them disagree:
// StringBytes(3, u"ab") announces 6 bytes of text but holds only 4. The bytes are built by
// shifting, which makes them independent of both the host's byte order and the writer under test.
std::vector<BYTE> StringBytes(DWORD count, const std::u16string& units) {
  std::vector<BYTE> bytes = {static_cast<BYTE>(count), static_cast<BYTE>(count >> 8),
                             static_cast<BYTE>(count >> 16), static_cast<BYTE>(count >> 24)};
  for (char16_t unit : units) {
    bytes.push_back(static_cast<BYTE>(unit));
    bytes.push_back(static_cast<BYTE>(unit >> 8));
  }
  return bytes;
}

TEST(StreamEncodingTest, WriteDWORDIsLeastSignificantFirst) {
  CRecordingOutputStream out;
  ASSERT_EQ(WriteDWORD(out, 0x12345678u), 0u);
  EXPECT_EQ(out.m_bytes, (std::vector<BYTE>{0x78, 0x56, 0x34, 0x12}));
}

// The value starts with a filler pattern, which must survive a short read: with 3 of 4 bytes
// present the caller's variable stays untouched instead of being partly overwritten. A fifth byte
// does no harm, as only four are taken.
TEST(StreamEncodingTest, ReadDWORDNeedsAllFourBytes) {
  struct Case {
    std::vector<BYTE> input;
    DWORD result;
    DWORD value;
  };
  const Case cases[] = {
      {{0x78, 0x56, 0x34, 0x12}, 0, 0x12345678u},
      {{0x78, 0x56, 0x34, 0x12, 0x99}, 0, 0x12345678u},
      {{0x78, 0x56, 0x34}, ERROR_VOR_GENERIC, 0xCDCDCDCDu},
      {{}, ERROR_VOR_GENERIC, 0xCDCDCDCDu},
  };
  for (const Case& c : cases) {
    CLogCapture log;
    CInputMemStream in(c.input.data(), static_cast<DWORD>(c.input.size()));
    DWORD value = 0xCDCDCDCDu;
    EXPECT_EQ(ReadDWORD(in, value), c.result) << c.input.size();
    EXPECT_EQ(value, c.value) << c.input.size();
    EXPECT_EQ(log.Contains("Unable to read full length of dword"), c.result != 0);
  }
}

// The source breaks off with an error after two bytes. That must come back as the source's own
// code, not as the ERROR_VOR_GENERIC used for data that simply ends. The log shows the code in
// hex, 0x1E being ERROR_READ_FAULT.
TEST(StreamEncodingTest, ReadDWORDPassesASourceFailureOn) {
  CLogCapture log;
  CFailingInputStream in({1, 2, 3, 4}, 2, ERROR_READ_FAULT);
  DWORD value = 0;
  EXPECT_EQ(ReadDWORD(in, value), ERROR_READ_FAULT);
  EXPECT_TRUE(log.Contains("Cannot read dwrod value, error 0x0000001E")) << log.Dump();
}

// The count is in UTF-16 units, not characters: U+1F600 needs the surrogates D83D and DE00, so
// with the euro sign the count is 3. Empty text is done after a single write, since no units
// follow the count.
TEST(StreamEncodingTest, WriteStringLayouts) {
  struct Case {
    std::u16string text;
    std::vector<BYTE> bytes;
    std::size_t writes;
  };
  const Case cases[] = {
      {u"", {0, 0, 0, 0}, 1},
      {u"AB", {2, 0, 0, 0, 0x41, 0, 0x42, 0}, 2},
      {u"\u20AC\U0001F600", {3, 0, 0, 0, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE}, 2},
  };
  for (const Case& c : cases) {
    CRecordingOutputStream out;
    ASSERT_EQ(WriteString(out, c.text.c_str()), 0u);
    EXPECT_EQ(out.m_bytes, c.bytes);
    EXPECT_EQ(out.m_writeSizes.size(), c.writes);
  }
  CRecordingOutputStream null;
  // A null pointer is written like empty text. The cast gives the null a pointer type, so that the
  // pointer overload is the one called.
  ASSERT_EQ(WriteString(null, static_cast<const WCHAR*>(nullptr)), 0u);
  EXPECT_EQ(null.m_bytes, (std::vector<BYTE>{0, 0, 0, 0}));
}

TEST(StreamEncodingTest, WriteStringReportsWhichPartFailed) {
  struct Case {
    int failWrite;
    const char* message;
  };
  const Case cases[] = {{1, "Unable to store length of string, error 0x0000001D"},
                        {2, "Unable to store string, error 0x0000001D"}};
  for (const Case& c : cases) {
    CLogCapture log;
    CRecordingOutputStream out(c.failWrite, ERROR_WRITE_FAULT);
    EXPECT_EQ(WriteString(out, u"xyz"), ERROR_WRITE_FAULT);
    EXPECT_TRUE(log.Contains(c.message)) << log.Dump();
  }
}

// Damaged input still returns 0; the caller learns of it from STREAM_FLAG_DAMAGED and keeps its
// old text, even when some units had arrived. The expected message fixes kMaxStringUnits at 5120,
// and a string of exactly that length is accepted.
TEST(StreamEncodingTest, ReadStringCases) {
  const std::u16string longest(kMaxStringUnits, u'7');
  struct Case {
    const char* name;
    std::vector<BYTE> input;
    DWORD result;
    std::u16string text;  // expected text; "unchanged" keeps the initial one
    bool damaged;
    const char* message;  // expected log text or nullptr
    DWORD left;           // bytes left unread
  };
  const std::u16string unchanged = u"old";
  // One unit over the limit. The string is turned down on its count alone, so just 4 bytes are
  // consumed and all 10242 bytes of text stay unread. A caller that wants to go on has to skip
  // them itself.
  std::vector<BYTE> tooLong = StringBytes(kMaxStringUnits + 1, std::u16string(kMaxStringUnits + 1, u'x'));
  const std::vector<Case> cases = {
      {"empty", StringBytes(0, u""), 0, u"", false, nullptr, 0},
      {"text", StringBytes(3, u"a\u00E9c"), 0, u"a\u00E9c", false, nullptr, 0},
      {"longest", StringBytes(kMaxStringUnits, longest), 0, longest, false, nullptr, 0},
      {"too long", tooLong, 0, unchanged, true, "String is too long: 5121 WCHARs",
       static_cast<DWORD>(tooLong.size() - 4)},
      {"count cut short", {3, 0}, 0, unchanged, true, "Unable to read full length of string", 0},
      {"no count", {}, 0, unchanged, true, "Unable to read full length of string", 0},
      {"units cut short", StringBytes(3, u"ab"), 0, unchanged, true, "Unable to read full string", 0},
  };
  for (const Case& c : cases) {
    CLogCapture log;
    CInputMemStream in(c.input.data(), static_cast<DWORD>(c.input.size()));
    std::u16string text = unchanged;
    // An unrelated flag is set beforehand to show that ReadString adds its bit to the flags
    // instead of assigning them.
    DWORD flags = STREAM_FLAG_MODIFIED;
    EXPECT_EQ(ReadString(in, text, flags), c.result) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
    EXPECT_EQ((flags & STREAM_FLAG_DAMAGED) != 0, c.damaged) << c.name;
    EXPECT_NE(flags & STREAM_FLAG_MODIFIED, 0u) << c.name << ": other flags must stay";
    EXPECT_EQ(in.GetRemaining(), c.left) << c.name;
    if (c.message != nullptr) {
      EXPECT_TRUE(log.Contains(c.message)) << c.name << "\n" << log.Dump();
    }
  }
}

TEST(StreamEncodingTest, ReadStringPassesSourceFailuresOn) {
  struct Case {
    std::size_t failAt;
    const char* message;
  };
  // Offset 0 fails in the count. Offset 6 lies behind the 4 count bytes and the first unit, so one
  // unit is already available, yet text and flags must both stay as they were: a failing source is
  // not damaged data.
  const Case cases[] = {{0, "Cannot read length of string, error 0x0000001E"},
                        {6, "Cannot read originating phone number, error 0x0000001E"}};
  for (const Case& c : cases) {
    CLogCapture log;
    CFailingInputStream in(StringBytes(2, u"ab"), c.failAt, ERROR_READ_FAULT);
    std::u16string text = u"old";
    DWORD flags = 0;
    EXPECT_EQ(ReadString(in, text, flags), ERROR_READ_FAULT);
    EXPECT_EQ(text, u"old");
    EXPECT_EQ(flags, 0u);
    EXPECT_TRUE(log.Contains(c.message)) << log.Dump();
  }
}

TEST(StreamEncodingTest, StringRoundTrip) {
  // The text with a leading NUL is built from a count because a plain literal would end there. It
  // survives only because the string_view overload carries its own length.
  const std::u16string texts[] = {u"", u"+4912345", std::u16string(1, u'\0') + u"z",
                                  std::u16string(kMaxStringUnits, u'\uFFFF')};
  for (const std::u16string& text : texts) {
    CRecordingOutputStream out;
    ASSERT_EQ(WriteString(out, std::u16string_view(text)), 0u);
    CInputMemStream in(out.m_bytes.data(), static_cast<DWORD>(out.m_bytes.size()));
    // Starts non-empty so that reading back the empty string has to overwrite something.
    std::u16string back = u"x";
    DWORD flags = 0;
    ASSERT_EQ(ReadString(in, back, flags), 0u);
    EXPECT_EQ(back, text);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(in.GetRemaining(), 0u);
  }
}

}  // namespace
