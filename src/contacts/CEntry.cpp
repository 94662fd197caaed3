#include "src/contacts/CEntry.h"

#include <utility>

#include "src/contacts/ContactErrors.h"
#include "src/phonebook/PhonebookTypes.h"

namespace newapi {

CEntry::CEntry(WORD type, std::unique_ptr<CEntryPart> part) : m_part(std::move(part)), m_type(type) {}

CEntry::CEntry(CGroupPtr group, WORD type)
    : CEntry(group, type, group ? group->GetPrototype(type) : nullptr) {}

CEntry::CEntry(CGroupPtr group, WORD type, const CEntryPart* prototype) : m_type(type), m_group(std::move(group)) {
  if (prototype == nullptr) {
    m_type = PBN_TYPE_EMPTY;
    return;
  }
  m_part = prototype->Clone();
}

bool CEntry::IsModified() const { return m_changed || (m_part && m_part->IsModified()); }

void CEntry::SetModified(bool modified) {
  m_changed = modified;
  if (!modified && m_part) {
    m_part->SetModified(false);
  }
}

bool CEntry::IsEmpty() const { return !m_part || m_part->IsEmpty(); }

std::u16string CEntry::GetText() const { return m_part ? m_part->GetText() : std::u16string(); }

DWORD CEntry::SetType(WORD type) {
  // The same type with a part: the part came from this type's prototype (or was made for the
  // type), so the group would find the prototype; only the value is restarted.
  if (type == m_type && m_part) {
    m_part->Clear();
    m_changed = true;
    return 0;
  }
  if (!m_group) {
    if (type != m_type) {
      return kErrorUnsupportedType;
    }
  } else {
    const CEntryPart* prototype = m_group->GetPrototype(type);
    if (prototype == nullptr) {
      return kErrorUnsupportedType;
    }
    if (type != m_type) {
      m_part = prototype->Clone();
      m_type = type;
      m_changed = true;
      return 0;
    }
  }
  if (m_part) {
    m_part->Clear();
  }
  m_changed = true;
  return 0;
}

}  // namespace newapi
