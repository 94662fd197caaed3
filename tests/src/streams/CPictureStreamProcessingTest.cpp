/*
 * Checks how tagged items become the fields of a picture part and back. The MIME type comes from
 * ANSI text, the file name from wide text whose item type also decides the link flag, and the data
 * from a BLOB. Decode runs the walk over a fake part and returns result, flags and part together,
 * so a test can tell what was stored from what was reported. WritePicturePayload supplies the
 * encoding side.
 */
#include "src/streams/CPictureStreamProcessing.h"

#include <gtest/gtest.h>

#include "platform/win/WinError.h"
#include "src/streams/CInputMemStream.h"
#include "tests/src/streams/support/FakeParts.h"
#include "tests/src/streams/support/HexFixture.h"
#include "tests/src/streams/support/ItemBuilder.h"
#include "tests/src/streams/support/TestStreams.h"
#include "tests/src/streams/support/LogCapture.h"

namespace {

using namespace streams_test;

struct Decoded {
  DWORD result = 0;
  DWORD flags = 0;
  CFakePicturePart part;
};

// A failDataWith other than 0 is the error the fake gives back when it is handed the picture data.
Decoded Decode(const Bytes& bytes, DWORD failDataWith = 0) {
  Decoded decoded;
  decoded.part.m_failDataWith = failDataWith;
  CInputMemStream input(bytes.data(), static_cast<DWORD>(bytes.size()));
  CPictureStreamProcessing processing(decoded.part);
  CMemBuffer buffer;
  decoded.result = processing.ProcessSubStream(input, decoded.flags, buffer);
  return decoded;
}

TEST(CPictureStreamProcessingTest, FullPayload) {
  const Decoded d = Decode(LoadHexFixture("picture_payload.hex"));
  EXPECT_EQ(d.result, 0u);
  EXPECT_EQ(d.flags, 0u);
  EXPECT_EQ(d.part.m_mimeType, "image/png");
  EXPECT_EQ(d.part.m_fileName, u"a.png");
  EXPECT_FALSE(d.part.m_linked);
  EXPECT_EQ(d.part.m_data, (Bytes{0x89, 0x50, 0x4E, 0x47}));
}

TEST(CPictureStreamProcessingTest, LinkedFileWithoutData) {
  const Decoded d = Decode(LoadHexFixture("picture_linked.hex"));
  EXPECT_EQ(d.result, 0u);
  EXPECT_EQ(d.flags, 0u);
  EXPECT_EQ(d.part.m_fileName, u"b.jpg");
  EXPECT_TRUE(d.part.m_linked);
  EXPECT_TRUE(d.part.m_data.empty());
  // The data setter must not have been called at all; empty data alone would not show that.
  EXPECT_EQ(d.part.m_dataSets, 0);
}

TEST(CPictureStreamProcessingTest, LaterValuesReplaceEarlierOnes) {
  // Type 37 sets the name and the link flag, type 29 sets the name and clears the flag, so with
  // both present the later one decides.
  const Decoded d = Decode(Concat({Item(ITEM_FORMAT_WTEXT, 37, Utf16(u"link")),
                                   Item(ITEM_FORMAT_WTEXT, 29, Utf16(u"own")),
                                   Item(ITEM_FORMAT_BLOB, 12, {1, 2, 3}),
                                   Item(ITEM_FORMAT_BLOB, 99, {4})}));
  EXPECT_EQ(d.part.m_fileName, u"own");
  EXPECT_FALSE(d.part.m_linked) << "a type-29 name clears the link flag";
  EXPECT_EQ(d.part.m_data, (Bytes{4})) << "any BLOB type is the data";
  EXPECT_EQ(d.flags, 0u);
}

TEST(CPictureStreamProcessingTest, UnhandledValues) {
  struct Case {
    Bytes input;
    DWORD flags;
    const char* message;
  };
  // Unhandled values come in two kinds: a text of another type is logged and leaves the flags at
  // 0, while a number or a time raises the unknown flag. The log prints the type in hex, so 30
  // appears as 0x001E.
  const Case cases[] = {
      {Item(ITEM_FORMAT_WTEXT, 30, Utf16(u"x")), 0, "Unhandled text: 0x001E"},
      {Item(ITEM_FORMAT_ATEXT, 2, Ansi("x")), 0, "Unhandled ANSI text: 0x0002"},
      {Item(ITEM_FORMAT_DWORD, 1, U32(1)), STREAM_FLAG_UNKNOWN, nullptr},
      {Item(ITEM_FORMAT_TIME, 1, U32(1)), STREAM_FLAG_UNKNOWN, nullptr},
  };
  for (const Case& c : cases) {
    CLogCapture log;
    const Decoded d = Decode(c.input);
    EXPECT_EQ(d.result, 0u);
    EXPECT_EQ(d.flags, c.flags);
    EXPECT_TRUE(d.part == CFakePicturePart()) << "nothing may be stored";
    if (c.message != nullptr) {
      EXPECT_TRUE(log.Contains(c.message)) << log.Dump();
    }
  }
}

TEST(CPictureStreamProcessingTest, DataFailureIsTheResult) {
  const Decoded d = Decode(LoadHexFixture("picture_payload.hex"), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(d.result, ERROR_NOT_ENOUGH_MEMORY);
  // An error does not roll the part back: the MIME type stays although the data failed.
  EXPECT_EQ(d.part.m_mimeType, "image/png");
  EXPECT_TRUE(d.part.m_data.empty());
}

TEST(CPictureStreamProcessingTest, PayloadRoundTrip) {
  CFakePicturePart original;
  original.m_mimeType = "image/jpeg";
  original.m_fileName = u"photo.jpg";
  // More than 65535 bytes, so a length squeezed into 16 bits would show.
  original.m_data.assign(70000, 0x5A);
  CRecordingOutputStream out;
  ASSERT_EQ(WritePicturePayload(original, out), 0u);
  // Pins item order and types as well, because a writer and a reader that changed together would
  // still agree with each other.
  EXPECT_EQ(out.m_bytes, Concat({Item(ITEM_FORMAT_ATEXT, 1, Ansi("image/jpeg")),
                                 Item(ITEM_FORMAT_WTEXT, 29, Utf16(u"photo.jpg")),
                                 Item(ITEM_FORMAT_BLOB, 12, original.m_data)}));
  const Decoded d = Decode(out.m_bytes);
  EXPECT_EQ(d.result, 0u);
  EXPECT_EQ(d.flags, 0u);
  EXPECT_TRUE(d.part == original);
}

}  // namespace
