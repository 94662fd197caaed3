/*
 * Holds the prototype groups that contacts clone their entries from, and builds the default
 * description. Both group constructors end up with a shared pointer to a constant map, so lookups
 * work the same whoever owns the prototypes.
 */
#include "src/contacts/CContactDescription.h"

#include <utility>

#include "src/contacts/DefaultPrototypes.h"

namespace newapi {

// A null map is replaced by an empty one, so m_prototypes is never null and the lookups need no
// check.
CContactDescription::CGroup::CGroup(std::shared_ptr<const CPrototypeMap> sharedPrototypes, DWORD countLimit,
                                    WORD defaultType)
    : m_prototypes(sharedPrototypes ? std::move(sharedPrototypes) : std::make_shared<const CPrototypeMap>()),
      m_defaultType(defaultType),
      m_countLimit(countLimit),
      m_shared(true) {}

CContactDescription::CGroup::CGroup(CPrototypeMap ownPrototypes, DWORD countLimit, WORD defaultType)
    : m_prototypes(std::make_shared<const CPrototypeMap>(std::move(ownPrototypes))),
      m_defaultType(defaultType),
      m_countLimit(countLimit),
      m_shared(false) {}

bool CContactDescription::CGroup::HasPrototype(WORD type) const { return m_prototypes->count(type) != 0; }

const CEntryPart* CContactDescription::CGroup::GetPrototype(WORD type) const {
  const auto found = m_prototypes->find(type);
  return found == m_prototypes->end() ? nullptr : found->second.get();
}

CContactDescription::CContactDescription(std::vector<std::shared_ptr<const CGroup>> groups)
    : m_groups(std::move(groups)) {}

const std::shared_ptr<const CContactDescription::CGroup>& CContactDescription::GetGroup(std::size_t index) const {
  // The result is a reference, so the null answer needs an object that outlives the call. A group
  // stored in the list may itself be null, so callers check the result even for a valid index.
  static const std::shared_ptr<const CGroup> none;
  return index < m_groups.size() ? m_groups[index] : none;
}

const std::shared_ptr<const CContactDescription>& CContactDescription::GetDefault() {
  // Function-local: built on first use, once, even when several threads ask at the same time.
  static const std::shared_ptr<const CContactDescription> description = [] {
    std::vector<std::shared_ptr<const CGroup>> groups;
    // Group order matters: CContact::CreateEntryFromGroup takes the first group that fits, and
    // m_groupCounts uses the same indices.
    groups.push_back(std::make_shared<const CGroup>(GetDefaultPrototypes(), kUnlimited));
    groups.push_back(std::make_shared<const CGroup>(GetDefaultAddressPrototypes(), kUnlimited));
    return std::make_shared<const CContactDescription>(std::move(groups));
  }();
  return description;
}

}  // namespace newapi
