/*
 * Gathers what the phonebook lists need for drawing and hands it out through getters that also
 * work before anything has been read. Both read entry points go through ReadWithoutIcons; they
 * differ only in whether the type icons are loaded at once or left as bits in m_deferredIcons for
 * GetTypeIcon to work off. FillTypes flattens the static group table into a sorted vector, which
 * GetTypeImage then searches. Free lets go of the handles and the map but keeps the titles and the
 * extra text.
 */
#include "src/phonebook/CPhonebookVorData.h"

#include <algorithm>
#include <new>

#include "platform/win/LastError.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Icons.h"
#include "src/core/Log.h"
#include "src/core/ModuleResources.h"
#include "src/phonebook/PhonebookTypes.h"
#include "suite/resources/Resources.h"
#include "suite/vormina/VorIds.h"
#include "suite/vormina/VorminaApi.h"

// With constinit the build fails if a member ever gains an initialiser that has to run at load
// time.
constinit CPhonebookVorData thePhbkData;

namespace {

// The type whose icon the device library gives for each image index.
constexpr WORD kIconTypes[CPhonebookVorData::kTypeIconCount] = {
    0x0101, 0x0104, 0x0103, 0x0102, 0x0105, 0x020A, 0x0209, 0x0201, 0x0000, 0x0001,
    0xFFFF, 0x0205, 0x0208, 0xFF01, 0x0207, 0x0401, 0x0601,
    // The instant-messaging types, one image each.
    0x0229, 0x022A, 0x022B, 0x022C, 0x022D, 0x022E, 0x022F, 0x0230, 0x0231, 0x0232, 0x0233, 0x0234, 0x0235,
};

// No group names images 8 and 9; GetTypeImage returns 9 itself for PBN_TYPE_EMPTY. A type belongs
// in one group only: if it stood in two, the lower image would win, since the sorted pairs put it
// first.
struct TypeImageGroup {
  BYTE image;
  std::initializer_list<WORD> types;
};

// Every type that has an image, grouped by the image it shows.
constexpr TypeImageGroup kTypeImageGroups[] = {
    {0, {0x0101, 0x0128, 0x013F}},
    {1, {0x0104, 0x0107, 0x0115, 0x0117, 0x011F, 0x0121, 0x012A, 0x0134, 0x013C, 0x013D}},
    {2, {0x0103, 0x0106, 0x0114, 0x0116, 0x011E, 0x0120, 0x0129, 0x0133}},
    {3, {0x0102, 0x020B, 0x020C, 0x020D, 0x020E, 0x020F, 0x0212, 0x0213}},
    {4, {0x0105, 0x0204, 0x0206}},
    {5, {0x020A, 0x0501, 0x0502, 0x0503, 0x0504}},
    {6, {0x0209, 0x0210}},
    {7, {0x0201, 0x0202, 0x0203, 0x0214, 0x0215, 0x0216, 0x0217, 0x0226, 0x0264}},
    {10, {0x0108, 0x0109, 0x0118, 0x0122, 0x0132, 0x013E, 0x0211, 0x021E, 0x021F, 0x0220, 0x0221, 0x0222, 0x0223,
          0x0224, 0x0228, 0x0250, 0x0251, 0x0252, 0x0301, 0x0402, 0x0801, 0xFE06, 0xFF03, 0xFF04, 0xFF05, 0xFFFF}},
    {11, {0x0205}},
    {12, {0x0208, 0x0219, 0x021B}},
    {13, {0x0227, 0xFF01}},
    {14, {0x0207, 0x0218, 0x021A, 0x021C}},
    {15, {0x0401}},
    {16, {0x0601, 0xFF02}},
    {17, {0x0229}}, {18, {0x022A}}, {19, {0x022B}}, {20, {0x022C}}, {21, {0x022D}}, {22, {0x022E}},
    {23, {0x022F}}, {24, {0x0230}}, {25, {0x0231}}, {26, {0x0232}}, {27, {0x0233}}, {28, {0x0234}},
    {29, {0x0235}},
};

// Titles the shared read loads, by title index; title 4 is the module's own.
struct TitleString {
  std::size_t title;
  UINT stringId;
};
// A title index must be below kTitleCount, because SetTitle drops a larger one without a message.
constexpr TitleString kTitleStrings[] = {{0, 10301}, {1, 10300}, {2, 10302}, {3, 10303}, {5, 10305}};

}  // namespace

