/*
 * Checks the descriptions that tell which entries a contact can hold, which accounts there are and
 * what a phonebook supports. The tests start with the list of known types and go on to the two
 * default groups, which between them hold one empty prototype for each of those types. Account
 * descriptions are found through an ordering that ignores icons and treats unlabelled accounts as
 * one key. A phonebook description brings these together: it refers to the shared default contact
 * description and to accounts that start with a single blank one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "src/contacts/CAccountsDescription.h"
#include "src/contacts/CAddressEntryPart.h"
#include "src/contacts/CNumberEntryPart.h"
#include "src/contacts/CPhonebookDescription.h"
#include "src/contacts/CTextEntryPart.h"
#include "src/contacts/DefaultPrototypes.h"
#include "src/contacts/EntryPartFactory.h"
#include "src/phonebook/PhonebookTypes.h"

namespace newapi {
namespace {

// Pins down the contents and the order of the known types. A new type has to be added to the
// counts here, and a new format to the list of formats.
TEST(DescriptionTest, KnownTypesComeFormatByFormatWithoutTheFieldAndEndTypes) {
  const std::vector<WORD>& types = GetKnownTypes();
  const std::set<WORD> distinct(types.begin(), types.end());
  EXPECT_EQ(distinct.size(), types.size()) << "no type twice";
  // 29 numbers, 48 texts, 3 dates, 4 addresses, picture, 3 audio, account, master id, 6 hints.
  EXPECT_EQ(types.size(), 96u);

  // Collapses neighbouring types of one format into one item. A format that came back later in the
  // list would be pushed a second time, so the comparison also proves that each format forms one
  // unbroken run. The order is not by value: 0x0400 comes before 0x0300.
  std::vector<WORD> formats;
  for (const WORD type : types) {
    if (formats.empty() || formats.back() != PbnFormat(type)) {
      formats.push_back(PbnFormat(type));
    }
  }
  EXPECT_EQ(formats, (std::vector<WORD>{0x0100, 0x0200, 0x0400, 0x0300, 0x0500, 0x0600, 0x0700, 0x0800, 0xFE00,
                                         0xFF00}));
  for (const WORD absent : {PBN_TYPE_DATEEND, PBN_TYPE_DATEENDEX, PBN_TYPE_CITY, PBN_TYPE_STATE, PBN_TYPE_ZIP,
                            PBN_TYPE_COUNTRY, PBN_TYPE_STREET, PBN_TYPE_POBOX, PBN_TYPE_ADDREXT, PBN_TYPE_EXTRA_ACCOUNT,
                            WORD{0x0225}, PBN_TYPE_EMPTY}) {
    EXPECT_EQ(distinct.count(absent), 0u) << absent;
  }
  for (const WORD present : {PBN_TYPE_MOBILE, PBN_TYPE_OUTLOOK_OTHER, PBN_TYPE_LABEL, PBN_TYPE_POSTAL, PBN_TYPE_GG,
                             PBN_TYPE_VOIP_PHONE_WORK, PBN_TYPE_DATE, PBN_TYPE_ANNIVERSARY, PBN_TYPE_PREF_ADDRESS,
                             PBN_TYPE_ACCOUNT, PBN_TYPE_EXTRA_MASTERID, PBN_TYPE_SYNCUNIQUEID, PBN_TYPE_HINT_UNKNOWN}) {
    EXPECT_EQ(distinct.count(present), 1u) << present;
  }
  // Every known type has a name in the vocabulary.
  for (const WORD type : types) {
    EXPECT_TRUE(IsKnownType(type)) << type;
  }
}

TEST(DescriptionTest, TheDefaultGroupsHoldAnEmptyPrototypeForEveryKnownType) {
  const auto& description = CContactDescription::GetDefault();
  ASSERT_EQ(description->GetGroupCount(), 2u);
  // Compares the pointers, so two descriptions with equal contents would fail.
  EXPECT_EQ(description, CContactDescription::GetDefault()) << "built once";
  const auto& general = description->GetGroup(0);
  const auto& addresses = description->GetGroup(1);
  EXPECT_EQ(description->GetGroup(2), nullptr);
  for (const auto& group : {general, addresses}) {
    EXPECT_TRUE(group->IsShared());
    EXPECT_EQ(group->GetCountLimit(), 0x7FFFFFFFu);
  }
  // Compares addresses, not contents: the default groups must refer to the shared prototype maps
  // and not to copies of them.
  EXPECT_EQ(&general->GetPrototypes(), GetDefaultPrototypes().get());
  EXPECT_EQ(&addresses->GetPrototypes(), GetDefaultAddressPrototypes().get());

  for (const WORD type : GetKnownTypes()) {
    // The format alone decides the group: address types belong to the second one, all the others
    // to the first.
    const bool isAddress = PbnFormat(type) == PBN_FORMAT_ADDRESS;
    const auto& holder = isAddress ? addresses : general;
    const auto& other = isAddress ? general : addresses;
    EXPECT_FALSE(other->HasPrototype(type)) << type;
    const CEntryPart* prototype = holder->GetPrototype(type);
    ASSERT_NE(prototype, nullptr) << type;
    EXPECT_EQ(prototype->GetFormat(), PbnFormat(type)) << type;
    EXPECT_TRUE(prototype->IsEmpty()) << type;
    EXPECT_FALSE(prototype->IsModified()) << type;
    if (const auto* text = dynamic_cast<const CTextEntryPart*>(prototype)) {
      // A limit of 0 cuts nothing: the default description lets values of any tested length
      // through whole.
      EXPECT_EQ(text->GetMaxLength(), 0u) << type;
    }
    if (const auto* number = dynamic_cast<const CNumberEntryPart*>(prototype)) {
      EXPECT_EQ(number->GetMaxLength(), 0u) << type;
    }
    if (const auto* address = dynamic_cast<const CAddressEntryPart*>(prototype)) {
      EXPECT_EQ(address->GetFields().size(), CAddressEntryPart::kFieldCount) << type;
    }
  }
  // The loop has found every known type in exactly one group. As no type is listed twice, equal
  // totals mean that the groups hold no prototype beyond the known ones.
  EXPECT_EQ(general->GetPrototypes().size() + addresses->GetPrototypes().size(), GetKnownTypes().size());
}

// A map moved into the group makes it the owner, in contrast to the default groups, which share
// theirs. A type without a prototype is answered with null and is no error.
TEST(DescriptionTest, AGroupMayOwnItsPrototypes) {
  CContactDescription::CPrototypeMap own;
  own.emplace(PBN_TYPE_NOTE, MakeEntryPart(PBN_TYPE_NOTE));
  const CContactDescription::CGroup group(std::move(own), 3, PBN_TYPE_NOTE);
  EXPECT_FALSE(group.IsShared());
  EXPECT_TRUE(group.HasPrototype(PBN_TYPE_NOTE));
  EXPECT_FALSE(group.HasPrototype(PBN_TYPE_MOBILE));
  EXPECT_EQ(group.GetPrototype(PBN_TYPE_MOBILE), nullptr);
  EXPECT_EQ(group.GetCountLimit(), 3u);
  EXPECT_EQ(group.GetDefaultType(), PBN_TYPE_NOTE);
}

TEST(DescriptionTest, AccountsSortUnlabelledFirstThenByLabelNameTypeAndDataSet) {
  // Each row differs from the next in the field that decides, written as name, label, type, data
  // set, icon. The first row has "z" elsewhere and leads only because its label is empty; "b" with
  // label "A" comes before "a" with label "B", since the label outranks the name.
  const std::vector<CAccount> ordered = {
      {u"z", u"", u"z", u"z", u""},
      {u"b", u"A", u"t", u"d", u""},
      {u"a", u"B", u"t", u"d", u""},
      {u"b", u"B", u"t", u"d", u""},
      {u"b", u"B", u"u", u"d", u""},
      {u"b", u"B", u"u", u"e", u""},
  };
  const CAccountLess less;
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    // An account must not come before itself, and each pair is tried both ways; a map keyed by
    // this ordering depends on both.
    EXPECT_FALSE(less(ordered[i], ordered[i])) << i;
    for (std::size_t j = i + 1; j < ordered.size(); ++j) {
      EXPECT_TRUE(less(ordered[i], ordered[j])) << i << " before " << j;
      EXPECT_FALSE(less(ordered[j], ordered[i])) << j << " not before " << i;
    }
  }
  // Icons never count, and unlabelled accounts are one key.
  EXPECT_FALSE(less({u"a", u"L", u"", u"", u"1"}, {u"a", u"L", u"", u"", u"2"}));
  EXPECT_FALSE(less({u"a", u"L", u"", u"", u"2"}, {u"a", u"L", u"", u"", u"1"}));

  CAccountsDescription::CAccountMap accounts;
  accounts.emplace(CAccount{u"phone", u"", u"", u"", u""}, std::make_shared<const CAccountDescription>(u"a", true, true, true, false));
  // Neither account has a label, so this key equals the one already there. The second emplace
  // inserts nothing, which leaves one account with the authority "a".
  accounts.emplace(CAccount{u"sim", u"", u"", u"", u""}, std::make_shared<const CAccountDescription>(u"b", true, true, true, false));
  const CAccountsDescription description(std::move(accounts));
  ASSERT_EQ(description.GetAccounts().size(), 1u);
  // The name plays no part in the search for an unlabelled account, while the same "phone" with
  // the label "Work" is a different key and is not found.
  const auto found = description.Find({u"any other name", u"", u"", u"", u""});
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetAuthority(), u"a");
  EXPECT_EQ(description.Find({u"phone", u"Work", u"", u"", u""}), nullptr);
}

// Editing needs both flags: an account marked editable still reports false when it does not
// support uploading.
TEST(DescriptionTest, AnAccountThatTakesNoUploadsIsNotEditable) {
  struct Case {
    bool uploading;
    bool editable;
    bool result;
  };
  for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}, Case{false, false, false}}) {
    const CAccountDescription account(u"x", c.uploading, false, c.editable, true);
    EXPECT_EQ(account.IsEditable(), c.result) << c.uploading << c.editable;
    EXPECT_EQ(account.SupportsUploading(), c.uploading);
    EXPECT_FALSE(account.IsUserVisible());
    EXPECT_TRUE(account.HasSyncAdapter());
  }
}

// Without a map of its own the description holds one blank account with everything allowed and no
// sync adapter.
TEST(DescriptionTest, TheDefaultAccountsAreThePhonesOwn) {
  const CAccountsDescription accounts;
  ASSERT_EQ(accounts.GetAccounts().size(), 1u);
  const auto& [account, description] = *accounts.GetAccounts().begin();
  EXPECT_TRUE(account.IsBlank());
  EXPECT_EQ(description->GetAuthority(), u"");
  EXPECT_TRUE(description->SupportsUploading());
  EXPECT_TRUE(description->IsUserVisible());
  EXPECT_TRUE(description->IsEditable());
  EXPECT_FALSE(description->HasSyncAdapter());
}

TEST(DescriptionTest, APhonebookDescriptionStartsFromTheDefaults) {
  // A size of 0 makes the phonebook growable, while the fixed size of 300 is also what
  // GetStreamCount returns.
  const CPhonebookDescription unknownSize(0);
  const CPhonebookDescription known(300);
  EXPECT_TRUE(unknownSize.IsGrowable());
  EXPECT_FALSE(known.IsGrowable());
  for (const CPhonebookDescription* d : {&unknownSize, &known}) {
    EXPECT_TRUE(d->HasFakeIndexes());
    EXPECT_FALSE(d->IsReadOnly());
    EXPECT_TRUE(d->HasDefaultNumber());
    EXPECT_FALSE(d->IsNumberList());
    EXPECT_TRUE(d->GetSupportedProtocols().empty());
    // The very same description object is expected, not one that merely looks like it.
    EXPECT_EQ(d->GetContactDescription(), CContactDescription::GetDefault());
    ASSERT_NE(d->GetAccountsDescription(), nullptr);
    EXPECT_EQ(d->GetAccountsDescription()->GetAccounts().size(), 1u);
  }
  EXPECT_EQ(known.GetStreamCount(), 300u);
}

}  // namespace
}  // namespace newapi
