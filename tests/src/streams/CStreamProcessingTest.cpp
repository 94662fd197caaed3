/*
 * Checks the walk over tagged items on which the part decoders build. An item is an 8-byte header
 * with format, type and length, followed by its data; ProcessSubStream picks the handler by
 * format, skips unknown formats and descends into nested runs with the same handlers. A recording
 * subclass turns handler calls into text lines, and RunWalk returns them with result and flags.
 * Damaged content goes to the flags and the walk continues where it can, whereas a failing source
 * ends it with the error code.
 */
#include "src/streams/CStreamProcessing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win/WinError.h"
#include "src/streams/CInputMemStream.h"
#include "tests/src/streams/support/HexFixture.h"
#include "tests/src/streams/support/ItemBuilder.h"
#include "tests/src/streams/support/LogCapture.h"
#include "tests/src/streams/support/TestStreams.h"

namespace {

using namespace streams_test;

std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t unit : text) {
    out += unit < 0x80 ? static_cast<char>(unit) : '?';
  }
  return out;
}

// Records every handler call as one readable line.
class CRecordingProcessing : public CStreamProcessing {
public:
  DWORD OnText(WORD type, const WCHAR* text, DWORD& flags) override {
    // No length is passed, so the handler relies on a terminating zero and sees the text up to the
    // first zero unit.
    const std::u16string value(text);
    // Longer texts are recorded by their size, which keeps the expected lines of the bound cases
    // short.
    Record("text " + std::to_string(type) + " " +
           (value.size() > 16 ? std::to_string(value.size()) + " units" : Narrow(value)));
    return m_textResult;
  }
  DWORD OnAnsiText(WORD type, const char* text, DWORD& flags) override {
    const std::string value(text);
    Record("ansi " + std::to_string(type) + " " +
           (value.size() > 16 ? std::to_string(value.size()) + " bytes" : value));
    return 0;
  }
  DWORD OnDWORD(WORD type, DWORD value, DWORD& flags) override {
    Record("dword " + std::to_string(type) + " " + std::to_string(value));
    return 0;
  }
  DWORD OnTime(WORD type, DWORD time, DWORD& flags) override {
    Record("time " + std::to_string(type) + " " + std::to_string(time));
    return 0;
  }
  DWORD OnBLOB(WORD type, const BYTE* data, DWORD size, DWORD& flags) override {
    // A BLOB may contain zeros, so its size bounds the loop. Bytes 1, 2, 3 give 010203, and an
    // empty BLOB leaves nothing after the type.
    std::string hex;
    for (DWORD i = 0; i < size; ++i) {
      char two[3];
      std::snprintf(two, sizeof(two), "%02X", data[i]);
      hex += two;
    }
    Record("blob " + std::to_string(type) + " " + hex);
    return 0;
  }

  void Record(std::string call) { m_calls.push_back(std::move(call)); }

  std::vector<std::string> m_calls;
  DWORD m_textResult = 0;
};

struct Walk {
  DWORD result = 0;
  // Starts with a value the tests do not expect, so a walk that failed to reset the flags would be
  // noticed.
  DWORD flags = 0xDEAD;
  std::vector<std::string> calls;
};

// A caller can pass its own scratch buffer to look at the capacity afterwards. The calls are
// copied out because the recording object ends with this function.
Walk RunWalk(CInputStream& input, CMemBuffer* scratch = nullptr) {
  CRecordingProcessing processing;
  CMemBuffer own;
  Walk walk;
  walk.result = processing.ProcessSubStream(input, walk.flags, scratch ? *scratch : own);
  walk.calls = processing.m_calls;
  return walk;
}

Walk RunWalk(const Bytes& bytes) {
  CInputMemStream input(bytes.data(), static_cast<DWORD>(bytes.size()));
  return RunWalk(input);
}

using Calls = std::vector<std::string>;

