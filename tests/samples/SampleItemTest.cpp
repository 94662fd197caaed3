// From a sample entry to an item and its stream: what the item holds, where the default marks
// go, and that the stream decodes back to the same item.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/phonebook/CAddressPart.h"
#include "src/phonebook/CBLOBPart.h"
#include "src/phonebook/CFileTimePart.h"
#include "src/phonebook/CNumberPart.h"
#include "src/phonebook/CPicturePart.h"
#include "src/phonebook/PhonebookTypes.h"
#include "src/phonebook/tools/AvatarPicture.h"
#include "src/phonebook/tools/SampleBook.h"
#include "src/phonebook/tools/SampleItem.h"
#include "src/streams/CInputMemStream.h"
#include "src/streams/COutputGrowableStream.h"
#include "src/streams/StreamFlags.h"

namespace {

// Returns a blank entry when parsing gave none, so the caller never indexes an empty vector. The
// failed expectations are already recorded by then and the test goes on to fail with them in its
// output.
SSampleEntry ParseOne(const std::string& text) {
  std::vector<SSampleEntry> entries;
  std::string error;
  EXPECT_EQ(ParseSampleBook(text, "t", &entries, &error), 0u) << error;
  EXPECT_EQ(entries.size(), 1u);
  return entries.empty() ? SSampleEntry{} : entries[0];
}

// One record as found in the bytes: offset points at its four-byte header, and length counts the
// data after that header.
struct SRecord {
  std::size_t offset;
  WORD type;
  WORD length;
};

// The part records of an item stream, read here from the layout (index, label length, label,
// then type-length-data records), independent of the module's decoder.
std::vector<SRecord> Records(const std::vector<BYTE>& bytes) {
  std::vector<SRecord> records;
  // Index and label length take four bytes each. An empty position is its index alone, so it ends
  // here with no records.
  if (bytes.size() < 8) {
    return records;
  }
  // The bytes are little-endian. The top one is widened before the shift because a byte promotes
  // to int, where a value of 0x80 or more shifted by 24 would reach the sign bit.
  const std::size_t labelUnits = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | static_cast<std::size_t>(bytes[7]) << 24;
  // The label length counts UTF-16 units of two bytes. For "Zoë" that is 3 units, so the first
  // record starts at 8 + 6 = 14.
  std::size_t at = 8 + 2 * labelUnits;
  while (at + 4 <= bytes.size()) {
    const WORD type = static_cast<WORD>(bytes[at] | bytes[at + 1] << 8);
    const WORD length = static_cast<WORD>(bytes[at + 2] | bytes[at + 3] << 8);
    records.push_back({at, type, length});
    // The header is always added, so even a record of length 0 moves the walk forward. A length
    // that runs past the end leaves this position beyond the size, which the check after the loop
    // reports.
    at += 4 + length;
  }
  EXPECT_EQ(at, bytes.size()) << "the records end with the stream";
  return records;
}

// The stream as the encoder alone writes it, without default marks; the mark test uses it as the
// baseline for its comparison.
std::vector<BYTE> PlainStream(const CRawPhonebookItem& item) {
  COutputGrowableStream output;
  EXPECT_EQ(item.CreateStream(output), 0u);
  return std::vector<BYTE>(output.GetData().begin(), output.GetData().end());
}

// Hands the decoder's result back unchecked, so that the calling test can stop on it with ASSERT.
DWORD Decode(const std::vector<BYTE>& bytes, CPhonebookItem& item) {
  CInputMemStream input(bytes.data(), static_cast<DWORD>(bytes.size()));
  return item.ProcessStream(input);
}

TEST(SampleItem, AnEntryBecomesItsLabelNamesAndPartsInOrder) {
  // The last name stands between two numbers on purpose of the check below: names must leave the
  // run of parts without a gap or a shift in order.
  const SSampleEntry entry = ParseOne(
      "contact \"Šárka Bláhová\"\n"
      "  first Šárka\n"
      "  mobile \"+420 603 123 456\"\n"
      "  last Bláhová\n"
      "  home \"(02) 1234-5678\"\n"
      "  email sarka@example.com\n"
      "  address home street \"Údolní 53\" city Brno\n"
      "  birthday --04-12\n"
      "  group Rodina\n");
  CPhonebookItem item;
  ASSERT_EQ(BuildSampleItem(entry, item), 0u);
  EXPECT_EQ(item.GetLabel(), u"Šárka Bláhová");
  EXPECT_EQ(item.GetNameField(PBN_TYPE_FIRST_NAME), u"Šárka");
  EXPECT_EQ(item.GetNameField(PBN_TYPE_LAST_NAME), u"Bláhová");
  ASSERT_EQ(item.GetPartCount(), 6u) << "names are name fields, not parts";

  const WORD types[] = {PBN_TYPE_MOBILE, PBN_TYPE_HOME, PBN_TYPE_EMAIL, PBN_TYPE_HOME_ADDRESS, PBN_TYPE_BIRTHDATE,
                        PBN_TYPE_HINT_GROUP};
  for (std::size_t i = 0; i < item.GetPartCount(); ++i) {
    EXPECT_EQ(item.GetPart(i)->GetType(), types[i]) << i;
  }
  // The phone keeps the characters it dials; a leading + is the international form.
  const auto* mobile = dynamic_cast<const CNumberPart*>(item.GetPart(0));
  // The cast gives null when the part is of another class, and ASSERT ends the test before the
  // pointer is used. The casts below follow the same pattern.
  ASSERT_NE(mobile, nullptr);
  EXPECT_EQ(mobile->GetText(), u"+420603123456");
  EXPECT_EQ(mobile->GetNumberType(), kInternationalNumberType);
  const auto* home = dynamic_cast<const CNumberPart*>(item.GetPart(1));
  ASSERT_NE(home, nullptr);
  // Parentheses, space and hyphen are dropped and the leading zero stays. Without a plus the
  // number keeps the default type.
  EXPECT_EQ(home->GetText(), u"0212345678");
  EXPECT_EQ(home->GetNumberType(), kDefaultNumberType);

  const auto* address = dynamic_cast<const CAddressPart*>(item.GetPart(3));
  ASSERT_NE(address, nullptr);
  ASSERT_NE(address->FindPart(PBN_TYPE_STREET), nullptr);
  EXPECT_EQ(address->FindPart(PBN_TYPE_STREET)->GetText(), u"Údolní 53");
  ASSERT_NE(address->FindPart(PBN_TYPE_CITY), nullptr);
  EXPECT_EQ(address->FindPart(PBN_TYPE_CITY)->GetText(), u"Brno");
  // The address holds just the two pieces the text names; a sub-part made for an unnamed piece
  // would raise this count.
  EXPECT_EQ(address->GetSubParts().size(), 2u);

  const auto* birthday = dynamic_cast<const CFileTimePart*>(item.GetPart(4));
  ASSERT_NE(birthday, nullptr);
  // Field 6 of the entry is part 4 of the item, because the first and last name before it are
  // fields but not parts.
  EXPECT_EQ(birthday->GetFileTime(), entry.fields[6].fileTime);
  const auto* group = dynamic_cast<const CBLOBPart*>(item.GetPart(5));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetValue(), u"Rodina");
  // Six letters at two bytes each give 12; a terminator would make it 14.
  EXPECT_EQ(group->GetSize(), 12u) << "the name in UTF-16LE, no terminator";
}