CPhonebookVorData::DeviceCalls CPhonebookVorData::DefaultDeviceCalls() {
  return DeviceCalls{&vorGetItemIcon, &vorGetFrameworkParam};
}

WORD CPhonebookVorData::GetIconType(std::size_t image) {
  return image < kTypeIconCount ? kIconTypes[image] : PBN_TYPE_UNKNOWN;
}

// The first writer creates the heap part, so this may throw std::bad_alloc. The getters never
// create it and answer with static empty values while it does not exist.
CPhonebookVorData::Texts& CPhonebookVorData::MutableTexts() {
  if (!m_texts) {
    m_texts = std::make_unique<Texts>();
  }
  return *m_texts;
}

// Returns a reference, so the fallback for a bad index or a missing heap part has to be a static
// string that outlives the call.
const std::u16string& CPhonebookVorData::GetTitle(std::size_t index) const {
  static const std::u16string noTitle;
  return m_texts && index < kTitleCount ? m_texts->titles[index] : noTitle;
}

const std::u16string& CPhonebookVorData::GetExtraText() const {
  static const std::u16string noText;
  return m_texts ? m_texts->extraText : noText;
}

const std::vector<std::pair<WORD, BYTE>>& CPhonebookVorData::GetTypeImages() const {
  static const std::vector<std::pair<WORD, BYTE>> noImages;
  return m_texts ? m_texts->typeImages : noImages;
}

void CPhonebookVorData::SetExtraText(std::u16string text) { MutableTexts().extraText = std::move(text); }

void CPhonebookVorData::SetSortIcons(HICON downIcon, HICON upIcon) {
  m_downIcon = downIcon;
  m_upIcon = upIcon;
}

void CPhonebookVorData::SetTitle(std::size_t index, std::u16string title) {
  if (index < kTitleCount) {
    MutableTexts().titles[index] = std::move(title);
  }
}

// Builds the map from the group table. It reports 0 itself; running out of memory leaves it as an
// exception, which ReadWithoutIcons catches.
DWORD CPhonebookVorData::FillTypes() {
  std::vector<std::pair<WORD, BYTE>>& images = MutableTexts().typeImages;
  // Without this a second read would append every pair again.
  images.clear();
  for (const TypeImageGroup& group : kTypeImageGroups) {
    for (WORD type : group.types) {
      images.emplace_back(type, group.image);
    }
  }
  // Pairs compare by type first, which is the order the binary search in GetTypeImage depends on.
  std::sort(images.begin(), images.end());
  return 0;
}

DWORD CPhonebookVorData::Read() {
  const DWORD result = ReadWithoutIcons();
  // Bits left from an earlier deferring read would make GetTypeIcon ask again and overwrite the
  // handles loaded below.
  m_deferredIcons = 0;
  for (std::size_t image = 0; image < kTypeIconCount; ++image) {
    LoadTypeIcon(image);
  }
  return result;
}

DWORD CPhonebookVorData::ReadDeferringIcons() {
  const DWORD result = ReadWithoutIcons();
  // Sets one bit per image: with 30 images this is 0x3FFFFFFF, bits 0 to 29. The count must stay
  // below 32, as shifting a 32-bit value by 32 is undefined.
  m_deferredIcons = (std::uint32_t{1} << kTypeIconCount) - 1;
  return result;
}

HICON CPhonebookVorData::GetTypeIcon(std::size_t image) const {
  if (image >= kTypeIconCount) {
    return 0;
  }
  if ((m_deferredIcons & (std::uint32_t{1} << image)) != 0) {
    // Cleared before the load, so an icon that cannot be had is asked for and logged once; later
    // calls just return 0.
    m_deferredIcons &= ~(std::uint32_t{1} << image);
    LoadTypeIcon(image);
  }
  return m_typeIcons[image];
}

// Does not check the index; both callers pass one below kTypeIconCount.
void CPhonebookVorData::LoadTypeIcon(std::size_t image) const {
  HICON icon = 0;
  if (const DWORD code = GetDeviceCalls().getItemIcon(VOR_ITEM_PART_ICON, kIconTypes[image], &icon, 0); code != 0) {
    WarningLog("*: Unable to obtain icon for 0x%04X phonebook item part, error 0x%08X...\n", kIconTypes[image], code);
    // Whatever a failed call may have put in the handle is discarded, so Free never destroys it.
    icon = 0;
  }
  m_typeIcons[image] = icon;
}