TEST(CStreamProcessingTest, EveryFormatReachesItsHandler) {
  const Walk walk = RunWalk(LoadHexFixture("tagged_all_formats.hex"));
  EXPECT_EQ(walk.result, 0u);
  // The nested DWORD is cut short (0x1) and format 5 is unknown (0x2).
  EXPECT_EQ(walk.flags, STREAM_FLAG_DAMAGED | STREAM_FLAG_UNKNOWN);
  // Values are recorded in decimal, so 305419896 is 0x12345678. The nested DWORD that is cut short
  // has no line, as its handler is not called.
  EXPECT_EQ(walk.calls, (Calls{"text 15 MS", "dword 3 305419896", "time 4 100000000",
                               "blob 12 010203", "ansi 1 image/png", "text 11 B", "dword 6 1"}));
}

TEST(CStreamProcessingTest, DefaultHandlersMarkEverythingUnknown) {
  const Bytes singles[] = {Item(ITEM_FORMAT_WTEXT, 1, Utf16(u"a")), Item(ITEM_FORMAT_DWORD, 1, U32(1)),
                           Item(ITEM_FORMAT_TIME, 1, U32(1)), Item(ITEM_FORMAT_BLOB, 1, {1}),
                           Item(ITEM_FORMAT_ATEXT, 1, Ansi("a"))};
  for (const Bytes& single : singles) {
    CStreamProcessing plain;
    CMemBuffer buffer;
    CInputMemStream input(single.data(), static_cast<DWORD>(single.size()));
    DWORD flags = 0;
    EXPECT_EQ(plain.ProcessSubStream(input, flags, buffer), 0u);
    EXPECT_EQ(flags, STREAM_FLAG_UNKNOWN) << "format " << int(single[0]);
  }
}

