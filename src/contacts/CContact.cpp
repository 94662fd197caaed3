#include "src/contacts/CContact.h"

#include <algorithm>
#include <utility>

#include "src/contacts/EntryPartFactory.h"
#include "src/phonebook/PhonebookTypes.h"

namespace newapi {

CReferencedObjectPtr<CContact> CContact::Create(std::shared_ptr<const CContactDescription> description) {
  return CReferencedObjectPtr<CContact>(new CContact(std::move(description)));
}

CContact::CContact(std::shared_ptr<const CContactDescription> description)
    : m_description(description ? std::move(description) : CContactDescription::GetDefault()),
      m_groupCounts(m_description->GetGroupCount(), 0) {}

CContact::~CContact() = default;

void CContact::Clear() {
  m_entries.clear();
  m_entryGroups.clear();
  m_index = -1;
  std::fill(m_groupCounts.begin(), m_groupCounts.end(), 0);
}

CEntry* CContact::Append(std::unique_ptr<CEntry> entry, INT group) {
  entry->SetModified(false);
  // Room for the group index first, so a failing allocation leaves both lists in step.
  if (m_entryGroups.size() == m_entryGroups.capacity()) {
    m_entryGroups.reserve(std::max<std::size_t>(4, 2 * m_entryGroups.capacity()));
  }
  m_entries.push_back(std::move(entry));
  m_entryGroups.push_back(group);
  return m_entries.back().get();
}

CEntry* CContact::AddEntry(WORD type) {
  std::unique_ptr<CEntryPart> part = MakeEntryPart(type);
  if (!part) {
    return nullptr;
  }
  return Append(std::make_unique<CEntry>(type, std::move(part)), kNoGroup);
}

CEntry* CContact::CreateEntryFromGroup(WORD type) {
  for (std::size_t g = 0; g < m_description->GetGroupCount(); ++g) {
    const auto& group = m_description->GetGroup(g);
    const CEntryPart* prototype = group ? group->GetPrototype(type) : nullptr;
    if (prototype == nullptr) {
      continue;
    }
    if (group->GetCountLimit() <= m_groupCounts[g]) {
      continue;
    }
    auto entry = std::make_unique<CEntry>(group, type, prototype);
    CEntry* added = Append(std::move(entry), static_cast<INT>(g));
    ++m_groupCounts[g];
    return added;
  }
  return nullptr;
}

CEntry* CContact::FindEntry(WORD type) {
  for (const auto& entry : m_entries) {
    if (entry->GetType() == type) {
      return entry.get();
    }
  }
  return nullptr;
}

const CEntry* CContact::FindEntry(WORD type) const { return const_cast<CContact*>(this)->FindEntry(type); }

bool CContact::IsModified() const {
  if (m_modified) {
    return true;
  }
  return std::any_of(m_entries.begin(), m_entries.end(), [](const auto& entry) { return entry->IsModified(); });
}

void CContact::SetModified(bool modified) {
  if (!modified) {
    for (const auto& entry : m_entries) {
      entry->SetModified(false);
    }
  }
  m_modified = modified;
}

bool CContact::IsEmpty() const {
  return std::all_of(m_entries.begin(), m_entries.end(), [](const auto& entry) { return entry->IsEmpty(); });
}

std::u16string CContact::GetDisplayName(bool firstNameFirst) const {
  const auto text = [](const CEntry* entry) -> std::u16string {
    return entry != nullptr && !entry->IsEmpty() ? entry->GetText() : std::u16string();
  };
  if (std::u16string label = text(FindEntry(PBN_TYPE_LABEL)); !label.empty()) {
    return label;
  }
  const std::u16string first = text(FindEntry(PBN_TYPE_FIRST_NAME));
  const std::u16string last = text(FindEntry(PBN_TYPE_LAST_NAME));
  if (!first.empty() && !last.empty()) {
    return firstNameFirst ? first + u' ' + last : last + u' ' + first;
  }
  if (!first.empty()) {
    return first;
  }
  if (!last.empty()) {
    return last;
  }
  return text(FindEntry(PBN_TYPE_COMPANY));
}

}  // namespace newapi
