// A contact: the typed entries of one phonebook entry, shared by reference count.
//
// Entries are made either from the groups of the contact's description (cloning the group's
// prototype, counted against the group's limit) or directly by format. A contact may hold any
// number of entries of one type, in the order they were made.
//
// Contacts are created through Create and held by CReferencedObjectPtr; the last release
// deletes the contact. Only the reference count is thread-safe.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/win/WinTypes.h"
#include "src/contacts/CContactDescription.h"
#include "src/contacts/CEntry.h"
#include "src/contacts/CReferencedObject.h"

class CPhonebookItem;

namespace newapi {

class CContact : public CReferencedObject {
public:
  using CEntryList = std::vector<std::unique_ptr<CEntry>>;
  // The entry group of an entry made without a description group.
  static constexpr INT kNoGroup = -1;

  // A new contact on `description` (the default description when null), held by the result.
  static CReferencedObjectPtr<CContact> Create(std::shared_ptr<const CContactDescription> description);

  // Deletes every entry, resets the index and the group counts. The modified and extra flags
  // stay.
  void Clear();
  // A new unmodified entry of that type with a part chosen by the type's format, outside every
  // group. Null (and nothing added) for a format that no part holds.
  CEntry* AddEntry(WORD type);
  // A new unmodified entry cloned from the first description group that has a prototype for
  // the type and room left; null when no group qualifies (callers then use AddEntry).
  CEntry* CreateEntryFromGroup(WORD type);
  // The first entry of exactly that type, or null.
  [[nodiscard]] CEntry* FindEntry(WORD type);
  [[nodiscard]] const CEntry* FindEntry(WORD type) const;

  [[nodiscard]] bool IsModified() const;
  // Clearing clears every entry as well.
  void SetModified(bool modified);
  // True when every entry is empty (and for a contact without entries).
  [[nodiscard]] bool IsEmpty() const;

  // The name to show: the label when set; else first and last name, in the order the user's
  // framework preference gives (the shared phonebook display data); else whichever of the two
  // is set; else the company; else "".
  [[nodiscard]] std::u16string GetDisplayName() const;
  // The same with the name order given.
  [[nodiscard]] std::u16string GetDisplayName(bool firstNameFirst) const;
  // The display name appended to `out`, read from the entries in place: a caller naming many
  // contacts at once (the number resolver) keeps them all in one buffer without a string per
  // contact.
  void AppendDisplayName(std::u16string& out) const;
  void AppendDisplayName(std::u16string& out, bool firstNameFirst) const;

  [[nodiscard]] const CEntryList& GetEntries() const { return m_entries; }
  // Per entry, the index of the description group it counts against, kNoGroup for none.
  [[nodiscard]] const std::vector<INT>& GetEntryGroups() const { return m_entryGroups; }
  // Per description group, the entries made from it.
  [[nodiscard]] const std::vector<DWORD>& GetGroupCounts() const { return m_groupCounts; }
  [[nodiscard]] const std::shared_ptr<const CContactDescription>& GetDescription() const { return m_description; }
  // The classic item's index, -1 when there is none.
  [[nodiscard]] INT GetIndex() const { return m_index; }
  void SetIndex(INT index) { m_index = index; }
  // The classic item's extra flag.
  [[nodiscard]] bool GetExtraFlag() const { return m_extraFlag; }
  void SetExtraFlag(bool extraFlag) { m_extraFlag = extraFlag; }

  // Replaces the content by the classic item's: index, name fields, every part as an entry of
  // its own, the label. keepModified: the contact is modified exactly when the item is;
  // otherwise nothing ends up modified. Returns 0; a part whose value cannot be taken leaves
  // an empty entry and the fill goes on.
  [[nodiscard]] DWORD Fill(const CPhonebookItem& item, bool keepModified);

protected:
  explicit CContact(std::shared_ptr<const CContactDescription> description);
  ~CContact() override;

private:
  CEntry* Append(std::unique_ptr<CEntry> entry, INT group);

  bool m_modified = false;
  bool m_extraFlag = false;
  INT m_index = -1;
  CEntryList m_entries;
  std::vector<INT> m_entryGroups;
  std::shared_ptr<const CContactDescription> m_description;
  std::vector<DWORD> m_groupCounts;
};

}  // namespace newapi
