/*
 * Runs the phonebook's display data against a fake device library. SetUp points g_device at the
 * test's own device and hands two free functions to the display data; these record the icon types
 * asked for and return the errors or values the test has chosen. A test then calls Read or
 * ReadDeferringIcons and checks icons, titles, images, the first-name flag and the log. The number
 * of live icons is noted before each test, so that Free can be shown to release them all.
 */
#include "src/phonebook/CPhonebookVorData.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QPixmap>

#include <set>
#include <vector>

#include "platform/ui/Fonts.h"
#include "platform/ui/Icons.h"
#include "platform/win/WinError.h"
#include "src/core/ModuleResources.h"
#include "src/phonebook/PhonebookTypes.h"
#include "suite/resources/Resources.h"
#include "suite/vormina/VorIds.h"
#include "tests/src/core/LogCapture.h"
#include "tests/src/core/PrivateFolders.h"

namespace {

// The device library as the display data's read sees it; each test sets what fails.
struct FakeDevice {
  // Types in the order they were asked for, with repeats and failed requests included.
  std::vector<DWORD> requestedIcons;
  WORD failingIconType = 0xFFFE;  // a type the read never asks for
  DWORD iconError = 0x1234;
  DWORD firstNameError = 0;
  DWORD firstNameValue = 0;
};
// The device calls are plain functions without a context argument, so they reach the running
// test's device through this pointer. It is null outside a test, so no device call may come then.
FakeDevice* g_device = nullptr;

DWORD FakeGetItemIcon(DWORD kind, DWORD type, HICON* icon, DWORD) {
  if (kind != VOR_ITEM_PART_ICON) {
    return ERROR_INVALID_PARAMETER;
  }
  // Recorded before the failure is decided, so a refused icon still counts as asked for.
  g_device->requestedIcons.push_back(type);
  if (type == g_device->failingIconType) {
    return g_device->iconError;
  }
  // Each successful call makes a new icon, which the display data must release; the live icon
  // count relies on this.
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::blue);
  *icon = vorCreateIcon(QIcon(pixmap));
  return 0;
}

DWORD FakeGetFrameworkParam(DWORD parameter, void* buffer, DWORD size) {
  if (parameter != FP_FIRSTNAME || size != 4) {
    return ERROR_INVALID_PARAMETER;
  }
  // On failure the buffer stays unwritten, so the reader cannot take a value from it.
  if (g_device->firstNameError != 0) {
    return g_device->firstNameError;
  }
  std::memcpy(buffer, &g_device->firstNameValue, 4);
  return 0;
}

class CPhonebookVorDataTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_device = &m_device;
    m_data.SetDeviceCalls({&FakeGetItemIcon, &FakeGetFrameworkParam});
    m_iconsBefore = vorLiveIconCount();
  }
  void TearDown() override {
    (void)m_data.Free();
    // Cleared only after Free, so the device is still there while the data is released.
    g_device = nullptr;
  }

  FakeDevice m_device;
  CPhonebookVorData m_data;
  std::size_t m_iconsBefore = 0;
};

TEST_F(CPhonebookVorDataTest, AnIconTheDeviceCannotGiveLeavesItsImageEmptyAndTheReadSucceeds) {
  m_device.failingIconType = 0x0229;
  CLogCapture log;
  ASSERT_EQ(m_data.Read(), 0u);

  // The failing type is counted too: one refusal does not end the loop over the icons.
  EXPECT_EQ(m_device.requestedIcons.size(), CPhonebookVorData::kTypeIconCount);
  const std::set<DWORD> distinct(m_device.requestedIcons.begin(), m_device.requestedIcons.end());
  EXPECT_EQ(distinct.size(), CPhonebookVorData::kTypeIconCount) << "each type is asked for once";
  EXPECT_EQ(m_data.GetTypeIcon(17), 0u) << "the instant-messaging type 0x0229 is image 17";
  for (std::size_t image = 0; image < CPhonebookVorData::kTypeIconCount; ++image) {
    if (image != 17) {
      EXPECT_NE(m_data.GetTypeIcon(image), 0u) << image;
    }
  }
  // The error is printed with eight hex digits, so 0x1234 appears as 0x00001234.
  EXPECT_TRUE(log.Has(3, "*: Unable to obtain icon for 0x0229 phonebook item part, error 0x00001234..."));
  EXPECT_NE(m_data.GetBoldFont(), 0u);
}