TEST(SampleItem, APictureCarriesTheDrawnAvatar) {
  const SSampleEntry entry = ParseOne("contact X\npicture zoë.png 32 0x112233 0xAABBCC\n");
  CPhonebookItem item;
  ASSERT_EQ(BuildSampleItem(entry, item), 0u);
  ASSERT_EQ(item.GetPartCount(), 1u);
  const auto* picture = dynamic_cast<const CPicturePart*>(item.GetPart(0));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetMimeType(), kAvatarMimeType);
  EXPECT_EQ(picture->GetFileName(), u"zoë.png");
  EXPECT_FALSE(picture->IsLinked());
  // The expected bytes come from the same drawing function with the size and colours of the text.
  // The test therefore shows that the picture is carried unchanged, not that it is drawn
  // correctly.
  const std::vector<BYTE> expected = MakeAvatarPng(32, 0x112233, 0xAABBCC);
  ASSERT_EQ(picture->GetSize(), expected.size());
  EXPECT_EQ(std::vector<BYTE>(picture->GetData(), picture->GetData() + picture->GetSize()), expected);
}

TEST(SampleItem, TheDefaultMarkStandsRightBeforeItsNumber) {
  struct Case {
    std::string fields;
    WORD marked;  // 0: no number is marked
  };
  // The marked number is tried in the middle, as the first part, and last behind parts that are
  // not numbers. The final case has no mark, and its stream must equal the plain one.
  const Case cases[] = {
      {"home 1\nmobile 2 default\nwork 3\n", PBN_TYPE_MOBILE},
      {"mobile 2 default\nhome 1\n", PBN_TYPE_MOBILE},
      {"note n\nemail e@example.com\nfax 9 default\n", PBN_TYPE_FAX},
      {"home 1\nmobile 2\n", 0},
  };
  for (const Case& c : cases) {
    const SSampleEntry entry = ParseOne("contact \"Zoë\"\nfirst Zoë\n" + c.fields);
    CPhonebookItem item;
    ASSERT_EQ(BuildSampleItem(entry, item), 0u);
    // The index is the first thing in the stream, so it is set before either encoding; both
    // streams then begin with the same bytes.
    item.SetIndex(7);
    std::vector<BYTE> bytes;
    ASSERT_EQ(EncodeWithDefaultMarks(item, bytes), 0u);
    const std::vector<BYTE> plain = PlainStream(item);

    const std::vector<SRecord> records = Records(bytes);
    std::vector<BYTE> withoutMarks = bytes;
    std::size_t marks = 0;
    // Walks from the last record to the first, because erasing bytes shifts what follows them, and
    // the offsets of records still to be visited stay valid. The test before the decrement lets
    // the unsigned counter stop at 0.
    for (std::size_t i = records.size(); i-- > 0;) {
      if (records[i].type != PBN_TYPE_EXTRA_DEFAULTMARK) {
        continue;
      }
      ++marks;
      EXPECT_EQ(records[i].length, 0u) << c.fields;
      // A mark must have a record behind it; the assertion also keeps the next index in range.
      ASSERT_LT(i + 1, records.size()) << c.fields;
      EXPECT_EQ(records[i + 1].type, c.marked) << c.fields;
      // Four bytes are the whole record, since a mark is a header with length 0.
      withoutMarks.erase(withoutMarks.begin() + static_cast<std::ptrdiff_t>(records[i].offset),
                         withoutMarks.begin() + static_cast<std::ptrdiff_t>(records[i].offset + 4));
    }
    EXPECT_EQ(marks, c.marked != 0 ? 1u : 0u) << c.fields;
    EXPECT_EQ(withoutMarks, plain) << "besides the marks, the stream is the encoder's: " << c.fields;

    CPhonebookItem decoded;
    ASSERT_EQ(Decode(bytes, decoded), 0u);
    EXPECT_EQ(decoded.GetFlags() & (STREAM_FLAG_DAMAGED | STREAM_FLAG_UNKNOWN), 0u) << c.fields;
    const CNumberPart* number = decoded.GetDefaultNumber();
    if (c.marked == 0) {
      EXPECT_EQ(number, nullptr) << c.fields;
      continue;
    }
    ASSERT_NE(number, nullptr) << c.fields;
    EXPECT_EQ(number->GetType(), c.marked) << c.fields;
    // Encoding the decoded item must give back the same bytes, mark included, so the decoder has
    // to remember which number was marked and not just skip the record.
    std::vector<BYTE> again;
    ASSERT_EQ(EncodeWithDefaultMarks(decoded, again), 0u);
    EXPECT_EQ(again, bytes) << c.fields;
  }
}

