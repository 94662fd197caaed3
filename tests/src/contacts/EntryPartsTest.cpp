/*
 * Checks how each kind of entry part holds, clears, copies, compares and shows its value, and when
 * it counts as modified. Small helpers build parts that start unmodified, so a mark seen later
 * comes from the operation under test. Many tables hold functions that build parts instead of the
 * parts themselves, which gives each check fresh objects. Date texts are tested in a fixture that
 * fixes the time zone and the locale and puts both back afterwards. At the end a recording visitor
 * shows which operation Accept reaches for each kind.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/FileTime.h"
#include "src/contacts/CAccountEntryPart.h"
#include "src/contacts/CAddressEntryPart.h"
#include "src/contacts/CAudioEntryPart.h"
#include "src/contacts/CDatetimeEntryPart.h"
#include "src/contacts/CEntryPartVisitor.h"
#include "src/contacts/CExtraEntryPart.h"
#include "src/contacts/CNumberEntryPart.h"
#include "src/contacts/CPictureEntryPart.h"
#include "src/contacts/CTextEntryPart.h"
#include "src/contacts/CUnknownEntryPart.h"
#include "src/phonebook/PhonebookTypes.h"

namespace newapi {
namespace {

// Setting a text marks the part as modified, so the mark is taken off again before the part is
// handed out.
std::unique_ptr<CTextEntryPart> Text(const std::u16string& value) {
  auto part = std::make_unique<CTextEntryPart>();
  part->SetText(value);
  part->SetModified(false);
  return part;
}
std::unique_ptr<CNumberEntryPart> Number(const std::u16string& value) {
  auto part = std::make_unique<CNumberEntryPart>();
  part->SetNumber(value);
  part->SetModified(false);
  return part;
}
// The format is fixed when the part is built; the same value in another format needs another part.
std::unique_ptr<CDatetimeEntryPart> Date(WORD format, ULONGLONG value) {
  auto part = std::make_unique<CDatetimeEntryPart>(format);
  part->SetValue(value);
  part->SetModified(false);
  return part;
}
// Has no SetModified(false), unlike the helpers around it: setting bytes leaves these kinds
// unmodified, and the test of Clear below asserts that before it starts.
template <typename Part>
std::unique_ptr<Part> Blob(std::vector<BYTE> bytes) {
  auto part = std::make_unique<Part>();
  part->SetData(MakeBytes(std::move(bytes)));
  return part;
}
std::unique_ptr<CAccountEntryPart> Account(const CAccount& account) {
  auto part = std::make_unique<CAccountEntryPart>();
  part->SetAccount(account);
  part->SetModified(false);
  return part;
}
// Takes only types that are address fields. GetField returns null for any other type, and the
// result is used here without a check.
std::unique_ptr<CAddressEntryPart> Address(std::initializer_list<std::pair<WORD, std::u16string>> fields) {
  auto part = std::make_unique<CAddressEntryPart>();
  for (const auto& [type, text] : fields) {
    part->GetField(type)->SetText(text);
  }
  part->SetModified(false);
  return part;
}

// Clearing empties every kind, but the mark depends on the kind. Texts, dates, addresses and
// labelled accounts are marked when there was something to lose; numbers and the byte kinds are
// emptied without a mark.
TEST(EntryPartTest, ClearEmptiesEveryKindAndMarksOnlyTheKindsThatTrackIt) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<CEntryPart>()> make;
    bool modifiedAfterClear;
  };
  const Case cases[] = {
      {"text with text", [] { return Text(u"Ann"); }, true},
      {"empty text", [] { return Text(u""); }, false},
      {"number", [] { return Number(u"+420123"); }, false},
      {"date", [] { return Date(PBN_FORMAT_DATETIME, 1234); }, true},
      {"empty date", [] { return Date(PBN_FORMAT_DATETIMEEX, 0); }, false},
      {"address", [] { return Address({{PBN_TYPE_CITY, u"Brno"}}); }, true},
      {"labelled account", [] { return Account({u"n", u"Work", u"t", u"d", u""}); }, true},
      // Every unlabelled account is the phone's own one: clearing it changes no identity.
      {"unlabelled account", [] { return Account({u"n", u"", u"t", u"", u""}); }, false},
      {"picture", [] { return Blob<CPictureEntryPart>({1, 2}); }, false},
      {"audio", [] { return Blob<CAudioEntryPart>({1}); }, false},
      {"extra", [] { return Blob<CExtraEntryPart>({1}); }, false},
      {"unknown", [] { return Blob<CUnknownEntryPart>({1}); }, false},
  };
  for (const Case& c : cases) {
    auto part = c.make();
    // Has to hold before Clear is called, otherwise the mark checked afterwards would prove
    // nothing.
    ASSERT_FALSE(part->IsModified()) << c.name;
    part->Clear();
    EXPECT_TRUE(part->IsEmpty()) << c.name;
    EXPECT_EQ(part->IsModified(), c.modifiedAfterClear) << c.name;
  }
}

// Assigning from another kind is silently ignored: the value stays and no mark is set. The two
// date formats count as different kinds here, although IsEqual compares dates across them.
TEST(EntryPartTest, AssignBetweenDifferentKindsLeavesTheValue) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<CEntryPart>()> target;
    std::function<std::unique_ptr<CEntryPart>()> source;
  };
  const Case cases[] = {
      {"text from number", [] { return Text(u"Ann"); }, [] { return Number(u"123"); }},
      {"number from text", [] { return Number(u"123"); }, [] { return Text(u"Ann"); }},
      {"date from date only", [] { return Date(PBN_FORMAT_DATETIME, 5); }, [] { return Date(PBN_FORMAT_DATETIMEEX, 7); }},
      {"date only from date", [] { return Date(PBN_FORMAT_DATETIMEEX, 5); }, [] { return Date(PBN_FORMAT_DATETIME, 7); }},
      {"account from text", [] { return Account({u"n", u"Work", u"", u"", u""}); }, [] { return Text(u"x"); }},
      {"audio from extra", [] { return Blob<CAudioEntryPart>({1}); }, [] { return Blob<CExtraEntryPart>({2}); }},
      {"extra from unknown", [] { return Blob<CExtraEntryPart>({1}); }, [] { return Blob<CUnknownEntryPart>({2}); }},
      {"unknown from audio", [] { return Blob<CUnknownEntryPart>({1}); }, [] { return Blob<CAudioEntryPart>({2}); }},
      {"picture from audio", [] { return Blob<CPictureEntryPart>({1}); }, [] { return Blob<CAudioEntryPart>({2}); }},
  };
  for (const Case& c : cases) {
    auto target = c.target();
    // The clone keeps the old value to compare with, since the target itself may be changed by
    // Assign.
    const auto before = target->Clone();
    target->Assign(*c.source());
    EXPECT_TRUE(target->IsEqual(*before)) << c.name;
    EXPECT_FALSE(target->IsModified()) << c.name;
  }
}

// Addresses are the exception to the rule above: a source of another kind leaves them empty and
// modified instead of untouched.
TEST(EntryPartTest, AssignToAnAddressClearsItFirst) {
  auto address = Address({{PBN_TYPE_STREET, u"Main 1"}, {PBN_TYPE_CITY, u"Brno"}});
  address->Assign(*Text(u"Main 1, Brno"));
  EXPECT_TRUE(address->IsEmpty());
  EXPECT_TRUE(address->IsModified());

  // From an address with fewer fields: only the fields both have are taken.
  auto full = Address({{PBN_TYPE_STREET, u"Old"}, {PBN_TYPE_ZIP, u"60200"}});
  // Has no zip field. As the target is cleared first, its old "60200" disappears instead of
  // staying beside the new street and city.
  CAddressEntryPart partial({PBN_TYPE_CITY, PBN_TYPE_STREET});
  partial.GetField(PBN_TYPE_CITY)->SetText(u"Praha");
  partial.GetField(PBN_TYPE_STREET)->SetText(u"New");
  full->Assign(partial);
  // The target's own field order applies: street before city, although the source lists the city
  // first.
  EXPECT_EQ(full->GetText(), u"New, Praha");
  EXPECT_TRUE(full->GetField(PBN_TYPE_ZIP)->IsEmpty());
}

// Taking over an equal value is no change and sets no mark; a different value is copied and
// marked.
TEST(EntryPartTest, AssignOfTheSameKindCopiesAndMarksOnlyARealChange) {
  auto text = Text(u"Ann");
  text->Assign(*Text(u"Ann"));
  EXPECT_FALSE(text->IsModified());
  text->Assign(*Text(u"Bob"));
  EXPECT_EQ(text->GetText(), u"Bob");
  EXPECT_TRUE(text->IsModified());

  auto date = Date(PBN_FORMAT_DATETIMEEX, 10);
  date->Assign(*Date(PBN_FORMAT_DATETIMEEX, 10));
  EXPECT_FALSE(date->IsModified());
  date->Assign(*Date(PBN_FORMAT_DATETIMEEX, 11));
  EXPECT_EQ(date->GetValue(), 11u);
  EXPECT_TRUE(date->IsModified());

  // A number takes the digits only; its type and default mark are its own.
  auto number = Number(u"111");
  // Both settings differ from those of the source, so they show whether Assign leaves them alone.
  number->SetNumberType(0x91);
  number->SetDefault(true);
  auto source = Number(u"222");
  source->SetNumberType(0x81);
  number->Assign(*source);
  EXPECT_EQ(number->GetNumber(), u"222");
  EXPECT_EQ(number->GetNumberType(), 0x91);
  EXPECT_TRUE(number->IsDefault());
  EXPECT_TRUE(number->IsModified());
}

// A picture takes the bytes and the MIME type from its source but keeps its own link state and
// file name. None of this marks it as modified, even though the bytes differ.
TEST(EntryPartTest, AssignOfBytesSharesTheStringAndNeverMarksModified) {
  auto picture = Blob<CPictureEntryPart>({9});
  picture->SetLinked(1);
  picture->SetFileName(u"me.jpg");
  auto source = Blob<CPictureEntryPart>({1, 2, 3});
  source->SetMimeType("image/png");
  picture->Assign(*source);
  // Compares what GetData returns, not the bytes behind it, so a copy with equal contents would
  // fail.
  EXPECT_EQ(picture->GetData(), source->GetData()) << "the same string, not a copy";
  EXPECT_EQ(picture->GetMimeType(), "image/png");
  EXPECT_EQ(picture->GetLinked(), 1u);
  EXPECT_EQ(picture->GetFileName(), u"me.jpg");
  EXPECT_FALSE(picture->IsModified());

  auto audio = Blob<CAudioEntryPart>({});
  const auto sound = Blob<CAudioEntryPart>({4, 5});
  audio->Assign(*sound);
  EXPECT_EQ(audio->GetData(), sound->GetData());
  EXPECT_FALSE(audio->IsModified());
}

// Parts of different kinds are unequal even when their texts match, as with the text "1" and the
// number "1", or with an empty address and an empty text. The number type does not count, but the
// MIME type of a picture does.
TEST(EntryPartTest, IsEqualComparesValuesOfTheSameKind) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<CEntryPart>()> left;
    std::function<std::unique_ptr<CEntryPart>()> right;
    bool equal;
  };
  const Case cases[] = {
      {"texts", [] { return Text(u"a"); }, [] { return Text(u"a"); }, true},
      {"texts differ", [] { return Text(u"a"); }, [] { return Text(u"A"); }, false},
      {"text and number", [] { return Text(u"1"); }, [] { return Number(u"1"); }, false},
      {"numbers, other type", [] { auto n = Number(u"1"); n->SetNumberType(0x91); return n; },
       [] { return Number(u"1"); }, true},
      // Dates compare by value even across the two formats.
      {"date and date only", [] { return Date(PBN_FORMAT_DATETIME, 42); }, [] { return Date(PBN_FORMAT_DATETIMEEX, 42); },
       true},
      {"dates differ", [] { return Date(PBN_FORMAT_DATETIME, 42); }, [] { return Date(PBN_FORMAT_DATETIME, 43); }, false},
      {"pictures", [] { return Blob<CPictureEntryPart>({1, 2}); }, [] { return Blob<CPictureEntryPart>({1, 2}); }, true},
      {"pictures, other MIME", [] { auto p = Blob<CPictureEntryPart>({1}); p->SetMimeType("image/gif"); return p; },
       [] { return Blob<CPictureEntryPart>({1}); }, false},
      {"pictures, other size", [] { return Blob<CPictureEntryPart>({1, 2}); }, [] { return Blob<CPictureEntryPart>({1}); },
       false},
      {"audio, same bytes", [] { return Blob<CAudioEntryPart>({7}); }, [] { return Blob<CAudioEntryPart>({7}); }, true},
      {"audio and extra", [] { return Blob<CAudioEntryPart>({7}); }, [] { return Blob<CExtraEntryPart>({7}); }, false},
      {"unknown, other bytes", [] { return Blob<CUnknownEntryPart>({7}); }, [] { return Blob<CUnknownEntryPart>({8}); },
       false},
      {"addresses", [] { return Address({{PBN_TYPE_CITY, u"Brno"}}); }, [] { return Address({{PBN_TYPE_CITY, u"Brno"}}); },
       true},
      {"addresses differ", [] { return Address({{PBN_TYPE_CITY, u"Brno"}}); },
       [] { return Address({{PBN_TYPE_ZIP, u"Brno"}}); }, false},
      {"address and text", [] { return Address({}); }, [] { return Text(u""); }, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.left()->IsEqual(*c.right()), c.equal) << c.name;
    // Each side has its own implementation of the comparison, so the reversed call is needed to
    // show that both agree. The functions are called again and build new parts for it.
    EXPECT_EQ(c.right()->IsEqual(*c.left()), c.equal) << c.name << " (reversed)";
  }
}

// Two addresses may have been built with different sets of fields. They are equal when every field
// has the same text on both sides, with a missing field counting as an empty one.
TEST(EntryPartTest, AddressesWithDifferentFieldsCompareTheirTexts) {
  CAddressEntryPart cityOnly({PBN_TYPE_CITY});
  CAddressEntryPart streetAndCity({PBN_TYPE_STREET, PBN_TYPE_CITY});
  cityOnly.GetField(PBN_TYPE_CITY)->SetText(u"Brno");
  streetAndCity.GetField(PBN_TYPE_CITY)->SetText(u"Brno");
  EXPECT_TRUE(cityOnly.IsEqual(streetAndCity)) << "a field only one side has is empty";
  EXPECT_TRUE(streetAndCity.IsEqual(cityOnly));

  streetAndCity.GetField(PBN_TYPE_STREET)->SetText(u"Main 1");
  // The street is known to one side only, so the call on the address with just a city has to look
  // at the other side's fields as well as its own.
  EXPECT_FALSE(cityOnly.IsEqual(streetAndCity));
  EXPECT_FALSE(streetAndCity.IsEqual(cityOnly));

  // A field past the end of the other side's fields counts as well.
  CAddressEntryPart stateOnly({PBN_TYPE_STATE});
  // The two addresses have one field each and none in common. "CZ" stands against a missing field,
  // so they differ whichever side does the comparing.
  CAddressEntryPart streetOnly({PBN_TYPE_STREET});
  stateOnly.GetField(PBN_TYPE_STATE)->SetText(u"CZ");
  EXPECT_FALSE(streetOnly.IsEqual(stateOnly));
  EXPECT_FALSE(stateOnly.IsEqual(streetOnly));
}

TEST(EntryPartTest, AnAddressShowsItsFieldsInTheirOrderWhateverTheFillOrder) {
  struct Case {
    // Pairs in the order the fields are set, chosen to differ from the order in which they are
    // shown.
    std::vector<std::pair<WORD, std::u16string>> fillOrder;
    std::u16string text;
  };
  const Case cases[] = {
      {{{PBN_TYPE_CITY, u"Brno"}, {PBN_TYPE_STREET, u"Main 1"}}, u"Main 1, Brno"},
      {{{PBN_TYPE_ADDREXT, u"flat 2"}, {PBN_TYPE_STATE, u"JM"}, {PBN_TYPE_COUNTRY, u"CZ"}, {PBN_TYPE_ZIP, u"60200"},
        {PBN_TYPE_CITY, u"Brno"}, {PBN_TYPE_POBOX, u"box 7"}, {PBN_TYPE_STREET, u"Main 1"}},
       u"Main 1, box 7, Brno, 60200, CZ, JM, flat 2"},
      // Empty fields leave no separator behind.
      {{{PBN_TYPE_ZIP, u"60200"}, {PBN_TYPE_STREET, u""}, {PBN_TYPE_STATE, u"JM"}}, u"60200, JM"},
      {{}, u""},
  };
  for (const Case& c : cases) {
    // An address built without a list has all the fields, so GetField finds each type used in the
    // table.
    CAddressEntryPart address;
    for (const auto& [type, text] : c.fillOrder) {
      address.GetField(type)->SetText(text);
    }
    EXPECT_EQ(address.GetText(), c.text);
  }
}

// The default address has its fields in one fixed order, all empty and without a limit; the joined
// text of an address follows that order.
TEST(EntryPartTest, AnAddressHoldsOnlyAddressFields) {
  CAddressEntryPart all;
  ASSERT_EQ(all.GetFields().size(), CAddressEntryPart::kFieldCount);
  std::vector<WORD> order;
  for (const auto& [type, field] : all.GetFields()) {
    order.push_back(type);
    EXPECT_TRUE(field->IsEmpty());
    EXPECT_EQ(field->GetMaxLength(), 0u);
  }
  EXPECT_EQ(order, (std::vector<WORD>{PBN_TYPE_STREET, PBN_TYPE_POBOX, PBN_TYPE_CITY, PBN_TYPE_ZIP, PBN_TYPE_COUNTRY,
                                      PBN_TYPE_STATE, PBN_TYPE_ADDREXT}));

  // Two of these three types are no address fields and are dropped without an error. Only the zip
  // remains, and asking for a dropped type gives null.
  CAddressEntryPart some({PBN_TYPE_POSTAL, PBN_TYPE_ZIP, PBN_TYPE_FIRST_NAME});
  EXPECT_EQ(some.GetFields().size(), 1u);
  EXPECT_EQ(some.GetField(PBN_TYPE_POSTAL), nullptr);
  EXPECT_NE(some.GetField(PBN_TYPE_ZIP), nullptr);
}

// An address reports a change made in any of its fields, and setting its mark passes the same
// state down to every field. A single field can therefore be changed directly without telling the
// address.
TEST(EntryPartTest, AnAddressIsModifiedThroughItsFields) {
  auto address = Address({{PBN_TYPE_CITY, u"Brno"}});
  EXPECT_FALSE(address->IsModified());
  address->GetField(PBN_TYPE_ZIP)->SetText(u"60200");
  EXPECT_TRUE(address->IsModified());
  address->SetModified(false);
  EXPECT_FALSE(address->IsModified());
  EXPECT_FALSE(address->GetField(PBN_TYPE_ZIP)->IsModified());
  address->SetModified(true);
  for (const auto& [type, field] : address->GetFields()) {
    EXPECT_TRUE(field->IsModified()) << type;
  }
}

TEST(EntryPartTest, ClonesKeepTheValueAndTheModifiedState) {
  auto text = Text(u"Ann");
  // Changes the text after the helper has reset the mark, so the clone has a modified state to
  // carry over; the date below covers the unmodified one.
  text->SetText(u"Anna");
  const auto textClone = text->Clone();
  EXPECT_TRUE(textClone->IsEqual(*text));
  EXPECT_TRUE(textClone->IsModified());
  EXPECT_NE(dynamic_cast<CTextEntryPart*>(textClone.get()), nullptr);

  auto date = Date(PBN_FORMAT_DATETIMEEX, 99);
  const auto dateClone = date->Clone();
  // The format has to be copied too, because it decides both how the date is shown and from which
  // dates it can be assigned.
  EXPECT_EQ(dateClone->GetFormat(), PBN_FORMAT_DATETIMEEX);
  EXPECT_FALSE(dateClone->IsModified());

  // An address clone owns its fields: changing it leaves the original alone.
  auto address = Address({{PBN_TYPE_CITY, u"Brno"}});
  auto addressClone = address->Clone();
  // The cast relies on Clone returning a part of the original's own kind.
  static_cast<CAddressEntryPart&>(*addressClone).GetField(PBN_TYPE_CITY)->SetText(u"Praha");
  EXPECT_EQ(address->GetText(), u"Brno");
  EXPECT_FALSE(address->IsModified());
  EXPECT_EQ(addressClone->GetText(), u"Praha");
}

TEST(EntryPartTest, ClearingAClonedPictureLeavesTheOriginalsBytes) {
  auto picture = Blob<CPictureEntryPart>({1, 2, 3});
  picture->SetMimeType("image/jpeg");
  auto clone = picture->Clone();
  auto& clonedPicture = static_cast<CPictureEntryPart&>(*clone);
  EXPECT_EQ(clonedPicture.GetData(), picture->GetData()) << "a clone shares the bytes";

  // Both pictures hold the same byte string at this point. Clearing has to let go of that string
  // and must not empty it, or the original would lose its bytes as well.
  clonedPicture.Clear();
  EXPECT_TRUE(clonedPicture.IsEmpty());
  EXPECT_TRUE(clonedPicture.GetMimeType().empty());
  EXPECT_EQ(picture->GetBytes(), (CByteString{1, 2, 3}));
  EXPECT_EQ(picture->GetMimeType(), "image/jpeg");
}

// The label comes first, with the name in brackets when both are there. With only one of them that
// one is shown, and the type is used when both are missing. A data set or an icon alone gives no
// text.
TEST(EntryPartTest, AccountTextNamesTheAccount) {
  struct Case {
    CAccount account;
    std::u16string text;
  };
  const Case cases[] = {
      {{u"me@example.com", u"Work", u"exchange", u"", u""}, u"Work (me@example.com)"},
      {{u"me@example.com", u"", u"exchange", u"", u""}, u"me@example.com"},
      {{u"", u"Work", u"exchange", u"", u""}, u"Work"},
      {{u"", u"", u"exchange", u"", u""}, u"exchange"},
      {{u"", u"", u"", u"set", u"icon"}, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Account(c.account)->GetText(), c.text);
  }
}

// Two accounts without a label are equal whatever their other fields hold. With a label, the name,
// label, type and data set must all match.
TEST(EntryPartTest, AccountsCompareByIdentity) {
  struct Case {
    CAccount left;
    CAccount right;
    bool equal;
  };
  const Case cases[] = {
      {{u"a", u"", u"t1", u"d1", u""}, {u"b", u"", u"t2", u"d2", u""}, true},  // both unlabelled
      {{u"a", u"L", u"t", u"d", u"i1"}, {u"a", u"L", u"t", u"d", u"i2"}, true},  // icons never count
      {{u"a", u"L", u"t", u"d", u""}, {u"b", u"L", u"t", u"d", u""}, false},
      {{u"a", u"L", u"t", u"d", u""}, {u"a", u"L", u"u", u"d", u""}, false},
      {{u"a", u"L", u"t", u"d", u""}, {u"a", u"L", u"t", u"e", u""}, false},
      {{u"a", u"L", u"t", u"d", u""}, {u"a", u"", u"t", u"d", u""}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.left == c.right, c.equal);
    EXPECT_EQ(Account(c.left)->IsEqual(*Account(c.right)), c.equal);
    auto part = Account(c.left);
    // Copying and marking follow different rules. In the first case the name changes from "a" to
    // "b", but both accounts are unlabelled and so equal, and the part stays unmodified.
    part->Assign(*Account(c.right));
    EXPECT_EQ(part->GetAccount().name, c.right.name) << "the account is taken whatever the identity";
    EXPECT_EQ(part->IsModified(), !c.equal);
  }
  // A data set alone does not make an account, while a type alone does.
  EXPECT_TRUE(Account({u"", u"", u"", u"set", u""})->IsEmpty()) << "name, label and type decide";
  EXPECT_FALSE(Account({u"", u"", u"t", u"", u""})->IsEmpty());
}

// A fixed time zone and the C locale make the date texts the same on every machine.
class DateTextTest : public ::testing::Test {
protected:
  void SetUp() override {
    const char* zone = std::getenv("TZ");
    // Remembers whether the variable existed at all, since an unset TZ and an empty one are
    // different states and TearDown has to restore the right one.
    m_hadZone = zone != nullptr;
    if (m_hadZone) {
      // The value is copied because the pointer from getenv may no longer be valid after setenv
      // changes the variable.
      m_zone = zone;
    }
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the changed variable; setenv alone does not promise that.
    tzset();
    // A null locale only asks for the current name. The returned string may be overwritten by the
    // next setlocale call, so it is copied before the locale is switched.
    const char* locale = std::setlocale(LC_TIME, nullptr);
    m_locale = locale != nullptr ? locale : "C";
    std::setlocale(LC_TIME, "C");
  }
  // Environment and locale belong to the whole process, so without this step the tests that run
  // later would see UTC and the C locale.
  void TearDown() override {
    if (m_hadZone) {
      setenv("TZ", m_zone.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    std::setlocale(LC_TIME, m_locale.c_str());
  }
  // Turns a calendar time into the 64-bit tick count that a date part holds. File times start in
  // 1601, so a date in that year gives a value below kFirstYearEnd.
  static ULONGLONG At(int year, int month, int day, int hour, int minute, int second) {
    SYSTEMTIME time;
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    time.wSecond = static_cast<WORD>(second);
    FILETIME value;
    EXPECT_TRUE(SystemTimeToFileTime(&time, &value));
    return FileTimeToU64(value);
  }

  bool m_hadZone = false;
  std::string m_zone;
  std::string m_locale;
};

// The same value is shown with its time in one format and as a date only in the other, month
// first: 4 March 2021 is "03/04/21". The value 0 is an empty date and has no text.
TEST_F(DateTextTest, DatesShowInTheirFormat) {
  const ULONGLONG value = At(2021, 3, 4, 5, 6, 7);
  EXPECT_EQ(Date(PBN_FORMAT_DATETIME, value)->GetText(), u"03/04/21 05:06:07");
  EXPECT_EQ(Date(PBN_FORMAT_DATETIMEEX, value)->GetText(), u"03/04/21");
  EXPECT_EQ(Date(PBN_FORMAT_DATETIME, 0)->GetText(), u"");
}

TEST_F(DateTextTest, ADateInTheFirstYearShowsTheCurrentYear) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ASSERT_NE(gmtime_r(&now, &utc), nullptr);
  char year[8];
  // tm_year counts from 1900, so the remainder by 100 gives the last two digits of the year: 2025
  // is stored as 125 and printed as "25".
  std::snprintf(year, sizeof year, "%02d", utc.tm_year % 100);
  const std::u16string thisYear(year, year + 2);

  // A birthday stored without a year: day 34 after 1601-01-01.
  EXPECT_EQ(Date(PBN_FORMAT_DATETIMEEX, At(1601, 2, 3, 0, 0, 0))->GetText(), u"02/03/" + thisYear);
  // The last tick of the first 365 days still counts; the next one is a date of its own.
  EXPECT_EQ(Date(PBN_FORMAT_DATETIMEEX, CDatetimeEntryPart::kFirstYearEnd - 1)->GetText(), u"12/31/" + thisYear);
  // The first value past the limit is shown with its own year, where "02" stands for 1602.
  EXPECT_EQ(Date(PBN_FORMAT_DATETIMEEX, CDatetimeEntryPart::kFirstYearEnd)->GetText(), u"01/01/02");
}

// Records which operation a part's Accept reached.
class CRecordingVisitor : public CEntryVisitor, public CEntryPartVisitor {
public:
  // One record for each call, written as kind, slash and type, in the order the calls arrive.
  std::vector<std::string> calls;
  // What every Visit returns; a test changes it to see whether Accept passes the value on.
  DWORD result = 0;

  // All the Visit operations end here, so a record differs only in the kind named by the overload
  // and in the type it was given.
  DWORD Note(const char* kind, WORD type) {
    calls.push_back(std::string(kind) + "/" + std::to_string(type));
    return result;
  }
  DWORD Visit(WORD type, CAccountEntryPart&) override { return Note("account", type); }
  DWORD Visit(WORD type, CExtraEntryPart&) override { return Note("extra", type); }
  DWORD Visit(WORD type, CUnknownEntryPart&) override { return Note("unknown", type); }
  DWORD Visit(WORD type, CAudioEntryPart&) override { return Note("audio", type); }
  DWORD Visit(WORD type, CPictureEntryPart&) override { return Note("picture", type); }
  DWORD Visit(WORD type, CAddressEntryPart&) override { return Note("address", type); }
  DWORD Visit(WORD type, CDatetimeEntryPart&) override { return Note("datetime", type); }
  DWORD Visit(WORD type, CTextEntryPart&) override { return Note("text", type); }
  DWORD Visit(WORD type, CNumberEntryPart&) override { return Note("number", type); }
  // The operations of the second interface get no type and record 0 in its place.
  DWORD Visit(CAccountEntryPart&) override { return Note("account", 0); }
  DWORD Visit(CExtraEntryPart&) override { return Note("extra", 0); }
  DWORD Visit(CUnknownEntryPart&) override { return Note("unknown", 0); }
  DWORD Visit(CAudioEntryPart&) override { return Note("audio", 0); }
  DWORD Visit(CPictureEntryPart&) override { return Note("picture", 0); }
  DWORD Visit(CAddressEntryPart&) override { return Note("address", 0); }
  DWORD Visit(CDatetimeEntryPart&) override { return Note("datetime", 0); }
  DWORD Visit(CTextEntryPart&) override { return Note("text", 0); }
  DWORD Visit(CNumberEntryPart&) override { return Note("number", 0); }
};

TEST(EntryPartTest, AcceptReachesTheOperationOfThePartsKind) {
  struct Case {
    std::unique_ptr<CEntryPart> part;
    const char* kind;
  };
  // Each case owns its part through a unique_ptr and cannot be copied, which is why the loop below
  // takes the cases by reference.
  Case cases[] = {
      {std::make_unique<CAccountEntryPart>(), "account"},    {std::make_unique<CExtraEntryPart>(), "extra"},
      {std::make_unique<CUnknownEntryPart>(), "unknown"},    {std::make_unique<CAudioEntryPart>(), "audio"},
      {std::make_unique<CPictureEntryPart>(), "picture"},    {std::make_unique<CAddressEntryPart>(), "address"},
      {std::make_unique<CDatetimeEntryPart>(PBN_FORMAT_DATETIME), "datetime"},
      {std::make_unique<CTextEntryPart>(), "text"},          {std::make_unique<CNumberEntryPart>(), "number"},
  };
  DWORD result = 100;
  for (Case& c : cases) {
    CRecordingVisitor visitor;
    // Every case gets a different value, from 101 to 109, so a fixed return value or one left from
    // an earlier case would be noticed.
    visitor.result = ++result;
    // The visitor implements both interfaces, and the casts spell out which of them each call goes
    // through.
    EXPECT_EQ(c.part->Accept(0x1234, static_cast<CEntryVisitor&>(visitor)), result);
    EXPECT_EQ(c.part->Accept(static_cast<CEntryPartVisitor&>(visitor)), result);
    // The type 0x1234 is 4660 in decimal, so an account part must leave "account/4660" followed by
    // "account/0". Comparing the whole list also rules out any further call.
    EXPECT_EQ(visitor.calls,
              (std::vector<std::string>{std::string(c.kind) + "/4660", std::string(c.kind) + "/0"}));
  }
}

}  // namespace
}  // namespace newapi
