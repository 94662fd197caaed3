// What the contacts of a phonebook may hold: groups of entry prototypes.
//
// A contact creates an entry of a type by cloning the prototype of the first group that has
// one for the type and still has room (CContact::CreateEntryFromGroup); each group limits how
// many entries one contact may make from it. Descriptions and their groups are immutable once
// built and are shared through pointers to const, so any thread may read them.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

#include "platform/win/WinTypes.h"
#include "src/contacts/CEntryPart.h"

namespace newapi {

class CContactDescription {
public:
  // Type -> the prototype part that entries of the type are cloned from.
  using CPrototypeMap = std::map<WORD, std::unique_ptr<CEntryPart>>;

  class CGroup {
  public:
    // On a map shared with other groups (the default prototypes); the group keeps the map
    // alive, so a contact that outlives every description still finds its prototypes.
    CGroup(std::shared_ptr<const CPrototypeMap> sharedPrototypes, DWORD countLimit, WORD defaultType = 0);
    // On a map of its own, destroyed with the group.
    CGroup(CPrototypeMap ownPrototypes, DWORD countLimit, WORD defaultType = 0);
    CGroup(const CGroup&) = delete;
    CGroup& operator=(const CGroup&) = delete;

    [[nodiscard]] bool HasPrototype(WORD type) const;
    // Null when the group has no prototype for the type.
    [[nodiscard]] const CEntryPart* GetPrototype(WORD type) const;
    [[nodiscard]] const CPrototypeMap& GetPrototypes() const { return *m_prototypes; }
    // How many entries one contact may make from this group.
    [[nodiscard]] DWORD GetCountLimit() const { return m_countLimit; }
    // Carried for the groups' users; no operation of the model reads it.
    [[nodiscard]] WORD GetDefaultType() const { return m_defaultType; }
    // True when the prototypes are a shared map rather than the group's own.
    [[nodiscard]] bool IsShared() const { return m_shared; }

  private:
    std::shared_ptr<const CPrototypeMap> m_prototypes;
    WORD m_defaultType = 0;
    DWORD m_countLimit = 0;
    bool m_shared = false;
  };

  // Large enough never to be reached by a contact: the default groups do not limit.
  static constexpr DWORD kUnlimited = 0x7FFFFFFF;

  explicit CContactDescription(std::vector<std::shared_ptr<const CGroup>> groups);

  [[nodiscard]] std::size_t GetGroupCount() const { return m_groups.size(); }
  // Null for an index past the end.
  [[nodiscard]] const std::shared_ptr<const CGroup>& GetGroup(std::size_t index) const;

  // The default description: group 0 with a prototype for every known type outside the address
  // format, group 1 with the address types, both unlimited. Built once, on first use, by
  // whichever thread gets there first; shared by every contact phonebook.
  static const std::shared_ptr<const CContactDescription>& GetDefault();

private:
  std::vector<std::shared_ptr<const CGroup>> m_groups;
};

}  // namespace newapi