TEST(SampleItem, AnEmptyPositionIsItsIndexAlone) {
  std::vector<SSampleEntry> entries;
  std::string error;
  ASSERT_EQ(ParseSampleBook("empty\n", "t", &entries, &error), 0u);
  CPhonebookItem item;
  ASSERT_EQ(BuildSampleItem(entries[0], item), 0u);
  // Four different bytes make the order visible: the lowest comes first. With no label length
  // after them, the stream is 4 bytes long and not 8.
  item.SetIndex(0x01020304);
  std::vector<BYTE> bytes;
  ASSERT_EQ(EncodeWithDefaultMarks(item, bytes), 0u);
  EXPECT_EQ(bytes, (std::vector<BYTE>{0x04, 0x03, 0x02, 0x01}));
}

// A large picture leaves the single record behind: the stream holds chunk records, and the
// decoder joins them into the same picture.
TEST(SampleItem, ALargePictureTravelsInChunksAndComesBackWhole) {
  const SSampleEntry entry = ParseOne("contact \"Chloé\"\nmobile 1 default\npicture chloe.png 96 0xF5E6C8 0x8E3B46\n");
  CPhonebookItem item;
  ASSERT_EQ(BuildSampleItem(entry, item), 0u);
  std::vector<BYTE> bytes;
  ASSERT_EQ(EncodeWithDefaultMarks(item, bytes), 0u);
  std::size_t chunks = 0;
  bool last = false;
  for (const SRecord& record : Records(bytes)) {
    // The conditional applies to the whole "or", so a record adds at most 1. The closing chunk
    // counts as well, which is why a split picture shows at least two.
    chunks += record.type == PBN_TYPE_EXTRA_CHUNK || record.type == PBN_TYPE_EXTRA_LASTCHUNK ? 1 : 0;
    last = last || record.type == PBN_TYPE_EXTRA_LASTCHUNK;
  }
  EXPECT_GE(chunks, 2u);
  EXPECT_TRUE(last);

  CPhonebookItem decoded;
  ASSERT_EQ(Decode(bytes, decoded), 0u);
  EXPECT_EQ(decoded.GetFlags() & (STREAM_FLAG_DAMAGED | STREAM_FLAG_UNKNOWN), 0u);
  // The number and the picture are the two parts. Neither the chunks nor the default mark may show
  // up as parts of their own.
  ASSERT_EQ(decoded.GetPartCount(), 2u);
  const auto* picture = dynamic_cast<const CPicturePart*>(decoded.GetPart(1));
  ASSERT_NE(picture, nullptr);
  const std::vector<BYTE> png = MakeAvatarPng(96, 0xF5E6C8, 0x8E3B46);
  EXPECT_EQ(std::vector<BYTE>(picture->GetData(), picture->GetData() + picture->GetSize()), png);
  EXPECT_EQ(picture->GetFileName(), u"chloe.png");
  std::vector<BYTE> again;
  ASSERT_EQ(EncodeWithDefaultMarks(decoded, again), 0u);
  // Equal bytes mean that the picture was cut at the same places again and that the mark is back
  // before the number.
  EXPECT_EQ(again, bytes);
}

}  // namespace
