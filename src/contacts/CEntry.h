// One entry of a contact: a type code and the part that holds the value.
//
// The part's kind matches the type's format. An entry made from a description group keeps
// the group, so it can be re-typed to any other type the group has a prototype for.
#pragma once

#include <memory>
#include <string>

#include "platform/win/WinTypes.h"
#include "src/contacts/CContactDescription.h"
#include "src/contacts/CEntryPart.h"

class CRawItemPart;

namespace newapi {

class CEntry {
public:
  using CGroupPtr = std::shared_ptr<const CContactDescription::CGroup>;

  // Takes the part (which may be null); no group.
  CEntry(WORD type, std::unique_ptr<CEntryPart> part);
  // A clone of the group's prototype for the type; without one the entry has no part and the
  // type PBN_TYPE_EMPTY.
  CEntry(CGroupPtr group, WORD type);
  // As above with the group's prototype for the type already looked up (null for none).
  CEntry(CGroupPtr group, WORD type, const CEntryPart* prototype);
  CEntry(const CEntry&) = delete;
  CEntry& operator=(const CEntry&) = delete;

  [[nodiscard]] WORD GetType() const { return m_type; }
  // Null for an entry without a part.
  [[nodiscard]] CEntryPart* GetPart() { return m_part.get(); }
  [[nodiscard]] const CEntryPart* GetPart() const { return m_part.get(); }
  [[nodiscard]] const CGroupPtr& GetGroup() const { return m_group; }
  // True once the entry was re-typed or filled, or when its part is modified.
  [[nodiscard]] bool IsModified() const;
  // Clearing also clears the part's state; setting marks only the entry.
  void SetModified(bool modified);
  // True for an entry without a part.
  [[nodiscard]] bool IsEmpty() const;
  [[nodiscard]] std::u16string GetText() const;

  // Makes the entry one of type `type`, emptied: to the same type it clears the part; to
  // another type it takes a clone of the group's prototype for it. 0, or
  // kErrorUnsupportedType (and nothing changes) when the entry has no group and the type
  // differs, or its group has no prototype for the type.
  [[nodiscard]] DWORD SetType(WORD type);

  // Takes the value of a classic item part (the conversion of the classic model): re-types the
  // entry to the part's type, copies the value when the part's class fits the entry's part,
  // and takes over the part's modified state. 0, or kErrorUnsupportedType when the entry has
  // no part for the value.
  [[nodiscard]] DWORD Fill(const CRawItemPart& part);

private:
  std::unique_ptr<CEntryPart> m_part;
  WORD m_type;
  bool m_changed = false;
  CGroupPtr m_group;
};

}  // namespace newapi
