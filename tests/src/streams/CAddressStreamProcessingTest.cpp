/*
 * Drives CAddressStreamProcessing with tagged items from memory and checks what arrives in a fake
 * part. ProcessSubStream walks the input, hands the recognised texts to the part and reports in
 * two ways: its return value carries errors, the flags tell of content it did not understand.
 * WriteAddressPayload is the opposite direction, and the last test joins the two.
 */
#include "src/streams/CAddressStreamProcessing.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/win/WinError.h"
#include "src/streams/CInputMemStream.h"
#include "tests/src/streams/support/FakeParts.h"
#include "tests/src/streams/support/HexFixture.h"
#include "tests/src/streams/support/ItemBuilder.h"
#include "tests/src/streams/support/TestStreams.h"

namespace {

using namespace streams_test;

TEST(CAddressStreamProcessingTest, EveryAddressFieldReachesThePart) {
  const Bytes bytes = LoadHexFixture("address_payload.hex");
  CInputMemStream input(bytes.data(), static_cast<DWORD>(bytes.size()));
  CFakeAddressPart part;
  CAddressStreamProcessing processing(part);
  CMemBuffer buffer;
  DWORD flags = 0;
  EXPECT_EQ(processing.ProcessSubStream(input, flags, buffer), 0u);
  // The part stores a text under 0x0200 plus the item's type: type 11 is 0x0B and lands under
  // 0x020B, type 19 under 0x0213.
  const std::map<WORD, std::u16string> expected = {
      {0x020B, u"Rome"}, {0x020C, u"L"}, {0x020D, u"01"}, {0x020E, u"IT"},
      {0x020F, u"1 High"}, {0x0212, u"7"}, {0x0213, u"A"}};
  EXPECT_EQ(part.m_texts, expected);
  // Type 16 is no address field: unknown content, not a sub-text.
  EXPECT_EQ(flags, STREAM_FLAG_UNKNOWN);
}

TEST(CAddressStreamProcessingTest, OnlyAddressTextTypesAreAccepted) {
  for (unsigned type = 0; type <= 0xFF; ++type) {
    // 16 and 17 lie between the accepted types and are refused, so a plain range test from 11 to
    // 19 would not do.
    const bool expected = type == 11 || type == 12 || type == 13 || type == 14 || type == 15 ||
                          type == 18 || type == 19;
    EXPECT_EQ(CAddressStreamProcessing::IsAddressTextType(static_cast<WORD>(type)), expected) << type;
  }
}

TEST(CAddressStreamProcessingTest, PartFailureIsTheWalksResult) {
  const Bytes bytes = Concat({Item(ITEM_FORMAT_WTEXT, 11, Utf16(u"a")), Item(ITEM_FORMAT_WTEXT, 12, Utf16(u"b"))});
  CInputMemStream input(bytes.data(), static_cast<DWORD>(bytes.size()));
  CFakeAddressPart part;
  // The error has to survive the rest of the walk, since the second item is still offered to the
  // part before the result is returned.
  part.m_failWith = ERROR_NOT_ENOUGH_MEMORY;
  CAddressStreamProcessing processing(part);
  CMemBuffer buffer;
  DWORD flags = 0;
  EXPECT_EQ(processing.ProcessSubStream(input, flags, buffer), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(part.m_calls, 2) << "a failing item must not stop the walk";
}

TEST(CAddressStreamProcessingTest, PayloadRoundTrip) {
  CFakeAddressPart original;
  original.m_texts = {{0x020B, u"City"}, {0x020F, u"Street 5"}, {0x0213, u"\u00C4rger"}};
  CRecordingOutputStream out;
  ASSERT_EQ(WriteAddressPayload(original, out), 0u);
  CInputMemStream input(out.m_bytes.data(), static_cast<DWORD>(out.m_bytes.size()));
  CFakeAddressPart back;
  CAddressStreamProcessing processing(back);
  CMemBuffer buffer;
  DWORD flags = 0;
  ASSERT_EQ(processing.ProcessSubStream(input, flags, buffer), 0u);
  EXPECT_EQ(flags, 0u);
  // Comparing the whole maps also shows that fields left out of the original do not come back as
  // extra entries.
  EXPECT_EQ(back.m_texts, original.m_texts);
}

}  // namespace
