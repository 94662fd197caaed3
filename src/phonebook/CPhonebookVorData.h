// The display data that every phonebook list shares: column titles, the bold font of the
// default number, the icon of every part type and the two sort icons.
//
// One instance, thePhbkData, lives for the whole module: the module's start-up reads it and
// its tear-down frees it; in between it is only read, from the GUI thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/WinTypes.h"

class CPhonebookVorData {
public:
  static constexpr std::size_t kTypeIconCount = 30;
  static constexpr std::size_t kTitleCount = 6;
  // The image of a type that has no image of its own.
  static constexpr int kDefaultTypeImage = 10;
  static constexpr int kEmptyTypeImage = 9;
  static constexpr DWORD kFlagFirstNameFirst = 0x1;

  // Where Read gets the type icons and the name-order preference; the device library unless a
  // test says otherwise.
  struct DeviceCalls {
    DWORD (*getItemIcon)(DWORD kind, DWORD identifier, HICON* icon, DWORD reserved);
    DWORD (*getFrameworkParam)(DWORD parameter, void* buffer, DWORD size);
  };
  static DeviceCalls DefaultDeviceCalls();

  constexpr CPhonebookVorData() = default;
  CPhonebookVorData(const CPhonebookVorData&) = delete;
  CPhonebookVorData& operator=(const CPhonebookVorData&) = delete;

  void SetDeviceCalls(const DeviceCalls& calls) { m_device = calls; m_hasDevice = true; }

  // Creates the bold font, builds the type-image map, loads titles 0, 1, 2, 3 and 5 from the
  // module's resources, reads FP_FIRSTNAME and asks for the 30 type icons. Goes on past a
  // failure; returns 0 or the code of the font, the map or the preference step (a missing icon
  // is logged and leaves that icon empty).
  [[nodiscard]] DWORD Read();
  // Read without the type icons: each is asked for when GetTypeIcon first wants it (drawing
  // thirty icons is most of what a read costs, and a module start needs none of them).
  [[nodiscard]] DWORD ReadDeferringIcons();
  // Releases the font and every icon and empties the map; 0 or the last failure.
  DWORD Free();

  // The image index of a part type: 9 for PBN_TYPE_EMPTY, the map's index, or 10 (logged).
  int GetTypeImage(WORD type) const;
  // The types of the map with their image indexes, ascending by type.
  const std::vector<std::pair<WORD, BYTE>>& GetTypeImages() const;

  // Adds the down icon and then the up icon, so the down icon is image 0 and the up icon 1.
  template <typename ImageList>
  bool AddSortIcons(ImageList& imageList) const {
    imageList.Add(m_downIcon);
    imageList.Add(m_upIcon);
    return true;
  }

  DWORD GetFlags() const { return m_flags; }
  bool IsFirstNameFirst() const { return (m_flags & kFlagFirstNameFirst) != 0; }
  HFONT GetBoldFont() const { return m_boldFont; }
  // 0 for an image whose icon the device library could not give. After ReadDeferringIcons the
  // first call for an image asks the device library for it (on the GUI thread, like every
  // use of the display data).
  HICON GetTypeIcon(std::size_t image) const;
  static WORD GetIconType(std::size_t image);
  HICON GetUpIcon() const { return m_upIcon; }
  HICON GetDownIcon() const { return m_downIcon; }
  const std::u16string& GetTitle(std::size_t index) const;
  // The text the module loads beside its title (string 819).
  const std::u16string& GetExtraText() const;

  // The module's own part of the read: the sort icons (owned from now on) and its texts.
  void SetSortIcons(HICON downIcon, HICON upIcon);
  void SetTitle(std::size_t index, std::u16string title);
  void SetExtraText(std::u16string text);

private:
  // The parts that live on the heap, so the object itself is constant-initialised (no work
  // runs when the module is loaded).
  struct Texts {
    std::array<std::u16string, kTitleCount> titles;
    std::u16string extraText;
    std::vector<std::pair<WORD, BYTE>> typeImages;
  };
  Texts& MutableTexts();
  [[nodiscard]] DWORD FillTypes();
  // Everything of Read but the type icons.
  [[nodiscard]] DWORD ReadWithoutIcons();
  [[nodiscard]] DeviceCalls GetDeviceCalls() const { return m_hasDevice ? m_device : DefaultDeviceCalls(); }
  // Asks the device library for the icon of one image ("*: Unable to obtain icon ..." when
  // it gives none).
  void LoadTypeIcon(std::size_t image) const;

  DWORD m_flags = 0;
  HFONT m_boldFont = 0;
  // Mutable: a deferred icon is loaded by the getter that first wants it.
  mutable std::array<HICON, kTypeIconCount> m_typeIcons{};
  // Bit n set: image n is still to be asked for.
  mutable std::uint32_t m_deferredIcons = 0;
  HICON m_upIcon = 0;
  HICON m_downIcon = 0;
  std::unique_ptr<Texts> m_texts;
  DeviceCalls m_device{};
  bool m_hasDevice = false;
};

// The module's one instance.
extern constinit CPhonebookVorData thePhbkData;
