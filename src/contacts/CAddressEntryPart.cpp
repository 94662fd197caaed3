/*
 * Keeps an address as a map of text parts sorted by the rank of their field type. The constructors
 * decide which fields exist, and later calls change only the texts, never the set of fields. Loops
 * over the map therefore run in rank order, which GetText and the merge in IsEqual rely on. The
 * modified state is read from the fields, so an edit made through GetField counts without telling
 * the address.
 */
#include "src/contacts/CAddressEntryPart.h"

#include "src/contacts/CEntryPartVisitor.h"
#include "src/phonebook/PhonebookTypes.h"

namespace newapi {

// The index in this table is the rank, so moving an entry changes both the text order and the map
// order.
const WORD CAddressEntryPart::kFieldTypes[kFieldCount] = {
    PBN_TYPE_STREET, PBN_TYPE_POBOX, PBN_TYPE_CITY, PBN_TYPE_ZIP, PBN_TYPE_COUNTRY, PBN_TYPE_STATE, PBN_TYPE_ADDREXT,
};

// The city type gives 2, for example; the result kFieldCount is what IsFieldType takes as "not an
// address field".
int CAddressFieldOrder::Rank(WORD type) {
  for (std::size_t i = 0; i < CAddressEntryPart::kFieldCount; ++i) {
    if (CAddressEntryPart::kFieldTypes[i] == type) {
      return static_cast<int>(i);
    }
  }
  return static_cast<int>(CAddressEntryPart::kFieldCount);
}

bool CAddressFieldOrder::operator()(WORD left, WORD right) const {
  const int leftRank = Rank(left);
  const int rightRank = Rank(right);
  if (leftRank != rightRank) {
    return leftRank < rightRank;
  }
  // Only reachable for types outside the order, which are never stored; ordering them by
  // value keeps the comparison a strict weak order all the same.
  return left < right;
}

CAddressEntryPart::CAddressEntryPart() {
  for (const WORD type : kFieldTypes) {
    m_fields.emplace(type, std::make_unique<CTextEntryPart>(0));
  }
}

CAddressEntryPart::CAddressEntryPart(std::initializer_list<WORD> fieldTypes) {
  for (const WORD type : fieldTypes) {
    // Types outside the table are dropped here, which keeps Rank unique for every key in the map.
    // A type named twice adds one field, since emplace keeps the existing entry.
    if (IsFieldType(type)) {
      m_fields.emplace(type, std::make_unique<CTextEntryPart>(0));
    }
  }
}

// The map owns its fields through unique_ptr and cannot be copied as a whole, so each field is
// copied into a new object.
CAddressEntryPart::CAddressEntryPart(const CAddressEntryPart& other) : CEntryPart(other) {
  for (const auto& [type, field] : other.m_fields) {
    m_fields.emplace(type, std::make_unique<CTextEntryPart>(*field));
  }
}

WORD CAddressEntryPart::GetFormat() const { return PBN_FORMAT_ADDRESS; }

void CAddressEntryPart::Clear() {
  // Emptiness has to be tested before the loop below wipes the texts.
  NoteChange(!IsEmpty());
  for (auto& [type, field] : m_fields) {
    field->Clear();
  }
}

bool CAddressEntryPart::IsEmpty() const {
  for (const auto& [type, field] : m_fields) {
    if (!field->IsEmpty()) {
      return false;
    }
  }
  return true;
}

bool CAddressEntryPart::IsModified() const {
  for (const auto& [type, field] : m_fields) {
    if (field->IsModified()) {
      return true;
    }
  }
  return false;
}

void CAddressEntryPart::SetModified(bool modified) {
  CEntryPart::SetModified(modified);
  // The fields must be set too, because IsModified looks only at them; resetting the base alone
  // would leave the address modified.
  for (auto& [type, field] : m_fields) {
    field->SetModified(modified);
  }
}

void CAddressEntryPart::Assign(const CEntryPart& other) {
  // Clearing first leaves a field that the other address lacks empty instead of keeping its old
  // text.
  Clear();
  if (other.GetFormat() != GetFormat()) {
    return;
  }
  const auto* address = dynamic_cast<const CAddressEntryPart*>(&other);
  if (address == nullptr) {
    return;
  }
  for (const auto& [type, field] : address->m_fields) {
    // Texts for fields this address does not have are dropped; no field is added for them.
    if (CTextEntryPart* mine = GetField(type)) {
      mine->SetText(field->GetValue());
    }
  }
}

// Walks both sorted maps side by side like a merge. With street and city here and street and zip
// there, the streets are compared, then city ranks before zip and must be empty, and the leftover
// zip must be empty too.
bool CAddressEntryPart::IsEqual(const CEntryPart& other) const {
  const auto* address = dynamic_cast<const CAddressEntryPart*>(&other);
  if (address == nullptr) {
    return false;
  }
  const CAddressFieldOrder before;
  auto mine = m_fields.begin();
  auto theirs = address->m_fields.begin();
  while (mine != m_fields.end() && theirs != address->m_fields.end()) {
    if (before(mine->first, theirs->first)) {
      if (!mine->second->IsEmpty()) {
        return false;
      }
      ++mine;
    } else if (before(theirs->first, mine->first)) {
      if (!theirs->second->IsEmpty()) {
        return false;
      }
      ++theirs;
    } else {
      if (!mine->second->IsEqual(*theirs->second)) {
        return false;
      }
      ++mine;
      ++theirs;
    }
  }
  // At most one of these two loops has anything left, since the merge ends when either side runs
  // out.
  for (; mine != m_fields.end(); ++mine) {
    if (!mine->second->IsEmpty()) {
      return false;
    }
  }
  for (; theirs != address->m_fields.end(); ++theirs) {
    if (!theirs->second->IsEmpty()) {
      return false;
    }
  }
  return true;
}

DWORD CAddressEntryPart::Accept(WORD type, CEntryVisitor& visitor) { return visitor.Visit(type, *this); }
DWORD CAddressEntryPart::Accept(CEntryPartVisitor& visitor) { return visitor.Visit(*this); }

std::u16string CAddressEntryPart::GetText() const {
  std::u16string text;
  for (const auto& [type, field] : m_fields) {
    if (field->IsEmpty()) {
      continue;
    }
    // The separator depends on the text so far, not on the field's position, so skipped fields
    // leave no stray comma.
    if (!text.empty()) {
      text += u", ";
    }
    text += field->GetValue();
  }
  return text;
}

std::unique_ptr<CEntryPart> CAddressEntryPart::Clone() const { return std::make_unique<CAddressEntryPart>(*this); }

CTextEntryPart* CAddressEntryPart::GetField(WORD type) {
  const auto found = m_fields.find(type);
  return found == m_fields.end() ? nullptr : found->second.get();
}

const CTextEntryPart* CAddressEntryPart::GetField(WORD type) const {
  const auto found = m_fields.find(type);
  return found == m_fields.end() ? nullptr : found->second.get();
}

}  // namespace newapi
