// Every decoder must give the same answer when its source hands out the data in two pieces,
// wherever the seam falls: a short read in the middle is not the end of the data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/streams/CCallStream.h"
#include "src/streams/CInputMemStream.h"
#include "src/streams/CPictureStreamProcessing.h"
#include "src/streams/CUSSDStream.h"
#include "src/streams/StreamEncoding.h"
#include "tests/src/streams/support/FakeParts.h"
#include "tests/src/streams/support/HexFixture.h"
#include "tests/src/streams/support/ItemBuilder.h"
#include "tests/src/streams/support/TestStreams.h"

namespace {

using namespace streams_test;

// Member-wise equality includes code and flags, so a seam that changed nothing but a warning flag
// would still be noticed.
struct CallResult {
  DWORD code, flags, session, state, start, end;
  std::u16string number;
  bool operator==(const CallResult&) const = default;
};

// The getters are read after a failed decode too, so fields stored before the error take part in
// the comparison.
CallResult DecodeCall(CInputStream& input) {
  CCallStream call;
  const DWORD code = call.ProcessStream(input);
  return {code, call.GetFlags(), call.GetSessionId(), call.GetCallState(), call.GetStartTime(),
          call.GetEndTime(), call.GetNumber()};
}

struct UssdResult {
  DWORD code, flags, value32;
  ULONGLONG value64;
  std::u16string text;
  bool operator==(const UssdResult&) const = default;
};

UssdResult DecodeUssd(CInputStream& input) {
  CUSSDStream ussd;
  const DWORD code = ussd.ProcessStream(input);
  return {code, ussd.GetFlags(), ussd.GetValue32(), ussd.GetValue64(), ussd.GetText()};
}

struct PictureResult {
  DWORD code, flags;
  CFakePicturePart part;
  bool operator==(const PictureResult& o) const { return code == o.code && flags == o.flags && part == o.part; }
};

// The decoder fills result.part in place, so the part must outlive processing. The empty braces
// start code and flags at 0; without them a decoder that only adds flag bits would work on an
// undefined value.
PictureResult DecodePicture(CInputStream& input) {
  PictureResult result{};
  CPictureStreamProcessing processing(result.part);
  CMemBuffer buffer;
  result.code = processing.ProcessSubStream(input, result.flags, buffer);
  return result;
}

struct StringResult {
  DWORD code, flags;
  std::u16string text;
  bool operator==(const StringResult&) const = default;
};

// The text starts as "unset" so that a string left alone can be told from one that was decoded as
// empty.
StringResult DecodeString(CInputStream& input) {
  StringResult result{0, 0, u"unset"};
  result.code = ReadString(input, result.text, result.flags);
  return result;
}

// The decode of the undivided bytes serves as the expected result, so this proves agreement
// between the two sources, not that the result is right; the tests of the single decoders do that.
// The loop includes both ends, where one piece is empty: 12 bytes give 13 runs. Each run decodes
// the whole input, so the cost grows with the square of its size and long inputs need a few chosen
// seams instead.
template <typename Decoder>
void ExpectSeamsChangeNothing(const Bytes& bytes, Decoder decode, const std::string& name) {
  CInputMemStream whole(bytes.data(), static_cast<DWORD>(bytes.size()));
  const auto expected = decode(whole);
  for (std::size_t seam = 0; seam <= bytes.size(); ++seam) {
    CSeamInputStream pieces(bytes, seam);
    EXPECT_TRUE(decode(pieces) == expected) << name << ": seam at " << seam;
  }
}

TEST(SeamStreamTest, DecodersReadAcrossASeam) {
  for (const char* fixture : {"call_full.hex", "call_no_number.hex", "call_oversize_number.hex"}) {
    ExpectSeamsChangeNothing(LoadHexFixture(fixture), DecodeCall, fixture);
  }
  for (const char* fixture : {"ussd_full.hex", "ussd_unknown_tag.hex", "ussd_empty_text.hex"}) {
    ExpectSeamsChangeNothing(LoadHexFixture(fixture), DecodeUssd, fixture);
  }
  for (const char* fixture : {"picture_payload.hex", "picture_linked.hex", "tagged_all_formats.hex"}) {
    ExpectSeamsChangeNothing(LoadHexFixture(fixture), DecodePicture, fixture);
  }
  // The record is 4 count bytes and 8 bytes of text. A seam at 2 splits the count, and one at 5
  // splits the first character between its low and high byte.
  ExpectSeamsChangeNothing(Concat({U32(4), Utf16(u"seam")}), DecodeString, "string");
}

TEST(SeamStreamTest, LargeValuesGrowAcrossPieces) {
  // Larger than the first growth step for a source that cannot tell its size.
  CFakePicturePart original;
  // With no MIME type and no file name set, the payload is a single item of 8 header bytes and
  // 200000 data bytes. A seam at 9 leaves one data byte in the first piece; the other two fall
  // well inside the data.
  original.m_data.assign(200000, 0xC3);
  CRecordingOutputStream out;
  ASSERT_EQ(WritePicturePayload(original, out), 0u);
  for (std::size_t seam : {std::size_t{9}, std::size_t{70000}, std::size_t{150000}}) {
    CSeamInputStream pieces(out.m_bytes, seam);
    const PictureResult result = DecodePicture(pieces);
    EXPECT_EQ(result.code, 0u) << seam;
    EXPECT_EQ(result.flags, 0u) << seam;
    EXPECT_TRUE(result.part == original) << seam;
  }
}

}  // namespace