// Fixes what the walk forgives. A text cut short is still handed on, while an incomplete DWORD,
// time or BLOB is dropped; both raise the damage flag with result 0. A text above its bound is
// treated the other way round: an error result, no flag, and the item is skipped as a whole.
TEST(CStreamProcessingTest, ToleranceCases) {
  const Bytes kB = Utf16(u"B");
  struct Case {
    const char* name;
    Bytes input;
    DWORD result;
    DWORD flags;
    Calls calls;
  };
  // The lengths keep the walk in step. A DWORD item of 8 bytes yields its first four and skips the
  // rest, so the next header is found. The nested run ending in 0xAA 0xBB has two bytes where a
  // header needs eight; it is marked damaged, and the outer walk resumes at DWORD 2. The bound
  // rows fill wide texts with 0x41, so that no zero unit ends them early.
  const std::vector<Case> cases = {
      {"empty input", {}, 0, 0, {}},
      {"odd text length keeps whole units", Item(ITEM_FORMAT_WTEXT, 1, {0x41, 0, 0x42}), 0, 0, {"text 1 A"}},
      {"text past the end is handed on cut short", ItemWithLength(ITEM_FORMAT_WTEXT, 2, 6, {0x41, 0}),
       0, STREAM_FLAG_DAMAGED, {"text 2 A"}},
      {"ANSI text past the end", ItemWithLength(ITEM_FORMAT_ATEXT, 2, 6, Ansi("ab")), 0,
       STREAM_FLAG_DAMAGED, {"ansi 2 ab"}},
      {"DWORD past the end", ItemWithLength(ITEM_FORMAT_DWORD, 1, 4, {1, 2}), 0, STREAM_FLAG_DAMAGED, {}},
      {"time past the end", ItemWithLength(ITEM_FORMAT_TIME, 1, 4, {1, 2, 3}), 0, STREAM_FLAG_DAMAGED, {}},
      {"BLOB past the end", ItemWithLength(ITEM_FORMAT_BLOB, 1, 5, {1, 2, 3}), 0, STREAM_FLAG_DAMAGED, {}},
      {"DWORD of length 8 skips its tail",
       Concat({Item(ITEM_FORMAT_DWORD, 7, Concat({U32(5), U32(6)})), Item(ITEM_FORMAT_DWORD, 8, U32(9))}), 0,
       0, {"dword 7 5", "dword 8 9"}},
      {"DWORD shorter than 4 is cut short", Item(ITEM_FORMAT_DWORD, 7, {1, 2}), 0, STREAM_FLAG_DAMAGED, {}},
      {"unknown format is skipped",
       Concat({Item(5, 1, {1, 2, 3}), Item(0, 1, {}), Item(0xFFFF, 1, {9}), Item(ITEM_FORMAT_WTEXT, 3, kB)}),
       0, STREAM_FLAG_UNKNOWN, {"text 3 B"}},
      {"empty BLOB is a value", Item(ITEM_FORMAT_BLOB, 4, {}), 0, 0, {"blob 4 "}},
      {"empty text is a value", Item(ITEM_FORMAT_WTEXT, 4, {}), 0, 0, {"text 4 "}},
      {"flags before a nested run survive it",
       Concat({Item(5, 1, {}), Item(ITEM_FORMAT_NESTED, 0, Item(ITEM_FORMAT_WTEXT, 9, kB))}), 0,
       STREAM_FLAG_UNKNOWN, {"text 9 B"}},
      {"flags of a nested run reach the caller",
       Concat({Item(ITEM_FORMAT_NESTED, 0, Item(5, 1, {})), Item(ITEM_FORMAT_WTEXT, 9, kB)}), 0,
       STREAM_FLAG_UNKNOWN, {"text 9 B"}},
      {"nested run ends at its length",
       Concat({Item(ITEM_FORMAT_NESTED, 0, Concat({Item(ITEM_FORMAT_DWORD, 1, U32(1)), Bytes{0xAA, 0xBB}})),
               Item(ITEM_FORMAT_DWORD, 2, U32(2))}),
       0, STREAM_FLAG_DAMAGED, {"dword 1 1", "dword 2 2"}},
      {"wide text at its bound", Item(ITEM_FORMAT_WTEXT, 1, Bytes(CStreamProcessing::kMaxWideTextBytes, 0x41)),
       0, 0, {"text 1 102400 units"}},
      {"wide text above its bound is rejected whole",
       Concat({Item(ITEM_FORMAT_WTEXT, 1, Bytes(CStreamProcessing::kMaxWideTextBytes + 2, 0x41)),
               Item(ITEM_FORMAT_WTEXT, 2, kB)}),
       ERROR_VOR_GENERIC, 0, {"text 2 B"}},
      {"ANSI text at its bound", Item(ITEM_FORMAT_ATEXT, 1, Bytes(CStreamProcessing::kMaxAnsiTextBytes, 'a')),
       0, 0, {"ansi 1 102400 bytes"}},
      {"ANSI text above its bound is rejected whole",
       Concat({Item(ITEM_FORMAT_ATEXT, 1, Bytes(CStreamProcessing::kMaxAnsiTextBytes + 1, 'a')),
               Item(ITEM_FORMAT_ATEXT, 2, Ansi("z"))}),
       ERROR_VOR_GENERIC, 0, {"ansi 2 z"}},
  };
  for (const Case& c : cases) {
    const Walk walk = RunWalk(c.input);
    EXPECT_EQ(walk.result, c.result) << c.name;
    EXPECT_EQ(walk.flags, c.flags) << c.name;
    EXPECT_EQ(walk.calls, c.calls) << c.name;
  }
}

TEST(CStreamProcessingTest, CutShortHeaderIsDamageWithoutAHandler) {
  const Bytes item = Item(ITEM_FORMAT_DWORD, 1, U32(1));
  // Starts at 1 because an empty input is a regular end, and stops at 7, one byte short of a whole
  // header.
  for (std::size_t length = 1; length < kItemHeaderSize; ++length) {
    CLogCapture log;
    const Walk walk = RunWalk(Bytes(item.begin(), item.begin() + static_cast<long>(length)));
    EXPECT_EQ(walk.result, 0u) << length;
    EXPECT_EQ(walk.flags, STREAM_FLAG_DAMAGED) << length;
    EXPECT_TRUE(walk.calls.empty()) << length;
    EXPECT_TRUE(log.Contains("Part of item header has been read")) << log.Dump();
  }
}