TEST_F(CPhonebookVorDataTest, IconImagesHoldTheirTypes) {
  struct Case {
    std::size_t image;
    WORD type;
  };
  const Case cases[] = {{0, 0x0101}, {1, 0x0104}, {2, 0x0103}, {3, 0x0102}, {8, 0x0000}, {9, 0x0001},
                        {10, 0xFFFF}, {13, 0xFF01}, {16, 0x0601}, {17, 0x0229}, {29, 0x0235}};
  // The images do not follow the numbers of the types: image 1 is 0x0104, while 0x0103 is image 2
  // and 0x0102 image 3.
  for (const Case& c : cases) {
    EXPECT_EQ(CPhonebookVorData::GetIconType(c.image), c.type) << c.image;
  }
}

TEST_F(CPhonebookVorDataTest, TheFirstNamePreferenceSetsTheFlag) {
  struct Case {
    DWORD error;
    DWORD value;
    bool flag;
  };
  // A failed request counts as "first names first" and is the read's result.
  const Case cases[] = {{0, 0, false}, {0, 1, true}, {0, 0x100, true}, {1608, 0, true}, {0x80004005, 0, true}};
  // The value 0x100 shows that the whole DWORD counts, since its low byte is zero. In the two
  // failing cases the device's value is 0, which alone would give false, so the true comes from
  // the failure.
  for (const Case& c : cases) {
    CLogCapture log;
    m_device.firstNameError = c.error;
    m_device.firstNameValue = c.value;
    EXPECT_EQ(m_data.Read(), c.error) << c.error << "/" << c.value;
    EXPECT_EQ(m_data.IsFirstNameFirst(), c.flag) << c.error << "/" << c.value;
    EXPECT_EQ(log.Contains("*: Unable to obtain FP_FIRSTNAME framework parameter"), c.error != 0);
    // Released in each round, so the next Read starts from nothing.
    EXPECT_EQ(m_data.Free(), 0u);
  }
}

TEST_F(CPhonebookVorDataTest, TypeImagesFollowTheTable) {
  ASSERT_EQ(m_data.Read(), 0u);
  struct Case {
    WORD type;
    int image;
    bool logged;
  };
  const Case cases[] = {
      {0x0001, 9, false},  {0x0101, 0, false},  {0x013F, 0, false},  {0x0134, 1, false},  {0x0133, 2, false},
      {0x0213, 3, false},  {0x0206, 4, false},  {0x0504, 5, false},  {0x0210, 6, false},  {0x0264, 7, false},
      {0xFFFF, 10, false}, {0x0801, 10, false}, {0x0205, 11, false}, {0x021B, 12, false}, {0xFF01, 13, false},
      {0x021C, 14, false}, {0x0401, 15, false}, {0xFF02, 16, false}, {0x0229, 17, false}, {0x0235, 29, false},
      // Types without an image of their own.
      {0x0702, 10, true},  {0x0000, 10, true},  {0x0225, 10, true},  {0xFE05, 10, true},
  };
  // Image 10 is the proper image of 0xFFFF and 0x0801 and also the fallback for unknown types;
  // only the log line tells the two apart.
  for (const Case& c : cases) {
    CLogCapture log;
    EXPECT_EQ(m_data.GetTypeImage(c.type), c.image) << std::hex << c.type;
    char line[64];
    // The type is printed without leading zeros, so 0x0702 is logged as 0x702 and 0x0000 as 0x0.
    std::snprintf(line, sizeof line, "CPhonebookData::GetTypeImage unknown type:0x%x", c.type);
    EXPECT_EQ(log.Has(3, line), c.logged) << std::hex << c.type;
  }
}

TEST_F(CPhonebookVorDataTest, TheMapHoldsOneImagePerNamedType) {
  ASSERT_EQ(m_data.Read(), 0u);
  const auto& images = m_data.GetTypeImages();
  EXPECT_EQ(images.size(), 100u);
  std::set<WORD> types;
  for (const auto& [type, image] : images) {
    types.insert(type);
    EXPECT_NE(GetTypeName(type), nullptr) << "only vocabulary types have images: " << std::hex << type;
    EXPECT_LT(image, CPhonebookVorData::kTypeIconCount);
    EXPECT_NE(image, 8) << "image 8 is the icon of the unknown type, reached by no mapping";
    EXPECT_NE(image, 9) << "image 9 is reached without the map";
  }
  // The set drops repeats, so equal sizes mean that each type has exactly one image.
  EXPECT_EQ(types.size(), images.size()) << "no type twice";
}

