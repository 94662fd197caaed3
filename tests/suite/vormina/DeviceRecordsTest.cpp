// The phone side's call and USSD records, byte for byte.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win/WinError.h"
#include "suite/vormina/DeviceRecords.h"

namespace {

std::vector<BYTE> Hex(const char* text) {
  std::vector<BYTE> bytes;
  for (const char* p = text; p[0] != '\0' && p[1] != '\0'; p += 2) {
    while (*p == ' ') {
      ++p;
    }
    bytes.push_back(static_cast<BYTE>(std::stoi(std::string(p, 2), nullptr, 16)));
  }
  return bytes;
}

TEST(DeviceRecordsTest, CallRecordLayout) {
  SCallRecord call{7, kCallStateActive, 1000, kTimeNotSet, u"123"};
  EXPECT_EQ(EncodeCallRecord(call), Hex("07000000" "03000000" "e8030000" "ffffffff" "03000000" "310032003300"));
  EXPECT_EQ(EncodeCallRecord(SCallRecord{}).size(), 20u);
  SCallRecord decoded;
  ASSERT_EQ(DecodeCallRecord(EncodeCallRecord(call), &decoded), 0u);
  EXPECT_EQ(decoded.session, 7u);
  EXPECT_EQ(decoded.start, 1000u);
  EXPECT_EQ(decoded.number, u"123");
}

TEST(DeviceRecordsTest, CallRecordsShorterThanTheyClaimAreRefused) {
  const std::vector<std::vector<BYTE>> bad{
      {},
      Hex("07000000030000"),
      Hex("07000000" "03000000" "e8030000" "ffffffff" "02000000" "3100"),
      Hex("07000000" "03000000" "e8030000" "ffffffff" "ffffffff"),
  };
  for (const auto& bytes : bad) {
    SCallRecord decoded{99, 99, 99, 99, u"kept"};
    EXPECT_EQ(DecodeCallRecord(bytes, &decoded), ERROR_INVALID_DATA);
    EXPECT_EQ(decoded.number, u"kept") << "a refused record changes nothing";
  }
}

TEST(DeviceRecordsTest, UssdRecordLayoutAndTolerantDecoding) {
  EXPECT_EQ(EncodeUssdRecord(SUssdRecord{}),
            Hex("6b05adde" "03000000" "04000000" "00000000" "02000000" "08000000" "ffffffff" "ffffffff"));
  SUssdRecord request{u"*1#", 5, 9};
  SUssdRecord decoded;
  ASSERT_EQ(DecodeUssdRecord(EncodeUssdRecord(request), &decoded), 0u);
  EXPECT_EQ(decoded.text, u"*1#");
  EXPECT_EQ(decoded.value32, 5u);
  EXPECT_EQ(decoded.value64, 9u);
  // An unknown item (tag 7, 5 bytes) is passed over and the text after it still read.
  ASSERT_EQ(DecodeUssdRecord(Hex("6b05adde" "07000000" "05000000" "0102030405" "01000000" "02000000" "4100"), &decoded),
            0u);
  EXPECT_EQ(decoded.text, u"A");
  EXPECT_EQ(DecodeUssdRecord(Hex("6c05adde"), &decoded), ERROR_INVALID_DATA);
  EXPECT_EQ(DecodeUssdRecord(Hex("6b05adde" "01000000" "10000000" "4100"), &decoded), ERROR_INVALID_DATA);
}

}  // namespace

namespace {

// Outside input of every shape: the decoders either decode or refuse, never read past the
// input (the sanitizer builds check that) and never take more than the input holds.
TEST(DeviceRecordsTest, DecodersSurviveArbitraryBytes) {
  std::uint32_t state = 12345;
  auto next = [&] {
    state = state * 1103515245u + 12345u;
    return static_cast<BYTE>(state >> 16);
  };
  for (int round = 0; round < 20000; ++round) {
    std::vector<BYTE> bytes(next() % 48);
    for (BYTE& b : bytes) {
      b = next();
    }
    if (round % 2 == 0 && bytes.size() >= 4) {
      bytes[0] = 0x6b;  // mostly valid USSD signatures, so the item walk is reached
      bytes[1] = 0x05;
      bytes[2] = 0xad;
      bytes[3] = 0xde;
    }
    SCallRecord call;
    if (DecodeCallRecord(bytes, &call) == 0) {
      ASSERT_LE(20 + 2 * call.number.size(), bytes.size());
    }
    SUssdRecord ussd;
    if (DecodeUssdRecord(bytes, &ussd) == 0) {
      ASSERT_LE(ussd.text.size() * 2, bytes.size());
    }
  }
}

}  // namespace