// Each step logs its own failure and a later code replaces an earlier one: if both the font and
// the preference fail, the caller sees the preference's code.
DWORD CPhonebookVorData::ReadWithoutIcons() {
  const DeviceCalls device = GetDeviceCalls();
  DWORD result = 0;

  m_boldFont = CreateBoldFont(GetDefaultGuiFont());
  if (m_boldFont == 0) {
    // Fetched before logging, since another call in between could change the thread's last error.
    result = GetLastError();
    ErrorLog("Unable to create default phone number font, error 0x%08X", result);
  } else {
    // Reached only with a font; without one the map and the titles are not touched. Running out of
    // memory midway keeps the titles already set.
    try {
      if (const DWORD code = FillTypes(); code != 0) {
        ErrorLog("FillTypes() failed with 0x%08X error", code);
        result = code;
      }
      const HINSTANCE resources = GetModuleResourceHandle();
      for (const TitleString& title : kTitleStrings) {
        SetTitle(title.title, vorLoadString(resources, title.stringId));
      }
    } catch (const std::bad_alloc&) {
      ErrorLog("CPhonebookData::Read() ran out of memory");
      result = ERROR_NOT_ENOUGH_MEMORY;
    }
  }

  DWORD firstNameFirst = 0;
  if (const DWORD code = device.getFrameworkParam(FP_FIRSTNAME, &firstNameFirst, sizeof firstNameFirst); code != 0) {
    ErrorLog("*: Unable to obtain FP_FIRSTNAME framework parameter, error 0x%08X...\n", code);
    // When the preference cannot be read, names are shown first name first.
    firstNameFirst = 1;
    result = code;
  }
  if (firstNameFirst != 0) {
    m_flags |= kFlagFirstNameFirst;
  } else {
    m_flags &= ~kFlagFirstNameFirst;
  }

  return result;
}

// Goes on past a failure and zeroes each handle even if its deletion failed, so a second call does
// not destroy the same handle twice.
DWORD CPhonebookVorData::Free() {
  DWORD result = 0;
  // With the bits gone, a later GetTypeIcon returns 0 instead of loading an icon after the
  // release.
  m_deferredIcons = 0;
  if (m_boldFont != 0) {
    if (!DeleteObject(m_boldFont)) {
      result = GetLastError();
      ErrorLog("Default font deletion failed with 0x%08X error", result);
    }
    m_boldFont = 0;
  }
  for (std::size_t image = 0; image < kTypeIconCount; ++image) {
    if (m_typeIcons[image] == 0) {
      continue;
    }
    if (!DestroyIcon(m_typeIcons[image])) {
      result = GetLastError();
      ErrorLog("Unable to destroy %u icon, error 0x%08X", static_cast<unsigned>(image), result);
    }
    m_typeIcons[image] = 0;
  }
  if (m_upIcon != 0) {
    if (!DestroyIcon(m_upIcon)) {
      result = GetLastError();
      ErrorLog("Unable to destroy up icon, error 0x%08X", result);
    }
    m_upIcon = 0;
  }
  if (m_downIcon != 0) {
    if (!DestroyIcon(m_downIcon)) {
      result = GetLastError();
      ErrorLog("Unable to destroy down icon, error 0x%08X", result);
    }
    m_downIcon = 0;
  }
  if (m_texts) {
    // From here on GetTypeImage logs and returns 10 for each type but PBN_TYPE_EMPTY, until the
    // next read fills the map.
    m_texts->typeImages.clear();
  }
  return result;
}

int CPhonebookVorData::GetTypeImage(WORD type) const {
  if (type == PBN_TYPE_EMPTY) {
    return kEmptyTypeImage;
  }
  const std::vector<std::pair<WORD, BYTE>>& images = GetTypeImages();
  // Finds the first entry not below the type, which may be a different one. 0x0106 is found and
  // gives image 2; 0x0110 stops at 0x0114, does not match and falls through to image 10.
  const auto it = std::lower_bound(images.begin(), images.end(), type,
                                   [](const std::pair<WORD, BYTE>& entry, WORD value) { return entry.first < value; });
  if (it != images.end() && it->first == type) {
    return it->second;
  }
  WarningLog("CPhonebookData::GetTypeImage unknown type:0x%x", type);
  return kDefaultTypeImage;
}