TEST(CStreamProcessingTest, WalkLogsWhatItMeets) {
  struct Case {
    Bytes input;
    const char* message;
  };
  // DWORD and time items share one message, so the log alone does not tell them apart.
  const Case cases[] = {
      {Item(5, 1, {}), "Unhandled format found: 0x0005"},
      {Item(ITEM_FORMAT_WTEXT, 1, Bytes(CStreamProcessing::kMaxWideTextBytes + 2, 0)), "Strange looking text size"},
      {ItemWithLength(ITEM_FORMAT_WTEXT, 1, 4, {}), "Not whole text has been read"},
      {ItemWithLength(ITEM_FORMAT_DWORD, 1, 4, {}), "Not whole DWORD read"},
      {ItemWithLength(ITEM_FORMAT_TIME, 1, 4, {}), "Not whole DWORD read"},
      {ItemWithLength(ITEM_FORMAT_BLOB, 1, 4, {}), "Not whole BLOB read"},
  };
  for (const Case& c : cases) {
    CLogCapture log;
    (void)RunWalk(c.input);
    EXPECT_TRUE(log.Contains(c.message)) << c.message << "\n" << log.Dump();
  }
}

TEST(CStreamProcessingTest, HandlerErrorIsReturnedAndTheWalkGoesOn) {
  CLogCapture log;
  const Bytes bytes = Concat({Item(ITEM_FORMAT_WTEXT, 1, Utf16(u"x")), Item(ITEM_FORMAT_DWORD, 2, U32(3))});
  CInputMemStream input(bytes.data(), static_cast<DWORD>(bytes.size()));
  CRecordingProcessing processing;
  // The text handler fails while the DWORD behind it succeeds, so the later 0 must not overwrite
  // the error.
  processing.m_textResult = ERROR_NOT_ENOUGH_MEMORY;
  CMemBuffer buffer;
  DWORD flags = 0;
  EXPECT_EQ(processing.ProcessSubStream(input, flags, buffer), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(processing.m_calls, (Calls{"text 1 x", "dword 2 3"}));
  EXPECT_TRUE(log.Contains("ProcessSubStream() failed with 0x00000008 error")) << log.Dump();
}

// `levels` nested-run headers around `inner`, built outside in.
Bytes Nested(int levels, const Bytes& inner) {
  Bytes bytes;
  // Working from the outside appends once per level; wrapping from the inside would copy the
  // growing run again at each of up to 100000 levels.
  bytes.reserve(static_cast<std::size_t>(levels) * kItemHeaderSize + inner.size());
  for (int i = 0; i < levels; ++i) {
    // A header's length covers the headers still to come plus the inner bytes. With two levels
    // around 16 bytes, the outer one says 8 + 16 = 24 and the inner one 16.
    const auto length = static_cast<DWORD>((levels - 1 - i) * kItemHeaderSize + inner.size());
    const Bytes header = ItemWithLength(ITEM_FORMAT_NESTED, 0, length, {});
    bytes.insert(bytes.end(), header.begin(), header.end());
  }
  bytes.insert(bytes.end(), inner.begin(), inner.end());
  return bytes;
}

TEST(CStreamProcessingTest, NestingIsBoundedInsteadOfExhaustingTheStack) {
  const Bytes text = Item(ITEM_FORMAT_WTEXT, 1, Utf16(u"deep"));
  const int limit = static_cast<int>(CStreamProcessing::kMaxNestingDepth);

  // The second text lies behind the nested run and shows that the walk returns to the outer level
  // and reads on.
  const Walk atLimit = RunWalk(Concat({Nested(limit, text), text}));
  EXPECT_EQ(atLimit.flags, 0u);
  EXPECT_EQ(atLimit.calls, (Calls{"text 1 deep", "text 1 deep"}));

  // Past the limit the innermost run is skipped as damaged; what follows is still read.
  const Walk pastLimit = RunWalk(Concat({Nested(limit + 1, text), text}));
  EXPECT_EQ(pastLimit.flags, STREAM_FLAG_DAMAGED);
  EXPECT_EQ(pastLimit.calls, (Calls{"text 1 deep"}));

  // A payload that is nothing but nested headers.
  const Walk hostile = RunWalk(Nested(100000, {}));
  EXPECT_EQ(hostile.result, 0u);
  EXPECT_EQ(hostile.flags, STREAM_FLAG_DAMAGED);
}

TEST(CStreamProcessingTest, CorruptLengthDoesNotDriveTheAllocation) {
  // Claims almost 4 GiB with four bytes behind it. The handler stays silent for an incomplete
  // BLOB, so the buffer's capacity is what tells how much was reserved.
  const Bytes bytes = ItemWithLength(ITEM_FORMAT_BLOB, 1, 0xFFFFFFF0u, {1, 2, 3, 4});
  {
    // A memory stream tells how much it holds: the buffer fits what is there.
    CInputMemStream input(bytes.data(), static_cast<DWORD>(bytes.size()));
    CMemBuffer buffer;
    const Walk walk = RunWalk(input, &buffer);
    EXPECT_EQ(walk.flags, STREAM_FLAG_DAMAGED);
    EXPECT_TRUE(walk.calls.empty());
    EXPECT_LE(buffer.GetCapacity(), CMemBuffer::kStep);
  }
  {
    // A source that cannot tell costs at most one growth step.
    CCountingInputStream input(bytes);
    CMemBuffer buffer;
    const Walk walk = RunWalk(input, &buffer);
    EXPECT_EQ(walk.flags, STREAM_FLAG_DAMAGED);
    EXPECT_TRUE(walk.calls.empty());
    EXPECT_LE(buffer.GetCapacity(), 64u * 1024u + CMemBuffer::kStep);
  }
}

TEST(CStreamProcessingTest, SourceFailuresEndTheWalkWithTheirCode) {
  // The items occupy bytes 0 to 11, 12 to 27 and 28 to 37. That places the offsets below: 10 lies
  // in the first DWORD, 12 starts the second header, 14 is inside it, 24 is in the text and 37 in
  // the BLOB.
  const Bytes bytes = Concat({Item(ITEM_FORMAT_DWORD, 1, U32(7)), Item(ITEM_FORMAT_WTEXT, 2, Utf16(u"abcd")),
                              Item(ITEM_FORMAT_BLOB, 3, {1, 2})});
  struct Case {
    std::size_t failAt;
    Calls calls;
    const char* message;
  };
  // A text interrupted by a source error is not handed on, unlike one cut short by the end of the
  // input. At 14 two header bytes had arrived, hence a different message with the same error code.
  const Case cases[] = {
      {12, {"dword 1 7"}, "Unable to read stream item header, error 0x0000001E"},
      {14, {"dword 1 7"}, "Part of item header has been read"},
      {24, {"dword 1 7"}, "Unable to read text from the stream, error 0x0000001E"},
      {10, {}, "Unable to read DWORD value, error 0x0000001E"},
      {37, {"dword 1 7", "text 2 abcd"}, "Unable to read BLOB from the stream, error 0x0000001E"},
  };
  for (const Case& c : cases) {
    CLogCapture log;
    CFailingInputStream input(bytes, c.failAt, ERROR_READ_FAULT);
    const Walk walk = RunWalk(input);
    EXPECT_EQ(walk.result, ERROR_READ_FAULT) << c.failAt;
    EXPECT_EQ(walk.calls, c.calls) << c.failAt;
    EXPECT_TRUE(log.Contains(c.message)) << c.failAt << "\n" << log.Dump();
  }
}

}  // namespace
