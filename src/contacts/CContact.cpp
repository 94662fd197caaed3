/*
 * Keeps a contact's entries and works out its display name. New entries go through Append, whether
 * cloned from a description group or made directly by type. It keeps the entry list and the list
 * of group indices in step, while the per-group counts rise only for cloned entries. The modified
 * state and emptiness are worked out from the entries on each call, so an entry changed through
 * its pointer shows up without notifying the contact.
 */
#include "src/contacts/CContact.h"

#include <algorithm>
#include <string_view>
#include <typeinfo>
#include <utility>

#include "src/contacts/CTextEntryPart.h"
#include "src/contacts/EntryPartFactory.h"
#include "src/phonebook/PhonebookTypes.h"

namespace newapi {

CReferencedObjectPtr<CContact> CContact::Create(std::shared_ptr<const CContactDescription> description) {
  return CReferencedObjectPtr<CContact>(new CContact(std::move(description)));
}

// The count vector is sized from m_description, which works because the class declares
// m_description first. The description is never replaced, so a group's index stays valid in
// m_groupCounts for the contact's life.
CContact::CContact(std::shared_ptr<const CContactDescription> description)
    : m_description(description ? std::move(description) : CContactDescription::GetDefault()),
      m_groupCounts(m_description->GetGroupCount(), 0) {}

CContact::~CContact() = default;

// Destroys the entries, so pointers returned earlier by AddEntry, CreateEntryFromGroup or
// FindEntry dangle afterwards.
void CContact::Clear() {
  m_entries.clear();
  m_entryGroups.clear();
  m_index = -1;
  std::fill(m_groupCounts.begin(), m_groupCounts.end(), 0);
}

CEntry* CContact::Append(std::unique_ptr<CEntry> entry, INT group) {
  // A clone carries its prototype's modified state, so it is reset here for the new entry to start
  // unmodified.
  entry->SetModified(false);
  // Room for the group index first, so a failing allocation leaves both lists in step.
  if (m_entryGroups.size() == m_entryGroups.capacity()) {
    // Doubling keeps repeated appends cheap: capacity goes 0, 4, 8, 16. With room reserved, the
    // later push_back of the index cannot throw.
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
    // With a limit of 2 and two entries already made, the group is passed over and a later group
    // with a prototype for the type may still serve.
    if (group->GetCountLimit() <= m_groupCounts[g]) {
      continue;
    }
    auto entry = std::make_unique<CEntry>(group, type, prototype);
    CEntry* added = Append(std::move(entry), static_cast<INT>(g));
    // Counted only after Append succeeded, so an exception on the way uses up none of the group's
    // room.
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
  // Setting marks the contact alone; clearing must reach the entries too, or IsModified would
  // still find a modified one.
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
  std::u16string name;
  AppendDisplayName(name, firstNameFirst);
  return name;
}

void CContact::AppendDisplayName(std::u16string& out, bool firstNameFirst) const {
  // Only the first entry of each type counts, as FindEntry finds it; one walk finds all four.
  const CEntry* label = nullptr;
  const CEntry* first = nullptr;
  const CEntry* last = nullptr;
  const CEntry* company = nullptr;
  for (const auto& entry : m_entries) {
    const CEntry** slot = nullptr;
    switch (entry->GetType()) {
      case PBN_TYPE_LABEL: slot = &label; break;
      case PBN_TYPE_FIRST_NAME: slot = &first; break;
      case PBN_TYPE_LAST_NAME: slot = &last; break;
      case PBN_TYPE_COMPANY: slot = &company; break;
      default: break;
    }
    // The first entry takes the slot even when it is empty, so a filled second label is not
    // consulted.
    if (slot != nullptr && *slot == nullptr) {
      *slot = entry.get();
    }
  }
  // A text part is read where it lies; any other kind renders its text into `held`.
  const auto text = [](const CEntry* entry, std::u16string& held) -> std::u16string_view {
    const CEntryPart* part = entry != nullptr ? entry->GetPart() : nullptr;
    if (part == nullptr) {
      return {};
    }
    // The exact type is required for the static_cast shortcut; a class derived from CTextEntryPart
    // would go through GetText instead.
    if (typeid(*part) == typeid(CTextEntryPart)) {
      return static_cast<const CTextEntryPart*>(part)->GetValue();
    }
    if (part->IsEmpty()) {
      return {};
    }
    held = part->GetText();
    return held;
  };
  // The buffer lives outside the lambda because the returned view may point into it.
  std::u16string heldLabel;
  if (const std::u16string_view shown = text(label, heldLabel); !shown.empty()) {
    out.append(shown);
    return;
  }
  // Two buffers, since both views are in use at once below.
  std::u16string heldFirst;
  std::u16string heldLast;
  const std::u16string_view firstName = text(first, heldFirst);
  const std::u16string_view lastName = text(last, heldLast);
  if (!firstName.empty() && !lastName.empty()) {
    // First name "A" and last name "B" give "A B" when firstNameFirst is true, "B A" otherwise.
    out.append(firstNameFirst ? firstName : lastName).append(1, u' ').append(firstNameFirst ? lastName : firstName);
    return;
  }
  if (!firstName.empty() || !lastName.empty()) {
    out.append(firstName.empty() ? lastName : firstName);
    return;
  }
  std::u16string heldCompany;
  out.append(text(company, heldCompany));
}

}  // namespace newapi