TEST_F(CPhonebookVorDataTest, TitlesComeFromTheResourceModule) {
  ASSERT_EQ(m_data.Read(), 0u);
  const HINSTANCE resources = GetModuleResourceHandle();
  struct Case {
    std::size_t title;
    UINT id;
  };
  // The first two are crossed: title 0 is string 10301 and title 1 is 10300. The others listed are
  // 10300 plus the title number.
  const Case cases[] = {{0, 10301}, {1, 10300}, {2, 10302}, {3, 10303}, {5, 10305}};
  for (const Case& c : cases) {
    const std::u16string expected = vorLoadString(resources, c.id);
    // Without this check, two strings that both failed to load would compare as equal.
    EXPECT_FALSE(expected.empty()) << c.id;
    EXPECT_EQ(m_data.GetTitle(c.title), expected) << c.title;
  }
  EXPECT_TRUE(m_data.GetTitle(4).empty()) << "title 4 is the module's own";
  EXPECT_TRUE(m_data.GetTitle(6).empty());
}

TEST_F(CPhonebookVorDataTest, FreeReleasesEveryIconTheFontAndTheMap) {
  ASSERT_EQ(m_data.Read(), 0u);
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::red);
  m_data.SetSortIcons(vorCreateIcon(QIcon(pixmap)), vorCreateIcon(QIcon(pixmap)));
  // Kept aside because GetBoldFont gives 0 after Free, and the old handle is needed to show that
  // the font is gone.
  const HFONT font = m_data.GetBoldFont();
  // Makes sure there is something to release, or the equal counts after Free would prove nothing.
  EXPECT_GT(vorLiveIconCount(), m_iconsBefore);

  EXPECT_EQ(m_data.Free(), 0u);
  EXPECT_EQ(vorLiveIconCount(), m_iconsBefore);
  EXPECT_EQ(m_data.GetBoldFont(), 0u);
  EXPECT_FALSE(DeleteObject(font)) << "the font was already deleted";
  EXPECT_EQ(m_data.GetUpIcon(), 0u);
  EXPECT_EQ(m_data.GetDownIcon(), 0u);
  EXPECT_TRUE(m_data.GetTypeImages().empty());
  EXPECT_EQ(m_data.Free(), 0u) << "a second Free finds nothing to release";
}

TEST_F(CPhonebookVorDataTest, DeferredIconsAreAskedForOnceWhenFirstWanted) {
  m_device.failingIconType = 0x0229;
  CLogCapture log;
  ASSERT_EQ(m_data.ReadDeferringIcons(), 0u);
  EXPECT_TRUE(m_device.requestedIcons.empty()) << "the read draws no type icon";
  EXPECT_NE(m_data.GetBoldFont(), 0u);

  // This is the first request to the device: image 2 is type 0x0103.
  const HICON mobile = m_data.GetTypeIcon(2);
  EXPECT_NE(mobile, 0u);
  EXPECT_EQ(m_data.GetTypeIcon(2), mobile) << "the same icon from then on";
  EXPECT_EQ(m_data.GetTypeIcon(17), 0u);
  // A failure is remembered as well, so the second call does not ask the device again.
  EXPECT_EQ(m_data.GetTypeIcon(17), 0u);
  // One past the last image gives 0 and reaches no device call.
  EXPECT_EQ(m_data.GetTypeIcon(CPhonebookVorData::kTypeIconCount), 0u);
  EXPECT_EQ(m_device.requestedIcons, (std::vector<DWORD>{0x0103, 0x0229})) << "each asked for once";
  EXPECT_TRUE(log.Has(3, "*: Unable to obtain icon for 0x0229 phonebook item part, error 0x00001234..."));

  EXPECT_EQ(m_data.Free(), 0u);
  EXPECT_EQ(vorLiveIconCount(), m_iconsBefore) << "the icons loaded on the way are released";
  // Image 5 was never loaded, so only a new request could supply it; the unchanged count of two
  // below shows that none is made.
  EXPECT_EQ(m_data.GetTypeIcon(5), 0u) << "after Free nothing is loaded any more";
  EXPECT_EQ(m_device.requestedIcons.size(), 2u);
}

TEST_F(CPhonebookVorDataTest, SortIconsAreAddedDownFirst) {
  // AddSortIcons works with any list that has such an Add, so a local type can record the calls.
  // Like a real image list, Add returns the position of the new image.
  struct ImageList {
    std::vector<HICON> added;
    int Add(HICON icon) {
      added.push_back(icon);
      return static_cast<int>(added.size()) - 1;
    }
  } list;
  m_data.SetSortIcons(11, 22);
  EXPECT_TRUE(m_data.AddSortIcons(list));
  // The icons are added in the order in which SetSortIcons was given them.
  EXPECT_EQ(list.added, (std::vector<HICON>{11, 22}));
  m_data.SetSortIcons(0, 0);  // not real icons: nothing for Free to destroy
}

}  // namespace

int main(int argc, char** argv) {
  UsePrivateFolders();
  // Pixmaps and fonts need a living application object, so it is built before the tests run and
  // outlasts them.
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
