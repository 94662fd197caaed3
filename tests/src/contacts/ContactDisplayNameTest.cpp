// The display name in the order the user's framework preference gives, as the shared
// phonebook display data has read it.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstring>

#include "platform/win/WinError.h"
#include "src/contacts/CContact.h"
#include "src/contacts/CTextEntryPart.h"
#include "src/phonebook/CPhonebookVorData.h"
#include "src/phonebook/PhonebookTypes.h"
#include "suite/vormina/VorIds.h"

namespace newapi {
namespace {

DWORD g_firstNameValue = 0;

DWORD NoIcon(DWORD, DWORD, HICON*, DWORD) { return ERROR_NOT_SUPPORTED; }
DWORD FirstNamePreference(DWORD parameter, void* buffer, DWORD size) {
  if (parameter != FP_FIRSTNAME || size != 4) {
    return ERROR_INVALID_PARAMETER;
  }
  std::memcpy(buffer, &g_firstNameValue, 4);
  return 0;
}

TEST(ContactDisplayNameTest, NamesFollowTheUsersPreference) {
  auto contact = CContact::Create(CContactDescription::GetDefault());
  static_cast<CTextEntryPart*>(contact->AddEntry(PBN_TYPE_LAST_NAME)->GetPart())->SetText(u"Lee");
  static_cast<CTextEntryPart*>(contact->AddEntry(PBN_TYPE_FIRST_NAME)->GetPart())->SetText(u"Ann");

  thePhbkData.SetDeviceCalls({&NoIcon, &FirstNamePreference});
  struct Case {
    DWORD preference;
    const char16_t* name;
  };
  for (const Case c : {Case{1, u"Ann Lee"}, Case{0, u"Lee Ann"}}) {
    g_firstNameValue = c.preference;
    EXPECT_EQ(thePhbkData.Read(), 0u);
    EXPECT_EQ(contact->GetDisplayName(), c.name) << c.preference;
    EXPECT_EQ(thePhbkData.Free(), 0u);
  }
}

}  // namespace
}  // namespace newapi

int main(int argc, char** argv) {
  // Listing the tests runs this too, without the test environment: never ask for a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
